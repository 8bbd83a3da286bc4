package com.pluma.runtime;

import java.util.Arrays;

/**
 * The arguments the native launcher passes to the launcher class's main
 * method: six fixed ones, then the application's own.
 *
 * <ol start="0">
 *   <li>"true" for a GUI application, "false" for a console one
 *   <li>the application's main class (dots)
 *   <li>the file that receives System.err, or ""
 *   <li>the file that receives System.out, or ""
 *   <li>"true": append to those files; "false": replace them
 *   <li>the program path, as the launcher was started
 * </ol>
 */
public final class LaunchArguments {
    static final int FIXED_COUNT = 6;

    private static volatile LaunchArguments current;

    private final boolean gui;
    private final String mainClass;
    private final String errorFile;
    private final String outputFile;
    private final boolean appendOutput;
    private final String programPath;
    private final String[] applicationArguments;

    private LaunchArguments(String[] args) {
        gui = Boolean.parseBoolean(args[0]);
        mainClass = args[1];
        errorFile = args[2];
        outputFile = args[3];
        appendOutput = Boolean.parseBoolean(args[4]);
        programPath = args[5];
        applicationArguments = Arrays.copyOfRange(args, FIXED_COUNT, args.length);
    }

    /** Reads the launcher's argument array; fails when the fixed part is incomplete. */
    public static LaunchArguments parse(String[] args) {
        if (args == null || args.length < FIXED_COUNT) {
            throw new IllegalArgumentException("the launcher passes at least " + FIXED_COUNT
                    + " arguments, got " + (args == null ? 0 : args.length));
        }
        for (int i = 0; i < FIXED_COUNT; ++i) {
            if (args[i] == null) throw new IllegalArgumentException("launcher argument " + i + " is null");
        }
        if (args[1].isEmpty()) throw new IllegalArgumentException("no main class given");
        return new LaunchArguments(args);
    }

    /** The arguments of this process's launch, or null when it was not started by the launcher. */
    public static LaunchArguments current() {
        return current;
    }

    static void setCurrent(LaunchArguments arguments) {
        current = arguments;
    }

    public boolean isGui() {
        return gui;
    }

    public String getMainClass() {
        return mainClass;
    }

    /** The error output file as the launcher gave it; empty when System.err is not redirected. */
    public String getErrorFile() {
        return errorFile;
    }

    /** The standard output file as the launcher gave it; empty when System.out is not redirected. */
    public String getOutputFile() {
        return outputFile;
    }

    public boolean isAppendOutput() {
        return appendOutput;
    }

    public String getProgramPath() {
        return programPath;
    }

    public String[] getApplicationArguments() {
        return applicationArguments.clone();
    }
}
