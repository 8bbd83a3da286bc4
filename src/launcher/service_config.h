// What a service executable's [service] settings mean, as values: the
// settings read from the configuration store, what the service manager is
// given at install, and the status it is told in each state. No system
// calls, so that host tests check every rule.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "format/product.h"

// Who the service runs as: the built-in accounts need no password.
enum class AccountKind { LocalSystem, BuiltIn, User };

constexpr int kDefaultStopTimeoutSeconds = 30;

struct ServiceSettings {
    std::wstring name;
    std::wstring displayName;
    std::wstring description;
    ServiceStart start = ServiceStart::Auto;
    std::wstring account;  // as configured; empty: LocalSystem
    std::string stopMethod;  // "com.acme.Main.stop"; empty: System.exit(0)
    int stopTimeoutSeconds = kDefaultStopTimeoutSeconds;
    std::vector<std::wstring> dependencies;
    // The recovery actions; none when restartCount is 0.
    int restartDelaySeconds = 0;
    int restartCount = 0;
    int restartResetSeconds = 0;
};

// How a text of the configuration store becomes wide text: the launcher
// passes its UTF-8 reader (config/config_text.h), so that the service
// manager gets every letter of a name as written.
using ConfigTextReader = std::wstring (*)(int id, size_t bufferChars);

// The settings of the configuration store; the name defaults to the
// executable's file name without ".exe", the display name to the
// application's name and then to the service's name.
ServiceSettings readServiceSettings(const std::wstring& executablePath, ConfigTextReader reader);

AccountKind accountKind(const std::wstring& account);
// The name the service manager takes for an account: a user without a
// domain becomes ".\user" (an account of this machine); LocalSystem stays
// empty (the manager's own default).
std::wstring accountLogonName(const std::wstring& account);

// The service's command line: the executable's full path in double quotes,
// so that a blank in it cannot start another program, then each start
// argument quoted as the launcher's tokenizer reads it back.
std::wstring serviceCommandLine(const std::wstring& executablePath, const std::vector<std::wstring>& arguments);
std::wstring quoteArgument(const std::wstring& argument);
// The program a registered command line starts: the text in its leading
// double quotes, else up to the first ".exe" that a blank or the end
// follows, else up to the first blank.
std::wstring serviceProgramPath(const std::wstring& commandLine);

// The names as the service manager's list: each followed by a zero, and one
// more zero at the end; empty when there are none.
std::wstring doubleNullList(const std::vector<std::wstring>& names);

// The service manager's states and controls, with its own values.
namespace ServiceValue {
constexpr unsigned long stopped = 1;
constexpr unsigned long startPending = 2;
constexpr unsigned long stopPending = 3;
constexpr unsigned long running = 4;
constexpr unsigned long acceptStop = 0x1;
constexpr unsigned long acceptShutdown = 0x4;
constexpr unsigned long acceptPreshutdown = 0x100;
constexpr unsigned long serviceSpecificError = 1066;  // ERROR_SERVICE_SPECIFIC_ERROR
}  // namespace ServiceValue

struct ServiceStatusValues {
    unsigned long state = ServiceValue::startPending;
    unsigned long controlsAccepted = 0;
    unsigned long win32ExitCode = 0;
    unsigned long serviceSpecificExitCode = 0;
    unsigned long checkPoint = 0;
    unsigned long waitHint = 0;
};

// Every status the service reports comes from here: the checkpoint counts up
// within a pending state and is 0 otherwise, only a running service takes
// controls, and a stopped one carries the exit code (0: no error; n: the
// service-specific error n).
class ServiceStatusTracker {
public:
    ServiceStatusValues next(unsigned long state, int exitCode);

private:
    unsigned long lastState_ = 0;
    unsigned long checkPoint_ = 0;
};

// A pending state is reported again at least this often, with this hint.
constexpr unsigned long kPendingReportMs = 1000;
constexpr unsigned long kPendingWaitHintMs = 3000;
