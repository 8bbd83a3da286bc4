// A packed service installs itself, runs under the service
// manager of the Wine prefix (services.exe), stops through its stop method
// with the shutdown hooks run, reports its exit code and its fatal errors,
// and removes itself. The tests share the manager, so they never run beside
// each other (RESOURCE_LOCK services).
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

constexpr unsigned long kTimeoutMs = 30000;

std::wstring systemProgram(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\" + name;
}

ProcessResult sc(const std::wstring& arguments) {
    ProcessOptions options;
    options.commandLine = L"sc.exe " + arguments;
    return runProcess(systemProgram(L"sc.exe"), options);
}

// The number after "NAME :" in sc's output; -1 when the line is missing.
long scField(const std::string& out, const std::string& name) {
    size_t at = out.find(name);
    if (at == std::string::npos) return -1;
    size_t colon = out.find(':', at);
    if (colon == std::string::npos) return -1;
    return std::strtol(out.c_str() + colon + 1, nullptr, 10);
}

std::string scLine(const std::string& out, const std::string& name) {
    size_t at = out.find(name);
    if (at == std::string::npos) return "";
    size_t colon = out.find(':', at);
    size_t end = out.find_first_of("\r\n", colon);
    std::string value = out.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
    return value;
}

// One service name per test process, so that a left-over of an aborted run
// cannot meet a later one.
std::wstring serviceName(const wchar_t* test) {
    return L"plmsvc-" + std::wstring(test) + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::string stopEventName(const std::wstring& service) { return narrow(service) + "-stop"; }

// What the manager holds about a service (what "sc qc" prints).
struct ServiceRecord {
    std::wstring commandLine;
    DWORD startType = 0;
    std::wstring displayName;
    std::wstring account;
    std::vector<std::wstring> dependencies;
    std::wstring description;
};

// The service's entry in the manager, removed at the end whatever happened.
class ServiceEntry {
public:
    explicit ServiceEntry(std::wstring name) : name_(std::move(name)) {}
    ~ServiceEntry() {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_ALL_ACCESS) : nullptr;
        if (service) {
            SERVICE_STATUS status;
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        if (manager) CloseServiceHandle(manager);
    }
    const std::wstring& name() const { return name_; }

    bool start() const {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_START) : nullptr;
        bool ok = service && StartServiceW(service, 0, nullptr);
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
        return ok;
    }
    bool stop() const {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_STOP) : nullptr;
        SERVICE_STATUS status;
        bool ok = service && ControlService(service, SERVICE_CONTROL_STOP, &status);
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
        return ok;
    }
    bool exists() const {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_QUERY_STATUS) : nullptr;
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
        return service != nullptr;
    }
    ServiceRecord record() const {
        ServiceRecord r;
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
        std::vector<BYTE> buffer(16384);
        DWORD needed = 0;
        if (service && QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                           DWORD(buffer.size()), &needed)) {
            const auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
            r.commandLine = c->lpBinaryPathName ? c->lpBinaryPathName : L"";
            r.startType = c->dwStartType;
            r.displayName = c->lpDisplayName ? c->lpDisplayName : L"";
            r.account = c->lpServiceStartName ? c->lpServiceStartName : L"";
        }
        if (service && QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, buffer.data(), DWORD(buffer.size()),
                                            &needed)) {
            const auto* d = reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer.data());
            r.description = d->lpDescription ? d->lpDescription : L"";
        }
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
        // Wine's QueryServiceConfigW leaves the dependencies out: the
        // manager's registry key has them.
        std::vector<wchar_t> names(4096);
        DWORD bytes = DWORD(names.size() * sizeof(wchar_t));
        const std::wstring key = L"SYSTEM\\CurrentControlSet\\Services\\" + name_;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DependOnService", RRF_RT_REG_MULTI_SZ, nullptr,
                         names.data(), &bytes) == ERROR_SUCCESS) {
            for (const wchar_t* d = names.data(); *d; d += wcslen(d) + 1) r.dependencies.push_back(d);
        }
        return r;
    }
    SERVICE_STATUS status() const {
        SERVICE_STATUS status = {};
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = manager ? OpenServiceW(manager, name_.c_str(), SERVICE_QUERY_STATUS) : nullptr;
        if (service) QueryServiceStatus(service, &status);
        if (service) CloseServiceHandle(service);
        if (manager) CloseServiceHandle(manager);
        return status;
    }
    // Polls until the state; the highest checkpoint seen on the way.
    bool waitFor(DWORD state, unsigned long timeoutMs, DWORD* highestCheckPoint = nullptr) const {
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        for (;;) {
            SERVICE_STATUS s = status();
            if (highestCheckPoint && s.dwCheckPoint > *highestCheckPoint) *highestCheckPoint = s.dwCheckPoint;
            if (s.dwCurrentState == state) return true;
            if (GetTickCount64() >= deadline) return false;
            Sleep(100);
        }
    }

private:
    std::wstring name_;
};

// A service application on the console stub: main waits for the stop event,
// the stop method sets it, a shutdown hook prints after the end.
void packService(InstallDir& dir, const std::wstring& name, const std::string& scenario) {
    dir.stub = consoleStubPath();
    dir.config.set(ConfigKey::service, "1");
    dir.config.set(ConfigKey::service_name, narrow(name));
    dir.config.set(ConfigKey::service_display_name, "Pluma Test Service");
    dir.config.set(ConfigKey::service_description, "Runs the test JVM");
    dir.config.set(ConfigKey::service_start, "2");
    ASSERT_TRUE(dir.pack());
    if (dir.withRuntime) ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.writeScenario(scenario));
}

std::string waitingService(const std::wstring& name) {
    return "main = print started; wait-event " + stopEventName(name) + " 60000\n"
           "shutdown-hook = hook ran\n";
}

void install(InstallDir& dir, const std::wstring& arguments = L"") {
    ProcessResult r = dir.run(L"--install-service" + arguments);
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
}

TEST(Service, InstallRegistersTheQuotedPathStartTypeAndDisplayName) {
    InstallDir dir;
    dir.exeName = L"my service.exe";
    const std::wstring name = serviceName(L"install");
    ServiceEntry entry(name);
    dir.config.set(ConfigKey::service_dependencies, "RpcSs/PlugPlay");
    // Recovery actions: Wine's manager accepts them but keeps none, so this
    // shows only that the install goes through with them.
    dir.config.set(ConfigKey::service_restart_delay, "10");
    dir.config.set(ConfigKey::service_restart_count, "3");
    dir.config.set(ConfigKey::service_restart_reset, "86400");
    packService(dir, name, waitingService(name));
    ProcessResult r = dir.run(L"--install-service one \"two words\"");
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, narrow(L"Service " + name + L" installed.\n"));

    // What "sc qc" prints (Wine's sc has no qc): the manager's record.
    const ServiceRecord record = entry.record();
    EXPECT_EQ(record.commandLine, L"\"" + dir.exePath() + L"\" one \"two words\"");
    EXPECT_EQ(record.startType, DWORD(SERVICE_DEMAND_START));
    EXPECT_EQ(record.displayName, L"Pluma Test Service");
    EXPECT_EQ(record.account, L"LocalSystem");
    EXPECT_EQ(record.dependencies, (std::vector<std::wstring>{L"RpcSs", L"PlugPlay"}));
    EXPECT_EQ(record.description, L"Runs the test JVM");

    // The service's name is an event source whose messages come from the
    // executable: event 1 shows the error's text as written.
    wchar_t source[MAX_PATH] = {};
    DWORD bytes = sizeof source;
    const std::wstring sourceKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, sourceKey.c_str(), L"EventMessageFile", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                           nullptr, source, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(source), dir.exePath());
    HMODULE messages = LoadLibraryExW(source, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(messages, nullptr);
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(L"No JVM could be found.")};
    wchar_t text[256] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, messages, 1, 0, text, 256,
                             reinterpret_cast<va_list*>(inserts));
    FreeLibrary(messages);
    EXPECT_EQ(std::wstring(text, n), L"No JVM could be found.");

    // A second install finds it there: 1073, with the reason.
    ProcessResult again = dir.run(L"--install-service");
    EXPECT_EQ(again.exitCode, 1073u);
    EXPECT_NE(again.err.find(narrow(name)), std::string::npos) << again.err;

    ProcessOptions logged;
    logged.setEnv[L"PLUMA_LOG"] = L"yes";
    ProcessResult removed = dir.run(L"--uninstall-service", logged);
    EXPECT_EQ(removed.exitCode, 0u) << removed.err;
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(removed.out, narrow(L"Service " + name + L" removed.\n")) << dir.logText();
    EXPECT_FALSE(entry.exists());
    EXPECT_NE(sc(L"query " + name).exitCode, 0u);
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, sourceKey.c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
    // Removing what is not there says why, with the system's code.
    EXPECT_EQ(dir.run(L"--uninstall-service").exitCode, 1060u);
}

// Each start type as the manager records it (a delayed start is an
// automatic one with the delay flag, which Wine's manager does not keep).
TEST(Service, StartTypesReachTheManager) {
    struct Case {
        const char* start;
        DWORD startType;
    } cases[] = {{"0", SERVICE_AUTO_START}, {"1", SERVICE_AUTO_START}, {"2", SERVICE_DEMAND_START},
                 {"3", SERVICE_DISABLED}};
    int number = 0;
    for (const Case& c : cases) {
        InstallDir dir;
        const std::wstring name = serviceName((L"start" + std::to_wstring(++number)).c_str());
        ServiceEntry entry(name);
        packService(dir, name, waitingService(name));
        dir.config.set(ConfigKey::service_start, c.start);
        ASSERT_TRUE(dir.pack());
        install(dir);
        EXPECT_EQ(entry.record().startType, c.startType) << c.start;
        EXPECT_EQ(dir.run(L"--uninstall-service").exitCode, 0u) << c.start;
    }
}

// A user account: the password is asked on the console (here typed into a
// pipe), handed to the manager, and never written to the log.
TEST(Service, AUserAccountsPasswordIsAskedAndNotLogged) {
    InstallDir dir;
    const std::wstring name = serviceName(L"account");
    ServiceEntry entry(name);
    dir.config.set(ConfigKey::service_account, "alice");
    packService(dir, name, waitingService(name));
    ProcessOptions options = dir.options(L"");
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    options.commandLine = L"cmd.exe /c \"echo s3cret-pw| \"" + dir.exePath() + L"\" --install-service\"";
    ProcessResult r = runProcess(systemProgram(L"cmd.exe"), options);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_NE(r.err.find("Password of .\\alice: "), std::string::npos) << r.err;
    EXPECT_EQ(entry.record().account, L".\\alice");
    const std::string log = dir.logText();
    EXPECT_NE(log.find("installing service"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret-pw"), std::string::npos) << log;
}

// Start, RUNNING with main called with the install's arguments; stop: the
// stop method on an attached thread, main ends, the shutdown hook runs
// after it, STOPPED with no error.
TEST(Service, RunsMainAndStopsThroughItsStopMethod) {
    InstallDir dir;
    const std::wstring name = serviceName(L"stop");
    ServiceEntry entry(name);
    dir.config.set(ConfigKey::service_stop_method, "com.acme.Main.stop");
    packService(dir, name,
                waitingService(name) + "stop-method = com/acme/Main.stop()V\nstop = set-event " + stopEventName(name) +
                    "\n");
    install(dir, L" one \"two words\"");
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(entry.waitFor(SERVICE_RUNNING, kTimeoutMs));
    ASSERT_TRUE(dir.waitForTranscript("print", kTimeoutMs));
    ProcessResult query = sc(L"query " + name);
    EXPECT_EQ(scField(query.out, "STATE"), 4) << query.out;
    std::vector<TranscriptEvent> mains = dir.transcript().calls("main");
    ASSERT_EQ(mains.size(), 1u);
    std::vector<std::wstring> args = Transcript::strings(mains[0].fields.back());
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(args.end() - 2, args.end()), (std::vector<std::wstring>{L"one", L"two words"}));

    ASSERT_TRUE(entry.stop());
    ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs));
    query = sc(L"query " + name);
    EXPECT_EQ(scField(query.out, "STATE"), 1) << query.out;
    EXPECT_EQ(scField(query.out, "WIN32_EXIT_CODE"), 0) << query.out;
    Transcript t = dir.transcript();
    std::vector<TranscriptEvent> stops = t.calls("stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].callClass(), "com/acme/Main");
    EXPECT_NE(stops[0].thread, "main");
    const int reached = t.indexOf("wait-event", 0, "main");
    ASSERT_GE(reached, 0);
    EXPECT_NE(t.events()[size_t(reached)].line.find("reached"), std::string::npos);
    EXPECT_GT(t.indexOf("shutdown-hook", size_t(reached)), reached);
}

// Without a stop method, System.exit(0) stops it; System.exit(5) from the
// program is the service-specific error 5.
TEST(Service, ExitCodesAreReportedAsServiceSpecificErrors) {
    struct Case {
        const char* mainSteps;
        bool stop;
        long win32;
        long specific;
    } cases[] = {
        {"print started; sleep 60000", true, 0, 0},
        {"print started; sleep 300; exit 5", false, 1066, 5},
    };
    int number = 0;
    for (const Case& c : cases) {
        InstallDir dir;
        const std::wstring name = serviceName((L"exit" + std::to_wstring(++number)).c_str());
        ServiceEntry entry(name);
        packService(dir, name, std::string("main = ") + c.mainSteps + "\nshutdown-hook = hook ran\n");
        install(dir);
        ASSERT_TRUE(entry.start());
        ASSERT_TRUE(dir.waitForTranscript("print", kTimeoutMs)) << c.mainSteps;
        if (c.stop) ASSERT_TRUE(entry.stop());
        ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs)) << c.mainSteps;
        ProcessResult query = sc(L"query " + name);
        EXPECT_EQ(scField(query.out, "WIN32_EXIT_CODE"), c.win32) << query.out;
        EXPECT_EQ(scField(query.out, "SERVICE_EXIT_CODE"), c.specific) << query.out;
        Transcript t = dir.transcript();
        EXPECT_EQ(t.named("shutdown-hook").size(), 1u) << c.mainSteps;
        if (c.stop) {
            ASSERT_EQ(t.calls("exit").size(), 1u);
            EXPECT_EQ(t.calls("exit")[0].callClass(), "java/lang/System");
        }
    }
}

// A fatal error ends the service as stopped with its exit code: 83 when no
// Java is found, 1 when the launcher class is missing.
TEST(Service, FatalErrorsStopWithTheirExitCode) {
    struct Case {
        bool runtime;
        const char* scenario;
        long specific;
    } cases[] = {
        {false, "", 83},
        {true, "missing = com/pluma/runtime/WinLauncher\n", 1},
    };
    int number = 0;
    for (const Case& c : cases) {
        InstallDir dir;
        dir.withRuntime = c.runtime;
        const std::wstring name = serviceName((L"fatal" + std::to_wstring(++number)).c_str());
        ServiceEntry entry(name);
        dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jre;");
        packService(dir, name, c.scenario);
        install(dir);
        ASSERT_TRUE(entry.start());
        ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs)) << c.specific;
        ProcessResult query = sc(L"query " + name);
        EXPECT_EQ(scField(query.out, "WIN32_EXIT_CODE"), 1066) << query.out;
        EXPECT_EQ(scField(query.out, "SERVICE_EXIT_CODE"), c.specific) << query.out;
    }
}

// A main that returns while a non-daemon thread runs: the service stays
// RUNNING until the thread ends, as java would, and then stops with 0.
TEST(Service, RunsUntilTheLastNonDaemonThreadEnds) {
    InstallDir dir;
    const std::wstring name = serviceName(L"threads");
    ServiceEntry entry(name);
    packService(dir, name, "main = print started; thread 2000\n");
    install(dir);
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(dir.waitForTranscript("DestroyJavaVM", kTimeoutMs));
    EXPECT_EQ(entry.status().dwCurrentState, DWORD(SERVICE_RUNNING));
    EXPECT_LT(dir.transcript().indexOf("DestroyJavaVM-return"), 0);
    ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs));
    EXPECT_EQ(entry.status().dwWin32ExitCode, 0u);
    Transcript t = dir.transcript();
    EXPECT_LT(t.indexOf("thread-end"), t.indexOf("DestroyJavaVM-return"));
}

// Uninstalling a running service stops it first (System.exit(0) without a
// stop method, the shutdown hook runs), then removes it.
TEST(Service, UninstallStopsARunningServiceAndRemovesIt) {
    InstallDir dir;
    const std::wstring name = serviceName(L"uninstall");
    ServiceEntry entry(name);
    packService(dir, name, waitingService(name));
    install(dir);
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(entry.waitFor(SERVICE_RUNNING, kTimeoutMs));
    ProcessResult r = dir.run(L"--uninstall-service");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, narrow(L"Service " + name + L" removed.\n"));
    EXPECT_FALSE(entry.exists());
    Transcript t = dir.transcript();
    EXPECT_EQ(t.calls("exit").size(), 1u);
    EXPECT_EQ(t.named("shutdown-hook").size(), 1u);
}

// A stop method that never returns: STOP_PENDING with a checkpoint every
// second for the stop timeout, then the process ends with 1, reported first.
TEST(Service, AStopMethodThatNeverReturnsEndsAfterTheTimeout) {
    InstallDir dir;
    const std::wstring name = serviceName(L"timeout");
    ServiceEntry entry(name);
    dir.config.set(ConfigKey::service_stop_method, "com.acme.Main.stop");
    dir.config.set(ConfigKey::service_stop_timeout, "3");
    packService(dir, name, waitingService(name) + "stop-method = com/acme/Main.stop()V\nstop = sleep 600000\n");
    install(dir);
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(entry.waitFor(SERVICE_RUNNING, kTimeoutMs));
    const ULONGLONG stopAt = GetTickCount64();
    ASSERT_TRUE(entry.stop());
    DWORD highest = 0;
    ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs, &highest));
    EXPECT_GE(GetTickCount64() - stopAt, 2500u);
    EXPECT_GE(highest, 2u);
    ProcessResult query = sc(L"query " + name);
    EXPECT_EQ(scField(query.out, "WIN32_EXIT_CODE"), 1066) << query.out;
    EXPECT_EQ(scField(query.out, "SERVICE_EXIT_CODE"), 1) << query.out;
    EXPECT_EQ(dir.transcript().calls("stop").size(), 1u);
    EXPECT_EQ(dir.transcript().named("shutdown-hook").size(), 0u);
}

// Names, display names, descriptions and accounts in German and Japanese
// reach the manager as written, and so does the event source.
TEST(Service, NamesInAnyLanguageReachTheManagerAsWritten) {
    struct Case {
        const wchar_t* name;
        const wchar_t* displayName;
        const wchar_t* description;
        const wchar_t* account;  // empty: LocalSystem
        const wchar_t* logon;
    } cases[] = {
        {L"Dienst-M\u00fcller", L"Dienst f\u00fcr M\u00fcller", L"Gr\u00fc\u00dfe aus K\u00f6ln", L"J\u00fcrgen",
         L".\\J\u00fcrgen"},
        {L"\u30b5\u30fc\u30d3\u30b9", L"\u65e5\u672c\u8a9e\u306e\u30b5\u30fc\u30d3\u30b9",
         L"\u30c6\u30b9\u30c8\u3067\u3059", L"", L"LocalSystem"},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        const std::wstring name = c.name + std::wstring(L"-") + std::to_wstring(GetCurrentProcessId());
        ServiceEntry entry(name);
        dir.config.set(ConfigKey::utf8_texts, "1");
        if (*c.account) dir.config.set(ConfigKey::service_account, narrow(c.account));
        packService(dir, name, waitingService(name));
        dir.config.set(ConfigKey::service_display_name, narrow(c.displayName));
        dir.config.set(ConfigKey::service_description, narrow(c.description));
        ASSERT_TRUE(dir.pack());
        ProcessOptions options = dir.options(L"");
        options.commandLine = L"cmd.exe /c \"echo pw| \"" + dir.exePath() + L"\" --install-service\"";
        ProcessResult r = runProcess(systemProgram(L"cmd.exe"), options);
        ASSERT_EQ(r.exitCode, 0u) << r.err;
        ASSERT_TRUE(entry.exists()) << narrow(name);
        const ServiceRecord record = entry.record();
        EXPECT_EQ(record.displayName, c.displayName);
        EXPECT_EQ(record.description, c.description);
        EXPECT_EQ(record.account, c.logon);
        const std::wstring sourceKey = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
        HKEY source = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, sourceKey.c_str(), 0, KEY_READ, &source), ERROR_SUCCESS);
        if (source) RegCloseKey(source);
        ProcessResult removed = dir.run(L"--uninstall-service");
        EXPECT_EQ(removed.exitCode, 0u) << removed.err;
        EXPECT_FALSE(entry.exists());
    }
}

// An event source of another program under the service's name.
class ForeignEventSource {
public:
    explicit ForeignEventSource(const std::wstring& name)
        : key_(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(kFile),
                           DWORD(sizeof kFile));
            RegCloseKey(key);
        }
    }
    ~ForeignEventSource() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str()); }
    std::wstring messageFile() const {
        wchar_t value[MAX_PATH] = {};
        DWORD bytes = sizeof value;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"EventMessageFile", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr, value, &bytes) != ERROR_SUCCESS) {
            return L"";
        }
        return value;
    }
    static constexpr wchar_t kFile[] = L"C:\\victim\\msgs.dll";

private:
    std::wstring key_;
};

// Uninstall removes only a service that runs this executable, and neither
// install nor uninstall touches another program's event source.
TEST(Service, AnotherProgramsServiceAndEventSourceAreLeftAlone) {
    // A service of the same name that runs another program.
    {
        InstallDir dir;
        const std::wstring name = serviceName(L"victim");
        ServiceEntry entry(name);
        ForeignEventSource source(name);
        const std::wstring notepad = systemProgram(L"notepad.exe");
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
        ASSERT_NE(manager, nullptr);
        SC_HANDLE victim = CreateServiceW(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                          notepad.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(victim, nullptr);
        CloseServiceHandle(victim);
        CloseServiceHandle(manager);
        packService(dir, name, waitingService(name));
        ProcessResult r = dir.run(L"--uninstall-service");
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_NE(r.err.find(narrow(L"The service " + name + L" runs " + notepad + L", not this program (" +
                                    dir.exePath() + L")")),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(entry.exists());
        EXPECT_EQ(entry.record().commandLine, notepad);
        EXPECT_EQ(source.messageFile(), ForeignEventSource::kFile);
    }
    // An event source of that name alone: the install keeps it, and so
    // does the uninstall of the service.
    {
        InstallDir dir;
        const std::wstring name = serviceName(L"source");
        ServiceEntry entry(name);
        ForeignEventSource source(name);
        packService(dir, name, waitingService(name));
        install(dir);
        EXPECT_EQ(source.messageFile(), ForeignEventSource::kFile);
        ProcessResult removed = dir.run(L"--uninstall-service");
        EXPECT_EQ(removed.exitCode, 0u) << removed.err;
        EXPECT_FALSE(entry.exists());
        EXPECT_EQ(source.messageFile(), ForeignEventSource::kFile);
    }
}

// Gives Everyone the right to write the file or folder. Wine keeps that
// part of a DACL (as the mode bits for others) without enforcing it; the
// other groups are shown on DACLs in memory (tests/win).
bool letEveryoneWrite(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFW;;;WD)",
                                                              SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return set;
}

// The install names each file users can change and goes on; with
// require_protected_folder it installs nothing.
TEST(Service, InstallWarnsOrRefusesWhenUsersCanChangeWhatItRuns) {
    struct Case {
        const wchar_t* changeable;  // relative to the folder; "." the folder; null: none
        bool require;
    } cases[] = {{nullptr, true}, {L"app.exe", false}, {L".", false}, {L"jre", false}, {L"lib\\a.jar", false},
                 {L"app.vmoptions", false}, {L"lib\\a.jar", true}, {L"app.exe", true}};
    int number = 0;
    for (const Case& c : cases) {
        InstallDir dir;
        const std::wstring name = serviceName((L"files" + std::to_wstring(++number)).c_str());
        const std::string label = c.changeable ? narrow(c.changeable) : "none";
        ServiceEntry entry(name);
        dir.makeDirs(L"lib");
        dir.write(L"lib\\a.jar", "jar");
        dir.write(L"app.vmoptions", "-Xss1m\n");
        dir.config.set(ConfigKey::class_path, "A1lib\\a.jar");
        dir.config.set(ConfigKey::read_vmoptions_file, "1");
        if (c.require) dir.config.set(ConfigKey::service_require_protected_folder, "1");
        packService(dir, name, waitingService(name));
        std::wstring changed;
        if (c.changeable) {
            changed = std::wstring(c.changeable) == L"." ? dir.path().substr(0, dir.path().size() - 1)
                                                         : dir.file(c.changeable);
            ASSERT_TRUE(letEveryoneWrite(changed)) << label;
        }
        ProcessResult r = dir.run(L"--install-service");
        const std::string line = narrow(L"  " + changed + L" (Everyone)");
        if (!c.changeable) {
            EXPECT_EQ(r.exitCode, 0u) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(entry.exists());
        } else if (c.require) {
            EXPECT_EQ(r.exitCode, 1u) << label << ": " << r.err;
            EXPECT_NE(r.err.find(narrow(L"The service " + name + L" was not installed: users who are not "
                                        L"administrators can change what it runs:")),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(line), std::string::npos) << label << ": " << r.err;
            EXPECT_FALSE(entry.exists()) << label;
        } else {
            EXPECT_EQ(r.exitCode, 0u) << label << ": " << r.err;
            EXPECT_NE(r.err.find("Warning: users who are not administrators can change what the service"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(line), std::string::npos) << label << ": " << r.err;
            EXPECT_TRUE(entry.exists()) << label;
        }
    }
}

// The service's diagnostic logs that name it, in the folder: their texts.
std::vector<std::string> logsNaming(const std::wstring& folder, const std::wstring& name) {
    std::vector<std::string> texts;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\twl_nlog_*.log").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return texts;
    do {
        const std::wstring path = folder + L"\\" + entry.cFileName;
        std::vector<uint8_t> bytes = readBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        if (text.find(narrow(name)) != std::string::npos) {
            texts.push_back(text);
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return texts;
}

// The log switch as a start argument: the service starts without a dialog
// (nobody could answer one) and writes its log into its temporary folder.
TEST(Service, TheLogSwitchTurnsTheLogOnWithoutADialog) {
    InstallDir dir;
    const std::wstring name = serviceName(L"log");
    ServiceEntry entry(name);
    packService(dir, name, "main = env TMP; env TEMP; print started; wait-event " + stopEventName(name) +
                               " 60000\nstop = set-event " + stopEventName(name) + "\n");
    install(dir, L" -create-twl-log");
    EXPECT_NE(entry.record().commandLine.find(L" -create-twl-log"), std::wstring::npos);
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(entry.waitFor(SERVICE_RUNNING, kTimeoutMs)) << entry.status().dwCurrentState;
    ASSERT_TRUE(dir.waitForTranscript("print", kTimeoutMs));
    ASSERT_TRUE(entry.stop());
    ASSERT_TRUE(entry.waitFor(SERVICE_STOPPED, kTimeoutMs));
    std::vector<std::string> logs;
    for (const TranscriptEvent& e : dir.transcript().named("env")) {
        if (e.fields.size() != 2 || e.fields[1].isNull()) continue;
        for (const std::string& text : logsNaming(e.fields[1].wide(), name)) logs.push_back(text);
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find(narrow(L"service " + name + L": connecting to the service manager")), std::string::npos)
        << logs[0];
    EXPECT_NE(logs[0].find("calling main"), std::string::npos) << logs[0];
}

}  // namespace
