// The temporary root (an existing, writable directory for temporary files)
// and the per-run launcher temporary directory.
#pragma once
#include <string>

// The narrow temporary root; ends the launcher with message 1015 when none is usable.
std::string getTempRootA();
// The wide temporary root; with fatal clear an unusable root gives an empty text.
std::wstring getTempRootW(bool fatal);
// Deletes the directory's files and removes its subdirectories (their own
// files too when recurse is set).
void emptyDirectory(const std::string& path, bool recurse);
