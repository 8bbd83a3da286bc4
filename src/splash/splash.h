// The Java runtime's splash screen, shown with an image resource of the
// launcher while the JVM starts.
#pragma once

// Both splash switches are set: the entry sequence shows the splash and the
// JVM start hands the splash text settings to the Java side only then.
bool splashConfigured();
// Non-zero shows the splash (once per process); a shown splash closes before
// every message box. Does nothing at all unless the second splash switch is set.
void showSplashScreen(int showCommand);
