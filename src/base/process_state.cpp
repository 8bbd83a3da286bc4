#include "base/process_state.h"

bool languageRestart = false;
ProductKind productKind = ProductKind::None;
std::wstring productName = L"tarnwheel";
std::string launcherTempDir;
bool launcherTempDirIsCache = false;
std::string jvmHome;
std::string jvmVersion;
