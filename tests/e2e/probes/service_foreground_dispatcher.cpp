// The launcher as a service executable started from a prompt on Windows:
// the service manager's dispatcher cannot connect there (Wine's connects
// even outside the manager, so the real launcher cannot show that path).
#include "launcher/service_host.h"

namespace {

BOOL WINAPI cannotConnect(const SERVICE_TABLE_ENTRYW*) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
}

}  // namespace

const ServiceDispatcher serviceDispatcher = &cannotConnect;
