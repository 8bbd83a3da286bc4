// Resource ids of the launcher executable that the packer writes and the
// launcher reads.
#pragma once

// RT_RCDATA: the splash image handed to the runtime's splash library.
constexpr int kSplashImageResource = 10000;
