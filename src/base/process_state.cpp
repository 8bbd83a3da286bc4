#include "base/process_state.h"

bool languageRestart = false;
ProductKind productKind = ProductKind::None;
std::wstring productName = L"tarnwheel";
std::string launcherTempDir;
std::string jvmHome;
std::string jvmVersion;
