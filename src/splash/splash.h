// The Java runtime's splash screen, shown with an image resource of the
// launcher while the JVM starts.
#pragma once

// Resource id (RT_RCDATA) of the splash image in the launcher executable.
constexpr int kSplashImageResource = 10000;

// Both splash switches are set: the entry sequence shows the splash and the
// JVM start hands the splash text settings to the Java side only then.
bool splashConfigured();
// Non-zero shows the splash (once per process), zero closes it. Does
// nothing at all unless the second splash switch is set.
void showSplashScreen(int showCommand);
