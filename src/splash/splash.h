// The Java runtime's splash screen, shown with an image resource of the
// launcher while the JVM starts.
#pragma once

// Non-zero shows the splash (once per process), zero closes it.
void showSplashScreen(int showCommand);
