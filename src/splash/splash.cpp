#include "splash/splash.h"

namespace {
bool splashShown = false;
}

void showSplashScreen(int showCommand) {
    // Showing needs the selected runtime's splash library; until one is
    // shown there is nothing to close.
    if (showCommand == 0 && !splashShown) return;
}
