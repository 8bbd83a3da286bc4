package com.tarnwheel.runtime.launcher;

import com.pluma.runtime.ApplicationStarter;

/**
 * The class the native launcher calls for applications of the installer
 * product; the arguments are those of {@link com.pluma.runtime.LaunchArguments}.
 */
public final class WinLauncher {
    private WinLauncher() {}

    public static void main(String[] args) throws Throwable {
        ApplicationStarter.start(args);
    }
}
