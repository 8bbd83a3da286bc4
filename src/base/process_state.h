// Process-wide state that several subsystems read: written on the main thread
// during start-up, read-only once a second thread exists. Kept below every
// subsystem so that none of them has to reach up into another for it.
#pragma once
#include <string>

#include "format/product.h"

extern bool languageRestart;       // started as a language restart
extern ProductKind productKind;    // first character of the product-kind key
extern std::wstring productName;   // "pluma" or "tarnwheel"
extern std::string launcherTempDir;  // empty while no launcher temporary directory exists
extern bool launcherTempDirIsCache;  // launcherTempDir is the extraction cache folder, kept at exit
extern std::string jvmHome;        // bin directory of the selected runtime followed by ".."
extern std::string jvmVersion;     // version text of the selected runtime
