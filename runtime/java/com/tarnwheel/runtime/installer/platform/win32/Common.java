package com.tarnwheel.runtime.installer.platform.win32;

import java.lang.management.ManagementFactory;

/**
 * Windows services of the installer runtime. Some are native methods backed
 * by the helper library twlinst.dll, which the launcher registers right after
 * {@link #initFromLauncher}(true); without it (another launcher, a plain
 * java command, a failed registration) each service answers from Java alone.
 */
public final class Common {
    private static volatile boolean startedByLauncher;
    private static volatile boolean nativesExpected;

    private Common() {}

    /**
     * Called by the launcher: true just before it registers the natives,
     * false when that registration failed.
     */
    public static void initFromLauncher(boolean nativesFollow) {
        startedByLauncher = true;
        nativesExpected = nativesFollow;
    }

    public static boolean isStartedByLauncher() {
        return startedByLauncher;
    }

    /** Whether the native methods are in use (false after they turned out to be missing). */
    public static boolean hasNatives() {
        return nativesExpected;
    }

    /** The Windows directory, or null when it is unknown. */
    public static String getWindowsDirectory() {
        if (nativesExpected) {
            try {
                String dir = windowsDirectory();
                if (dir != null) return dir;
            } catch (UnsatisfiedLinkError e) {
                nativesExpected = false;
            }
        }
        String dir = System.getenv("SystemRoot");
        return dir != null ? dir : System.getenv("windir");
    }

    /** This process's id, or -1 when it is unknown. */
    public static long getProcessId() {
        if (nativesExpected) {
            try {
                return currentProcessId() & 0xFFFFFFFFL;
            } catch (UnsatisfiedLinkError e) {
                nativesExpected = false;
            }
        }
        // "pid@host" on the JVMs this runtime supports.
        String name = ManagementFactory.getRuntimeMXBean().getName();
        int at = name.indexOf('@');
        try {
            return Long.parseLong(at > 0 ? name.substring(0, at) : name);
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    /** The path of the helper library in use, or null without natives. */
    public static String getHelperLibraryPath() {
        if (!nativesExpected) return null;
        try {
            return helperLibraryPath();
        } catch (UnsatisfiedLinkError e) {
            nativesExpected = false;
            return null;
        }
    }

    private static native String windowsDirectory();

    private static native int currentProcessId();

    private static native String helperLibraryPath();
}
