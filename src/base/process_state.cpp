#include "base/process_state.h"

bool languageRestart = false;
char productKind = 0;
std::wstring productName = L"tarnwheel";
std::string launcherTempDir;
std::string jvmHome;
std::string jvmVersion;
