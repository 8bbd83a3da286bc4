// The real dispatcher, apart so that a test probe can link another one.
#include "launcher/service_host.h"

const ServiceDispatcher serviceDispatcher = &StartServiceCtrlDispatcherW;
