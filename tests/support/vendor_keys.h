// The registry keys below which Java vendors' installers record their
// runtimes, for tests that write such records: written and removed again
// in both roots, 64-bit view.
#pragma once
#include <windows.h>

#include <string>

// Removes every vendor area below the machine's and the user's SOFTWARE key.
void clearVendorKeys();
// Creates the key when needed and sets a text value; false when that failed.
bool writeVendorKey(HKEY root, const std::string& path, const std::string& name, const std::string& text);
