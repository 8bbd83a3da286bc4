// "--install-service" and "--uninstall-service" as the first argument of a
// service executable: it registers itself with the service manager, or stops
// and removes itself.
#pragma once
#include "base/command_line.h"

constexpr wchar_t kInstallServiceOption[] = L"--install-service";
constexpr wchar_t kUninstallServiceOption[] = L"--uninstall-service";

// True when the first argument is one of the two options; exitCode is then
// 0 after the work was done, else the system's error (5: administrator rights
// missing, 1073: the service exists already), and a message says why.
bool runServiceCommand(const TokenList& arguments, int& exitCode);
