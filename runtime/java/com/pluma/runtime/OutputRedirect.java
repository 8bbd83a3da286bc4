package com.pluma.runtime;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;

/**
 * Sends System.err and System.out to the files the launcher names. The
 * launcher has already made such a path absolute unless it starts with "$":
 * that form holds references "${name}" that are resolved here, from the
 * system properties first and the environment second, and is then taken
 * relative to the program's folder. Only called when a file is named.
 */
final class OutputRedirect {
    private OutputRedirect() {}

    static void apply(LaunchArguments arguments) {
        String programPath = arguments.getProgramPath();
        File errorFile = resolve(arguments.getErrorFile(), programPath);
        File outputFile = resolve(arguments.getOutputFile(), programPath);
        PrintStream error = open(errorFile, arguments.isAppendOutput());
        PrintStream output;
        if (outputFile != null && errorFile != null && sameFile(outputFile, errorFile)) {
            // One stream for both: two would overwrite each other's output.
            output = error;
        } else {
            output = open(outputFile, arguments.isAppendOutput());
        }
        if (error != null) System.setErr(error);
        if (output != null) System.setOut(output);
    }

    /**
     * The file a launcher argument names, or null for none or a reference that
     * cannot be resolved. Each name is looked up on its own, so the
     * environment is read only for a name the properties lack.
     */
    static File resolve(String path, String programPath) {
        if (path == null || path.isEmpty()) return null;
        StringBuilder resolved = new StringBuilder(path.length());
        int at = 0;
        while (true) {
            int start = path.indexOf("${", at);
            int end = start < 0 ? -1 : path.indexOf('}', start + 2);
            if (end < 0) break;
            String name = path.substring(start + 2, end);
            String value = System.getProperty(name);
            if (value == null) value = System.getenv(name);
            if (value == null) {
                System.err.println("cannot redirect output to " + path + ": " + name + " is not defined");
                return null;
            }
            resolved.append(path, at, start).append(value);
            at = end + 1;
        }
        resolved.append(path, at, path.length());
        File file = new File(resolved.toString());
        if (file.isAbsolute()) return file;
        File base = new File(programPath).getAbsoluteFile().getParentFile();
        return base == null ? file : new File(base, resolved.toString());
    }

    private static boolean sameFile(File a, File b) {
        try {
            return a.getCanonicalFile().equals(b.getCanonicalFile());
        } catch (IOException e) {
            return a.getAbsoluteFile().equals(b.getAbsoluteFile());
        }
    }

    private static PrintStream open(File file, boolean append) {
        if (file == null) return null;
        try {
            File parent = file.getAbsoluteFile().getParentFile();
            if (parent != null && !parent.isDirectory() && !parent.mkdirs() && !parent.isDirectory()) {
                throw new IOException("cannot create " + parent);
            }
            return new PrintStream(new FileOutputStream(file, append), true);
        } catch (IOException e) {
            // The application still starts, with its output where it was.
            System.err.println("cannot redirect output to " + file + ": " + e.getMessage());
            return null;
        }
    }
}
