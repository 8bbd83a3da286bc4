#include "launcher/service_config.h"

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/config_store.h"
#include "format/config_keys.h"
#include "launch/service_stop.h"

namespace {

class ServiceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { configValues.clear(); }
    void TearDown() override { configValues.clear(); }
};

TEST_F(ServiceSettingsTest, DefaultsComeFromTheExecutableAndTheApplication) {
    ServiceSettings s = readServiceSettings(L"C:\\Program Files\\Acme\\AcmeServer.EXE", getConfigStringW);
    EXPECT_EQ(s.name, L"AcmeServer");
    EXPECT_EQ(s.displayName, L"AcmeServer");
    EXPECT_EQ(s.start, ServiceStart::Auto);
    EXPECT_EQ(accountKind(s.account), AccountKind::LocalSystem);
    EXPECT_EQ(s.stopMethod, "");
    EXPECT_EQ(s.stopTimeoutSeconds, 30);
    EXPECT_TRUE(s.dependencies.empty());
    EXPECT_EQ(s.restartCount, 0);

    configValues[ConfigKey::app_name] = "Acme Server";
    EXPECT_EQ(readServiceSettings(L"acme.exe", getConfigStringW).displayName, L"Acme Server");
}

TEST_F(ServiceSettingsTest, ConfiguredValuesAreTaken) {
    configValues[ConfigKey::service_name] = "acmesvc";
    configValues[ConfigKey::service_display_name] = "Acme";
    configValues[ConfigKey::service_description] = "Serves";
    configValues[ConfigKey::service_start] = "1";
    configValues[ConfigKey::service_account] = "NT AUTHORITY\\NetworkService";
    configValues[ConfigKey::service_stop_method] = "com.acme.Main.stop";
    configValues[ConfigKey::service_stop_timeout] = "12";
    configValues[ConfigKey::service_dependencies] = "Tcpip//Afd/";
    configValues[ConfigKey::service_restart_delay] = "10";
    configValues[ConfigKey::service_restart_count] = "3";
    configValues[ConfigKey::service_restart_reset] = "86400";
    ServiceSettings s = readServiceSettings(L"x.exe", getConfigStringW);
    EXPECT_EQ(s.name, L"acmesvc");
    EXPECT_EQ(s.displayName, L"Acme");
    EXPECT_EQ(s.description, L"Serves");
    EXPECT_EQ(s.start, ServiceStart::Delayed);
    EXPECT_EQ(accountKind(s.account), AccountKind::BuiltIn);
    EXPECT_EQ(s.stopMethod, "com.acme.Main.stop");
    EXPECT_EQ(s.stopTimeoutSeconds, 12);
    EXPECT_EQ(s.dependencies, (std::vector<std::wstring>{L"Tcpip", L"Afd"}));
    EXPECT_EQ(s.restartDelaySeconds, 10);
    EXPECT_EQ(s.restartCount, 3);
    EXPECT_EQ(s.restartResetSeconds, 86400);

    // Out of range: the defaults.
    configValues[ConfigKey::service_start] = "7";
    configValues[ConfigKey::service_stop_timeout] = "0";
    configValues[ConfigKey::service_restart_count] = "-2";
    s = readServiceSettings(L"x.exe", getConfigStringW);
    EXPECT_EQ(s.start, ServiceStart::Auto);
    EXPECT_EQ(s.stopTimeoutSeconds, 30);
    EXPECT_EQ(s.restartCount, 0);
}

TEST(ServiceAccount, KindsAndLogonNames) {
    struct {
        const wchar_t* account;
        AccountKind kind;
        const wchar_t* logon;
    } cases[] = {
        {L"", AccountKind::LocalSystem, L""},
        {L"LocalSystem", AccountKind::LocalSystem, L""},
        {L"localsystem", AccountKind::LocalSystem, L""},
        {L"NT AUTHORITY\\LocalService", AccountKind::BuiltIn, L"NT AUTHORITY\\LocalService"},
        {L"nt authority\\networkservice", AccountKind::BuiltIn, L"nt authority\\networkservice"},
        {L"alice", AccountKind::User, L".\\alice"},
        {L"ACME\\svc-acme", AccountKind::User, L"ACME\\svc-acme"},
        {L"svc@acme.example", AccountKind::User, L"svc@acme.example"},
        {L"LocalSystemX", AccountKind::User, L".\\LocalSystemX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accountKind(c.account), c.kind) << c.account;
        EXPECT_EQ(accountLogonName(c.account), c.logon) << c.account;
    }
}

// The command line the manager starts reads back, through the launcher's
// own tokenizer, as the path and the arguments given at install.
TEST(ServiceCommandLine, ReadsBackAsThePathAndTheArguments) {
    const std::wstring path = L"C:\\Program Files\\Acme\\acme.exe";
    const std::vector<std::vector<std::wstring>> cases = {
        {},
        {L"one"},
        {L"one", L"two words"},
        {L"", L"x"},
        {L"say \"hi\"", L"it's"},
        {L"-Dname=a b", L"C:\\dir with blank\\"},
    };
    for (const auto& arguments : cases) {
        const std::wstring line = serviceCommandLine(path, arguments);
        EXPECT_EQ(line.rfind(L"\"" + path + L"\"", 0), 0u) << line;
        TokenList tokens;
        tokenizeCommandLine(line, tokens);
        std::vector<std::wstring> expected = {path};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(tokens, expected) << line;
    }
}

// The program of a registered command line, which uninstall compares with itself.
TEST(ServiceCommandLine, TheProgramItStarts) {
    struct Case {
        const wchar_t* line;
        const wchar_t* program;
    } cases[] = {
        {L"\"C:\\Program Files\\Acme\\svc.exe\" --port 8080", L"C:\\Program Files\\Acme\\svc.exe"},
        {L"\"C:\\app\\svc.exe\"", L"C:\\app\\svc.exe"},
        {L"\"C:\\unterminated", L"C:\\unterminated"},
        {L"C:\\windows\\system32\\notepad.exe", L"C:\\windows\\system32\\notepad.exe"},
        {L"C:\\Program Files\\Acme\\svc.EXE -k netsvcs", L"C:\\Program Files\\Acme\\svc.EXE"},
        {L"C:\\tools\\app.exec.exe x", L"C:\\tools\\app.exec.exe"},
        {L"C:\\bin\\daemon --run", L"C:\\bin\\daemon"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(serviceProgramPath(c.line), c.program) << testing::PrintToString(std::wstring(c.line));
}

TEST(ServiceCommandLine, DependenciesAsADoubleNullList) {
    EXPECT_EQ(doubleNullList({}), std::wstring());
    EXPECT_EQ(doubleNullList({L"a", L"bc"}), std::wstring(L"a\0bc\0\0", 6));
}

TEST(ServiceStopMethod, SplitIntoClassAndMethod) {
    struct {
        const char* text;
        bool ok;
        const char* className;
        const char* method;
    } cases[] = {
        {"com.acme.Main.stop", true, "com/acme/Main", "stop"},
        {"Main.stop", true, "Main", "stop"},
        {"stop", false, "", ""},
        {".stop", false, "", ""},
        {"com.acme.Main.", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string className, method;
        EXPECT_EQ(splitStopMethod(c.text, className, method), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(className, c.className);
            EXPECT_EQ(method, c.method);
        }
    }
}

// Each report: the checkpoint counts up within a pending state and starts
// again in the next; only RUNNING takes controls; STOPPED carries the code.
TEST(ServiceStatus, CheckpointsControlsAndExitCodes) {
    using namespace ServiceValue;
    ServiceStatusTracker tracker;
    struct {
        unsigned long state;
        int exitCode;
        unsigned long checkPoint;
        bool controls;
        unsigned long win32;
        unsigned long specific;
    } steps[] = {
        {startPending, 0, 1, false, 0, 0}, {startPending, 0, 2, false, 0, 0}, {startPending, 0, 3, false, 0, 0},
        {running, 0, 0, true, 0, 0},       {stopPending, 0, 1, false, 0, 0},  {stopPending, 0, 2, false, 0, 0},
        {stopped, 0, 0, false, 0, 0},
    };
    for (const auto& step : steps) {
        ServiceStatusValues v = tracker.next(step.state, step.exitCode);
        EXPECT_EQ(v.state, step.state);
        EXPECT_EQ(v.checkPoint, step.checkPoint) << step.state;
        EXPECT_EQ(v.controlsAccepted, step.controls ? acceptStop | acceptShutdown | acceptPreshutdown : 0u);
        EXPECT_EQ(v.waitHint, step.checkPoint != 0 ? kPendingWaitHintMs : 0u);
        EXPECT_EQ(v.win32ExitCode, step.win32);
        EXPECT_EQ(v.serviceSpecificExitCode, step.specific);
    }
    struct {
        int exitCode;
        unsigned long win32;
        unsigned long specific;
    } ends[] = {{0, 0, 0}, {5, 1066, 5}, {83, 1066, 83}, {1, 1066, 1}};
    for (const auto& end : ends) {
        ServiceStatusValues v = ServiceStatusTracker().next(stopped, end.exitCode);
        EXPECT_EQ(v.win32ExitCode, end.win32) << end.exitCode;
        EXPECT_EQ(v.serviceSpecificExitCode, end.specific) << end.exitCode;
    }
}

}  // namespace
