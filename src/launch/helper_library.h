// The installer product's runtime helper library and its first-run hook.
#pragma once

// Loads the helper library and registers its natives (installer product only).
void loadHelperLibrary();
// True to go on with main; runs the first-run hook when its marker exists.
bool checkFirstRun();
