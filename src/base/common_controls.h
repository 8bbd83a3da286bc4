// The common controls library that gives message boxes the look the
// manifest asks for. Loaded only when a dialog is about to be shown: most
// runs show none, and loading it is a large part of a start-up.
#pragma once

// Initialises the library on the first call; later calls do nothing.
void loadCommonControls();
