// The single-instance guard with real processes, kernel objects and the
// registry: a later start hands its arguments to the running instance and
// ends; several-instances mode numbers the running instances.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "format/config_keys.h"
#include "support/dialog_watcher.h"
#include "support/install_dir.h"
#include "support/launcher_parts.h"
#include "support/test_jvm.h"

namespace {

constexpr const char* kPidRecordKey = "SOFTWARE\\orvelcraft\\pluma\\pids";
const std::u16string kMarker = u"__twl_empty_command_line";

// The instance key of an executable: its full path, lower-cased (the test
// paths are ASCII and free of backslash runs).
std::string instanceKeyOf(const std::wstring& exe) {
    std::string key = narrow(exe);
    for (char& c : key) c = char(tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string semaphoreNameOf(const std::wstring& exe, const char* prefix = "Local\\") {
    std::string name = prefix;
    for (char c : instanceKeyOf(exe)) name.push_back(c == '\\' || c == ' ' ? '_' : c);
    return name;
}

bool semaphoreExists(const std::string& name) {
    HANDLE semaphore = OpenSemaphoreA(SYNCHRONIZE, FALSE, name.c_str());
    if (semaphore == nullptr) return false;
    CloseHandle(semaphore);  // holding it would keep the name alive
    return true;
}

// The process-id record of one executable; removed again at the end.
class PidRecord {
public:
    explicit PidRecord(const std::wstring& exe) : name_(instanceKeyOf(exe)) { clear(); }
    ~PidRecord() { clear(); }
    void set(DWORD pid) const { setRaw(REG_DWORD, std::string(reinterpret_cast<const char*>(&pid), sizeof pid)); }
    // A value the launcher never writes: any type, any size.
    void setRaw(DWORD type, const std::string& data) const {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPidRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name_.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
        RegCloseKey(key);
    }
    // 0 when absent.
    DWORD get() const {
        DWORD pid = 0, size = sizeof pid;
        if (RegGetValueA(HKEY_CURRENT_USER, kPidRecordKey, name_.c_str(), RRF_RT_REG_DWORD, nullptr, &pid, &size) !=
            ERROR_SUCCESS) {
            return 0;
        }
        return pid;
    }
    void clear() const {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kPidRecordKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueA(key, name_.c_str());
        RegCloseKey(key);
    }

private:
    std::string name_;
};

// The test itself in the role of a running first instance: it holds the
// semaphore, and its process id and mailslot receive what a later start sends.
class RunningInstanceStandIn {
public:
    explicit RunningInstanceStandIn(const std::wstring& exe, bool recordPid = true) : record_(exe) {
        semaphore_ = CreateSemaphoreA(nullptr, 1, 1, semaphoreNameOf(exe).c_str());
        const std::string name = "\\\\.\\mailslot\\tarnwheel_notification_" + std::to_string(GetCurrentProcessId());
        // A read waits at most this long: only a guard against a hang.
        mailslot_ = CreateMailslotA(name.c_str(), 65536, 60000, nullptr);
        if (recordPid) record_.set(GetCurrentProcessId());
    }
    ~RunningInstanceStandIn() {
        if (semaphore_) CloseHandle(semaphore_);
        if (mailslot_ != INVALID_HANDLE_VALUE) CloseHandle(mailslot_);
    }
    bool ready() const { return semaphore_ != nullptr && mailslot_ != INVALID_HANDLE_VALUE; }
    const PidRecord& record() const { return record_; }
    // The next message as UTF-16 code units; false when none came.
    bool receive(std::u16string& message) const {
        std::vector<char16_t> buffer(32769);
        DWORD read = 0;
        if (!ReadFile(mailslot_, buffer.data(), 65536, &read, nullptr)) return false;
        message.assign(buffer.data(), read / 2);
        return true;
    }
    // How many messages are waiting.
    DWORD waiting() const {
        DWORD count = 0;
        GetMailslotInfo(mailslot_, nullptr, nullptr, &count, nullptr);
        return count;
    }

private:
    PidRecord record_;
    HANDLE semaphore_ = nullptr;
    HANDLE mailslot_ = INVALID_HANDLE_VALUE;
};

std::u16string u16of(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

ProcessOptions withLog() {
    ProcessOptions options;
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    return options;
}

bool hasLinePrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

std::string pointerText(const void* pointer) {
    char text[32];
    snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

void configureSingleInstance(InstallDir& dir) { dir.config.set(ConfigKey::single_instance, "1"); }

TEST(SingleInstance, LaterStartHandsItsArgumentTextOver) {
    struct {
        const wchar_t* arguments;
        std::u16string message;
    } cases[] = {{L"-open file.txt", u"-open file.txt"},
                 {L"", kMarker},
                 {L"   ", kMarker},
                 {L"  \"quoted arg\"  x ", u"\"quoted arg\"  x "},
                 {L"-open \u00e9t\u00e9\u4e2d.txt", u"-open \u00e9t\u00e9\u4e2d.txt"}};
    for (const auto& c : cases) {
        InstallDir dir;
        configureSingleInstance(dir);
        ASSERT_TRUE(dir.pack());
        RunningInstanceStandIn running(dir.exePath());
        ASSERT_TRUE(running.ready());
        ProcessResult r = dir.run(c.arguments, withLog());
        const std::string label = narrow(c.arguments);
        EXPECT_EQ(r.exitCode, 0u) << label;
        std::u16string message;
        ASSERT_TRUE(running.receive(message)) << label;
        EXPECT_TRUE(message == c.message) << label << " got " << narrow(std::wstring(message.begin(), message.end()));
        EXPECT_EQ(running.waiting(), 0u) << label;
        const std::string pid = std::to_string(GetCurrentProcessId());
        std::vector<std::string> lines = dir.logLines();
        EXPECT_TRUE(contains(lines, "single instance mode")) << label;
        EXPECT_TRUE(hasLinePrefix(lines, "semaphore name " + semaphoreNameOf(dir.exePath()) + ", code 183, value "))
            << label;
        EXPECT_TRUE(contains(lines, "other pid " + pid)) << label;
        EXPECT_TRUE(contains(lines, "mailslot name \\\\.\\mailslot\\tarnwheel_notification_" + pid)) << label;
        EXPECT_EQ(lines.back(), "exiting") << label;
        // A later start keeps nothing: no record of its own, no listener.
        EXPECT_EQ(running.record().get(), GetCurrentProcessId()) << label;
        EXPECT_FALSE(hasLinePrefix(lines, "creating mailslot")) << label;
    }
}

TEST(SingleInstance, LaterStartWaitsForTheProcessIdOfTheFirst) {
    // The first instance holds its semaphore but has not stored its process id yet.
    InstallDir dir;
    configureSingleInstance(dir);
    ASSERT_TRUE(dir.pack());
    RunningInstanceStandIn running(dir.exePath(), false);
    ASSERT_TRUE(running.ready());
    RunningProcess later;
    ProcessOptions options = dir.options(L"-open late.txt");
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    ASSERT_TRUE(later.start(dir.exePath(), options));
    const std::wstring log = dir.tempRoot() + L"twl_nlog_1.log";
    std::string text = waitForText(log, [](const std::string& t) { return t.find("semaphore name ") != std::string::npos; });
    ASSERT_NE(text.find("semaphore name "), std::string::npos);
    Sleep(300);  // let a few of its reads find nothing
    running.record().set(GetCurrentProcessId());
    ProcessResult r = later.wait(60000);
    EXPECT_EQ(r.exitCode, 0u);
    std::u16string message;
    ASSERT_TRUE(running.receive(message));
    EXPECT_TRUE(message == u"-open late.txt");
    EXPECT_TRUE(contains(dir.logLines(), "other pid " + std::to_string(GetCurrentProcessId())));
}

TEST(SingleInstance, UnreachableRunningInstanceStillEndsTheLaterStart) {
    // A record that is no process id (here eight bytes that begin with one;
    // every other kind is read in-process, pid_record_test.cpp) gives no id
    // within the retries, and one whose mailslot does not exist is a stale
    // record: either way the arguments are dropped, the exit code stays 0.
    const DWORD self = GetCurrentProcessId();
    const std::string selfBytes(reinterpret_cast<const char*>(&self), sizeof self);
    struct {
        const char* name;
        DWORD type;
        std::string data;
        const char* line;
    } cases[] = {
        {"REG_QWORD", REG_QWORD, selfBytes + std::string(4, '\0'), "other pid 0"},
        {"stale REG_DWORD", REG_DWORD, selfBytes, "error mailslot CreateFile 2"},
    };
    for (const auto& c : cases) {
        InstallDir dir;
        configureSingleInstance(dir);
        ASSERT_TRUE(dir.pack());
        HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, semaphoreNameOf(dir.exePath()).c_str());
        PidRecord record(dir.exePath());
        record.setRaw(c.type, c.data);  // no mailslot of this test's id exists
        ProcessResult r = dir.run(L"-open x", withLog());
        CloseHandle(semaphore);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, 0u) << c.name;
        std::vector<std::string> lines = dir.logLines();
        EXPECT_TRUE(contains(lines, c.line)) << c.name;
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), "exiting") << c.name;
        EXPECT_EQ(dir.tempEntries(), std::vector<std::wstring>{L"twl_nlog_1.log"}) << c.name;  // nothing but the log
    }
}

TEST(SingleInstance, FirstStartReplacesARecordOfAnotherType) {
    // A record left behind with another type or size is overwritten with the
    // new instance's process id.
    InstallDir dir;
    configureSingleInstance(dir);
    ASSERT_TRUE(dir.pack());
    PidRecord record(dir.exePath());
    record.setRaw(REG_SZ, std::string("not a number\0", 13));
    ProcessResult r = dir.run(L"", withLog());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(record.get(), r.processId);
}

TEST(SingleInstance, FirstStartRecordsItselfUnlessLanguageRestart) {
    struct {
        const char* singleInstance;
        const char* global;
        const wchar_t* arguments;
        bool recorded;
        std::string namePrefix;  // of the semaphore; empty: no check ran
    } cases[] = {{"1", "0", L"", true, "Local\\"},
                 {"1", "1", L"", true, "Global\\"},
                 {"0", "0", L"", false, "Local\\"},
                 {"1", "0", L"__twl_lang_restart", false, ""}};
    for (const auto& c : cases) {
        InstallDir dir;
        dir.config.set(ConfigKey::single_instance, c.singleInstance);
        dir.config.set(ConfigKey::global_instance, c.global);
        ASSERT_TRUE(dir.pack());
        PidRecord record(dir.exePath());
        // The listener may still log while the process ends: every line goes
        // to the log, none to a stray file in the working directory.
        dir.makeDir(L"cwd");
        ProcessOptions options = withLog();
        options.workingDirectory = dir.file(L"cwd");
        ProcessResult r = dir.run(c.arguments, options);
        const std::string label = std::string(c.singleInstance) + c.global + narrow(c.arguments);
        EXPECT_EQ(r.exitCode, 0u) << label;
        EXPECT_TRUE(directoryEntries(dir.file(L"cwd\\")).empty()) << label;
        EXPECT_EQ(record.get(), c.recorded ? r.processId : 0u) << label;
        std::vector<std::string> lines = dir.logLines();
        EXPECT_EQ(contains(lines, "single instance mode"), c.recorded) << label;
        std::vector<std::wstring> vmOptions = dir.transcript().options();
        ASSERT_FALSE(vmOptions.empty()) << label;
        if (c.namePrefix.empty()) {
            EXPECT_FALSE(hasLinePrefix(lines, "semaphore name ")) << label;
            EXPECT_EQ(vmOptions[0].rfind(L"-Dpluma.semaphoreName=", 0), std::wstring::npos) << label;
            continue;
        }
        std::string name = semaphoreNameOf(dir.exePath(), c.namePrefix.c_str());
        if (!c.recorded) name += "0";  // several-instances mode numbers the name
        EXPECT_TRUE(hasLinePrefix(lines, "semaphore name " + name + ", code 0, value ")) << label;
        EXPECT_EQ(vmOptions[0], L"-Dpluma.semaphoreName=" + widen(name)) << label;
        EXPECT_EQ(contains(lines, "creating mailslot successful"), c.recorded) << label;
        EXPECT_EQ(contains(lines, "mailslot name \\\\.\\mailslot\\tarnwheel_notification_" + std::to_string(r.processId)),
                  c.recorded)
            << label;
    }
}

// A launcher_parts process that stays, as the running first instance.
struct StayingInstance {
    RunningProcess process;
    PartsReady ready;
    bool start(InstallDir& dir, const std::wstring& readyName, bool window = false,
               const std::map<std::wstring, std::wstring>& extra = {}) {
        ProcessOptions options = dir.options(L"");
        for (const auto& kv : extra) options.setEnv[kv.first] = kv.second;
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        options.setEnv[L"PLUMA_PARTS_GUARD"] = L"1";
        options.setEnv[L"PLUMA_PARTS_STAY"] = L"1";
        options.setEnv[L"PLUMA_PARTS_READY"] = dir.file(readyName);
        if (window) options.setEnv[L"PLUMA_PARTS_WINDOW"] = L"1";
        if (!process.start(dir.exePath(), options)) return false;
        // Ready, or ended before it was: either way no need to wait further.
        HANDLE watched = OpenProcess(SYNCHRONIZE, FALSE, process.processId());
        const bool read = readReadyFile(dir.file(readyName), ready, 60000, watched);
        if (watched) CloseHandle(watched);
        if (read) return true;
        ProcessResult ended = process.wait(0);
        ADD_FAILURE() << "no ready file; exit code " << ended.exitCode << ", log:\n" << dir.logText();
        return false;
    }
};

TEST(SingleInstance, SeveralInstancesTakeTheLowestFreeNumber) {
    InstallDir dir;
    ASSERT_TRUE(packLauncherParts(dir));
    const std::string name = semaphoreNameOf(dir.exePath());
    StayingInstance first, second, third;
    ASSERT_TRUE(first.start(dir, L"first.ready"));
    EXPECT_TRUE(semaphoreExists(name + "0"));
    EXPECT_FALSE(semaphoreExists(name + "1"));
    ASSERT_TRUE(second.start(dir, L"second.ready"));
    EXPECT_TRUE(semaphoreExists(name + "1"));
    EXPECT_FALSE(semaphoreExists(name + "2"));
    first.process.kill();
    first.process.wait(30000);
    EXPECT_FALSE(semaphoreExists(name + "0"));
    ASSERT_TRUE(third.start(dir, L"third.ready"));
    EXPECT_TRUE(semaphoreExists(name + "0"));
    EXPECT_TRUE(semaphoreExists(name + "1"));
    EXPECT_FALSE(semaphoreExists(name + "2"));
    // Log files are numbered in start order.
    EXPECT_TRUE(hasLinePrefix(dir.logLines(2), "semaphore name " + name + "1, code 0, value "));
    EXPECT_TRUE(hasLinePrefix(dir.logLines(3), "semaphore name " + name + "0, code 0, value "));
}

TEST(SingleInstance, LaterStartBringsTheMinimizedWindowBack) {
    REQUIRE_DISPLAY();
    for (const char* activate : {"1", "0"}) {
        InstallDir partsDir;
        configureSingleInstance(partsDir);
        ASSERT_TRUE(packLauncherParts(partsDir));
        StayingInstance first;
        ASSERT_TRUE(first.start(partsDir, L"first.ready", true));
        HWND window = static_cast<HWND>(first.ready.window);
        ASSERT_TRUE(IsIconic(window));

        // The launcher finds that instance through its own semaphore and record.
        InstallDir dir;
        configureSingleInstance(dir);
        dir.config.set(ConfigKey::activate_running_instance, activate);
        ASSERT_TRUE(dir.pack());
        HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, semaphoreNameOf(dir.exePath()).c_str());
        PidRecord record(dir.exePath());
        record.set(first.ready.processId);
        ProcessResult r = dir.run(L"-open x", withLog());
        CloseHandle(semaphore);
        EXPECT_EQ(r.exitCode, 0u) << activate;
        std::vector<std::string> lines = dir.logLines();
        if (activate[0] == '1') {
            EXPECT_FALSE(IsIconic(window));
            std::vector<std::string> expected = {"found window " + pointerText(window), "restore", "foreground",
                                                 "popup", "done"};
            auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
            EXPECT_NE(at, lines.end());
        } else {
            EXPECT_TRUE(IsIconic(window));
            EXPECT_FALSE(hasLinePrefix(lines, "found window "));
        }
        // Arguments still go to the running instance, after the windows.
        EXPECT_TRUE(contains(lines, "mailslot name \\\\.\\mailslot\\tarnwheel_notification_" +
                                        std::to_string(first.ready.processId)))
            << activate << "\n" << dir.logText();
        EXPECT_FALSE(hasLinePrefix(lines, "error mailslot")) << activate;
    }
}

// Waits until done() holds; the limit only guards against a hang.
bool waitUntil(const std::function<bool()>& done, unsigned long limitMs = 60000) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

// The one argument of a recorded startupPerformed call.
const TranscriptValue& argumentOf(const TranscriptEvent& call) {
    static const TranscriptValue none;
    return call.fields.size() > 4 ? call.fields[4] : none;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// Two starts of one single-instance launcher: the first runs the test JVM,
// whose main waits as its scenario says; later starts hand their arguments
// over to it and end.
class LauncherPair : public ::testing::Test {
protected:
    InstallDir dir;
    TestJvmHome jvm{dir.file(L"jre\\")};
    RunningProcess first;

    void SetUp() override {
        configureSingleInstance(dir);
        ASSERT_TRUE(dir.pack());
    }
    // Starts the first instance and waits until its listener can receive.
    bool startFirst(const std::string& scenario) {
        if (!jvm.writeScenario(scenario)) return false;
        ProcessOptions options = dir.options(L"");
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        if (!first.start(dir.exePath(), options)) return false;
        return waitUntil([&] { return contains(dir.logLines(1), "creating mailslot successful"); });
    }
    // The first instance's log (later starts write none).
    std::vector<std::string> firstLog() const { return dir.logLines(1); }
    std::vector<TranscriptEvent> startupCalls() const { return jvm.transcript().calls("startupPerformed"); }
    std::vector<TranscriptEvent> waitForStartupCalls(size_t count) const {
        waitUntil([&] { return startupCalls().size() >= count; });
        return startupCalls();
    }
};

TEST_F(LauncherPair, ArgumentTextOrNullReachesStartupPerformed) {
    ASSERT_TRUE(startFirst("main = await-startups 3 60000\n"));
    for (const wchar_t* arguments : {L"-open file.txt", L"", L"   "}) {
        EXPECT_EQ(dir.run(arguments).exitCode, 0u) << narrow(arguments);
    }
    // The first instance's main saw all three and returned.
    ProcessResult r = first.wait(60000);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    Transcript transcript = jvm.transcript();
    EXPECT_GE(transcript.indexOf("await-startups"), 0);
    EXPECT_TRUE(transcript.named("await-startups").back().fields.back().is("reached"));
    std::vector<TranscriptEvent> calls = transcript.calls("startupPerformed");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(argumentOf(calls[0]).is(u"-open file.txt")) << calls[0].line;
    EXPECT_TRUE(argumentOf(calls[1]).isNull()) << calls[1].line;
    EXPECT_TRUE(argumentOf(calls[2]).isNull()) << calls[2].line;
    for (const TranscriptEvent& call : calls) {
        EXPECT_EQ(call.callFunction().rfind("CallStaticVoidMethod", 0), 0u) << call.line;
        EXPECT_EQ(call.callClass(), "com/pluma/Controller");
        EXPECT_EQ(call.fields.size() > 3 ? call.fields[3].utf8() : "", "(Ljava/lang/String;)V");
        // On the listener's own thread, attached once as a daemon and kept,
        // not on the thread that runs main.
        EXPECT_EQ(call.thread, calls[0].thread);
        EXPECT_NE(call.thread, "main");
    }
    std::vector<TranscriptEvent> attaches = transcript.named("AttachCurrentThreadAsDaemon");
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(attaches[0].thread, calls[0].thread);
    EXPECT_TRUE(transcript.named("DetachCurrentThread").empty());
    EXPECT_TRUE(transcript.named("throw").empty());
    // Only the first instance created a JVM.
    EXPECT_EQ(transcript.named("JNI_CreateJavaVM").size(), 1u);
    // The Java side learns the name of the instance semaphore.
    std::vector<std::wstring> options = transcript.options();
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options[0], L"-Dpluma.semaphoreName=" + widen(semaphoreNameOf(dir.exePath())));
    std::vector<std::string> lines = firstLog();
    EXPECT_TRUE(contains(lines, "listening to mailslot"));
    EXPECT_TRUE(contains(lines, "main returned"));
}

TEST_F(LauncherPair, LaterStartLogsTheHandOverAndEndsBeforeTheJvmSearch) {
    ASSERT_TRUE(startFirst("main = await-startups 1 60000\n"));
    ProcessOptions options;
    options.setEnv[L"PLUMA_LOG"] = L"yes";
    EXPECT_EQ(dir.run(L"-open file.txt", options).exitCode, 0u);
    EXPECT_EQ(first.wait(60000).exitCode, 0u);
    std::vector<std::string> later = dir.logLines(2);
    const std::string pid = std::to_string(first.processId());
    std::vector<std::string> handOver = {"single instance mode", "other pid " + pid,
                                         "mailslot name \\\\.\\mailslot\\tarnwheel_notification_" + pid, "exiting"};
    std::vector<std::string> seen;
    for (const std::string& line : later) {
        if (std::find(handOver.begin(), handOver.end(), line) != handOver.end()) seen.push_back(line);
    }
    EXPECT_EQ(seen, handOver);
    EXPECT_TRUE(hasLinePrefix(later, "semaphore name " + semaphoreNameOf(dir.exePath()) + ", code 183, value "));
    EXPECT_EQ(later.back(), "exiting");
    EXPECT_FALSE(hasLinePrefix(later, "Loading of JVM-DLL"));
}

TEST_F(LauncherPair, FiftyLaterStartsAtOnceEachReachJavaOnce) {
    constexpr int kStarts = 50;
    ASSERT_TRUE(startFirst("main = await-startups 50 180000\n"));
    std::vector<std::unique_ptr<RunningProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<RunningProcess>());
        ASSERT_TRUE(starts.back()->start(dir.exePath(), dir.options(L"-open file" + std::to_wstring(i) + L".txt")));
    }
    for (auto& start : starts) EXPECT_EQ(start->wait(180000).exitCode, 0u);
    EXPECT_EQ(first.wait(180000).exitCode, 0u);
    std::vector<TranscriptEvent> calls = startupCalls();
    std::multiset<std::u16string> received, expected;
    for (const TranscriptEvent& call : calls) received.insert(argumentOf(call).text);
    for (int i = 0; i < kStarts; ++i) expected.insert(u"-open file" + u16of(std::to_wstring(i)) + u".txt");
    EXPECT_TRUE(received == expected) << calls.size() << " calls";
}

TEST_F(LauncherPair, ExceptionOfStartupPerformedIsClearedAndTheNextStartStillArrives) {
    ASSERT_TRUE(startFirst("startupPerformed = throw java.lang.IllegalStateException: busy\n"
                           "main = await-startups 2 60000\n"));
    EXPECT_EQ(dir.run(L"one").exitCode, 0u);
    EXPECT_EQ(dir.run(L"two").exitCode, 0u);
    EXPECT_EQ(first.wait(60000).exitCode, 0u);
    Transcript transcript = jvm.transcript();
    std::vector<TranscriptEvent> calls = transcript.calls("startupPerformed");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(argumentOf(calls[0]).is(u"one"));
    EXPECT_TRUE(argumentOf(calls[1]).is(u"two"));
    EXPECT_EQ(transcript.named("throw").size(), 2u);
    // The test JVM refuses any other call while an exception is pending.
    EXPECT_EQ(transcript.named("ExceptionClear").size(), 2u);
    EXPECT_EQ(countOf(firstLog(), "ERROR: exception in startupPerformed cleared"), 2u);
}

TEST_F(LauncherPair, MissingControllerDropsEachMessageAndTheListenerGoesOn) {
    struct {
        const char* missing;
        bool classFound;
    } cases[] = {{"com/pluma/Controller", false}, {"com/pluma/Controller.startupPerformed", true}};
    for (const auto& c : cases) {
        InstallDir caseDir;
        configureSingleInstance(caseDir);
        ASSERT_TRUE(caseDir.pack());
        TestJvmHome caseJvm{caseDir.file(L"jre\\")};
        // main waits for a call that never comes; the test ends the process.
        ASSERT_TRUE(caseJvm.writeScenario(std::string("missing = ") + c.missing + "\nmain = await-startups 1 120000\n"));
        RunningProcess running;
        ProcessOptions options = caseDir.options(L"");
        options.setEnv[L"PLUMA_LOG"] = L"yes";
        ASSERT_TRUE(running.start(caseDir.exePath(), options));
        ASSERT_TRUE(waitUntil([&] { return contains(caseDir.logLines(1), "creating mailslot successful"); }));
        EXPECT_EQ(caseDir.run(L"one").exitCode, 0u) << c.missing;
        EXPECT_EQ(caseDir.run(L"two").exitCode, 0u) << c.missing;
        auto methodLines = [&] {
            std::vector<std::string> found;
            for (const std::string& line : caseDir.logLines(1)) {
                if (line.rfind("error mailslot methods ", 0) == 0) found.push_back(line);
            }
            return found;
        };
        waitUntil([&] { return methodLines().size() >= 2; });
        running.kill();
        running.wait(30000);
        std::vector<std::string> found = methodLines();
        ASSERT_EQ(found.size(), 2u) << c.missing;
        const std::string none = "0000000000000000";
        for (const std::string& line : found) {
            EXPECT_EQ(line.substr(line.size() - none.size()), none) << line;
            EXPECT_EQ(line == "error mailslot methods " + none + " " + none, !c.classFound) << line;
        }
        // Each message looked the class up again.
        Transcript transcript = caseJvm.transcript();
        EXPECT_TRUE(transcript.calls("startupPerformed").empty()) << c.missing;
        size_t controllerLookups = 0;
        for (const TranscriptEvent& e : transcript.named("FindClass")) {
            if (!e.fields.empty() && e.fields[0].utf8() == "com/pluma/Controller") ++controllerLookups;
        }
        EXPECT_EQ(controllerLookups, 2u) << c.missing;
    }
}

TEST(SingleInstance, MessageBeforeTheJvmExistsIsDeliveredOnceItDoes) {
    // A first instance whose JVM comes only when the test says so; the
    // launcher's later start finds it through a semaphore and record the test holds.
    InstallDir partsDir;
    configureSingleInstance(partsDir);
    ASSERT_TRUE(packLauncherParts(partsDir));
    TestJvmHome jvm{partsDir.file(L"jre\\")};
    ASSERT_TRUE(jvm.install());
    const std::wstring go = partsDir.file(L"create-jvm-now");
    StayingInstance first;
    ASSERT_TRUE(first.start(partsDir, L"first.ready", false,
                            {{L"PLUMA_PARTS_JVM", jvm.dllPath()}, {L"PLUMA_PARTS_JVM_AFTER", go}}));
    InstallDir dir;
    configureSingleInstance(dir);
    ASSERT_TRUE(dir.pack());
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, semaphoreNameOf(dir.exePath()).c_str());
    PidRecord record(dir.exePath());
    record.set(first.ready.processId);
    EXPECT_EQ(dir.run(L"-open early.txt").exitCode, 0u);
    CloseHandle(semaphore);
    // Read at once, but no JVM yet to hand it to.
    EXPECT_TRUE(jvm.transcript().calls("startupPerformed").empty());
    partsDir.write(L"create-jvm-now", "");
    waitUntil([&] { return !jvm.transcript().calls("startupPerformed").empty(); });
    std::vector<TranscriptEvent> calls = jvm.transcript().calls("startupPerformed");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(argumentOf(calls[0]).is(u"-open early.txt")) << calls[0].line;
}

}  // namespace
