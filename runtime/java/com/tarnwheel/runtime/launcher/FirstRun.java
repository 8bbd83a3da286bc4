package com.tarnwheel.runtime.launcher;

import java.io.BufferedReader;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.reflect.InvocationTargetException;
import java.net.URISyntaxException;
import java.security.CodeSource;
import java.util.concurrent.Callable;

/**
 * The first-run step of an installed application. The installer leaves the
 * marker file "firstrun" in the runtime folder ".tarnwheel" of the
 * installation, beside twlruntime.jar; while it exists, the launcher calls
 * {@link #firstRun()} before the application starts.
 *
 * <p>The marker's first non-blank line names an action class with a public
 * no-argument constructor: a {@code Callable<Boolean>} whose result says
 * whether the application may start, or a {@code Runnable} (start after it
 * returned). An empty marker names no action. Once the step allows the start,
 * the marker is deleted, so the step runs once; when it refuses or throws,
 * the marker stays and the step runs again at the next start.
 */
public final class FirstRun {
    static final String MARKER_NAME = "firstrun";

    private FirstRun() {}

    /** Called by the launcher when the marker exists; true: start the application. */
    public static boolean firstRun() throws Exception {
        File marker = defaultMarker();
        return marker == null || run(marker, loader());
    }

    /** The step for a given marker file; true when there is no marker. */
    public static boolean run(File marker, ClassLoader loader) throws Exception {
        if (!marker.isFile()) return true;
        String action = readAction(marker);
        boolean start = action == null || runAction(action, loader);
        if (start && !marker.delete() && marker.exists()) {
            System.err.println("first run: cannot delete " + marker + ", the step will run again");
        }
        return start;
    }

    /** The marker beside the archive this class was loaded from, or null outside an archive. */
    static File defaultMarker() {
        CodeSource source = FirstRun.class.getProtectionDomain().getCodeSource();
        if (source == null || source.getLocation() == null) return null;
        try {
            File archive = new File(source.getLocation().toURI());
            return archive.isFile() ? new File(archive.getParentFile(), MARKER_NAME) : null;
        } catch (URISyntaxException | IllegalArgumentException e) {
            return null;
        }
    }

    private static ClassLoader loader() {
        ClassLoader loader = Thread.currentThread().getContextClassLoader();
        return loader != null ? loader : ClassLoader.getSystemClassLoader();
    }

    private static String readAction(File marker) throws IOException {
        try (BufferedReader reader =
                new BufferedReader(new InputStreamReader(new FileInputStream(marker), "UTF-8"))) {
            for (String line; (line = reader.readLine()) != null;) {
                String trimmed = line.trim();
                if (trimmed.startsWith("\uFEFF")) trimmed = trimmed.substring(1).trim();
                if (!trimmed.isEmpty()) return trimmed;
            }
        }
        return null;
    }

    private static boolean runAction(String className, ClassLoader loader) throws Exception {
        Object action;
        try {
            action = Class.forName(className, true, loader).getConstructor().newInstance();
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof Exception) throw (Exception) cause;
            if (cause instanceof Error) throw (Error) cause;
            throw e;
        }
        if (action instanceof Callable) {
            Object result = ((Callable<?>) action).call();
            if (!(result instanceof Boolean)) {
                throw new IllegalStateException(className + " returned " + result + " instead of a Boolean");
            }
            return (Boolean) result;
        }
        if (action instanceof Runnable) {
            ((Runnable) action).run();
            return true;
        }
        throw new IllegalArgumentException(className + " is neither a Callable<Boolean> nor a Runnable");
    }
}
