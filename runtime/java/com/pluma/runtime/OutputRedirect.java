package com.pluma.runtime;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.util.Map;
import java.util.Properties;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Sends System.err and System.out to the files the launcher names. The
 * launcher has already made such a path absolute unless it starts with "$":
 * that form holds references "${name}" that are resolved here, from the
 * system properties first and the environment second, and is then taken
 * relative to the program's folder.
 */
final class OutputRedirect {
    private static final Pattern REFERENCE = Pattern.compile("\\$\\{([^}]*)\\}");

    private OutputRedirect() {}

    static void apply(LaunchArguments arguments) {
        File base = new File(arguments.getProgramPath()).getAbsoluteFile().getParentFile();
        Properties properties = System.getProperties();
        Map<String, String> environment = System.getenv();
        File errorFile = resolve(arguments.getErrorFile(), base, properties, environment);
        File outputFile = resolve(arguments.getOutputFile(), base, properties, environment);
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

    /** The file a launcher argument names, or null for none or a reference that cannot be resolved. */
    static File resolve(String path, File base, Properties properties, Map<String, String> environment) {
        if (path == null || path.isEmpty()) return null;
        Matcher m = REFERENCE.matcher(path);
        StringBuffer resolved = new StringBuffer();
        while (m.find()) {
            String name = m.group(1);
            String value = properties.getProperty(name);
            if (value == null) value = environment.get(name);
            if (value == null) {
                System.err.println("cannot redirect output to " + path + ": " + name + " is not defined");
                return null;
            }
            m.appendReplacement(resolved, Matcher.quoteReplacement(value));
        }
        m.appendTail(resolved);
        File file = new File(resolved.toString());
        return file.isAbsolute() || base == null ? file : new File(base, resolved.toString());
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
