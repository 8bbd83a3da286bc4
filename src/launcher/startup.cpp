#include "launcher/startup.h"

#include <string>

#include "base/config_store.h"
#include "base/log.h"
#include "base/process_state.h"
#include "config/launcher_file.h"
#include "files/temp_dir.h"
#include "format/config_keys.h"
#include "format/product.h"
#include "launcher/launcher_options.h"

namespace {

constexpr size_t kProductKindBuffer = 2;  // only the first character counts

std::wstring logDirectory() { return getTempRootW(false); }

}  // namespace

void initLauncher(TokenList& arguments) {
    setLogDirectorySource(logDirectory);
    launcherTempDir.clear();
    if (takeLogOption(arguments)) createLogRequested = true;
    loadLauncherData(arguments);
    std::string kind = getConfigString(ConfigKey::product_kind, kProductKindBuffer);
    productKind = ProductKind(kind.empty() ? 0 : kind[0]);
    productName = productKind == ProductKind::Launcher ? L"pluma" : L"tarnwheel";
    if (!languageRestart) applyWorkingDirectory();
    // A service executable never asks: under the service manager nobody
    // could answer, and the start would hang until the manager gives up.
    if (createLogRequested && getConfigInt(ConfigKey::service) == 0) showLogPrompt();
}
