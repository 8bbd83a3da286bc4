package com.pluma.runtime;

/** The class the native launcher calls for applications of the launcher product. */
public final class WinLauncher {
    private WinLauncher() {}

    /** Entry point of the launch; see {@link LaunchArguments} for the arguments. */
    public static void main(String[] args) throws Throwable {
        ApplicationStarter.start(args);
    }

    /**
     * The splash text settings, handed over by the launcher right after the
     * JVM was created: enabled, antialiased text, then for each of two lines
     * its text, x, y (baseline), colour "r,g,b", size in points and weight.
     * Never throws: the launcher does not check for an exception here.
     */
    public static void initAwtSplashConfig(boolean enabled, boolean antialias,
            String text1, int x1, int y1, String color1, int size1, int weight1,
            String text2, int x2, int y2, String color2, int size2, int weight2) {
        try {
            SplashTexts.show(enabled, antialias,
                    new SplashTexts.TextLine(text1, x1, y1, color1, size1, weight1),
                    new SplashTexts.TextLine(text2, x2, y2, color2, size2, weight2));
        } catch (Throwable t) {
            // See above: nothing may escape to the launcher.
        }
    }
}
