// The invocation interface: JNI_CreateJavaVM and the other exports of
// jvm.dll, the JavaVM functions, threads and the scenario and transcript
// set-up at creation.
#include <cstdio>

#include <windows.h>

#include <psapi.h>

#include "common/owned_handle.h"
#include "text.h"
#include "vm.h"

namespace testjvm {
namespace {

constexpr char kScenarioOption[] = "-Dtestjvm.scenario=";
constexpr char kSettingOption[] = "-Dtestjvm.";
constexpr wchar_t kScenarioFile[] = L"testjvm.scenario";
constexpr wchar_t kDefaultTranscript[] = L"testjvm-transcript.txt";

// Versions JNI_CreateJavaVM accepts (GetEnv also takes 1.1), as jni.h of the JDK names them.
const jint supportedVersions[] = {JNI_VERSION_1_2, JNI_VERSION_1_4, JNI_VERSION_1_6, JNI_VERSION_1_8,
                                  JNI_VERSION_9, JNI_VERSION_10};

bool isSupportedVersion(jint version) {
    for (jint v : supportedVersions)
        if (v == version) return true;
    return false;
}

HANDLE changeEvent() {  // set when a simulated thread ends or a thread detaches
    static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

std::wstring ansiToWide(const char* text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return L"";
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    out.resize(size_t(n - 1));
    return out;
}

std::string wideToUtf8(const std::wstring& text) { return toUtf8(std::u16string(text.begin(), text.end())); }

std::wstring folderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

bool isAbsolute(const std::wstring& path) {
    return (path.size() > 1 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring dllFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&dllFolder), &self);
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(self, &path[0], DWORD(path.size()));
    path.resize(n);
    return folderOf(path);
}

bool readFile(const std::wstring& path, std::string& bytes) {
    OwnedHandle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    char buffer[4096];
    DWORD got = 0;
    bytes.clear();
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return true;
}

// The scenario file and the settings given as options; stops on any error,
// since a test that meant something else must not pass by accident.
void loadScenario(const std::vector<std::string>& options) {
    Scenario& scenario = vm().scenario;
    std::wstring dll = dllFolder();
    std::wstring file;
    for (const std::string& option : options)
        if (option.rfind(kScenarioOption, 0) == 0) file = ansiToWide(option.c_str() + sizeof kScenarioOption - 1);
    if (file.empty()) {
        if (GetFileAttributesW((dll + kScenarioFile).c_str()) != INVALID_FILE_ATTRIBUTES) file = dll + kScenarioFile;
    } else if (!isAbsolute(file)) {
        file = dll + file;
    }
    scenario.transcript = kDefaultTranscript;
    scenario.transcriptBase = dll;
    std::string error;
    if (!file.empty()) {
        std::string text;
        if (!readFile(file, text)) stop("cannot read the scenario " + wideToUtf8(file));
        scenario.file = file;
        if (!applyScenarioText(scenario, text, folderOf(file), error))
            stop("scenario " + wideToUtf8(file) + ", " + error);
    }
    for (const std::string& option : options) {
        if (option.rfind(kSettingOption, 0) != 0 || option.rfind(kScenarioOption, 0) == 0) continue;
        std::string setting = option.substr(sizeof kSettingOption - 1);
        size_t eq = setting.find('=');
        std::string value = eq == std::string::npos ? "" : wideToUtf8(ansiToWide(setting.c_str() + eq + 1));
        if (!applySetting(scenario, setting.substr(0, eq), value, dll, error)) stop("option " + option + ": " + error);
    }
}

void openTranscript() {
    const Scenario& scenario = vm().scenario;
    std::wstring path = scenario.transcript;
    size_t pid = path.find(L"{pid}");
    if (pid != std::wstring::npos) path.replace(pid, 5, std::to_wstring(GetCurrentProcessId()));
    if (!isAbsolute(path)) path = scenario.transcriptBase + path;
    vm().transcript = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (vm().transcript == INVALID_HANDLE_VALUE)
        stop("cannot open the transcript " + wideToUtf8(path) + " (error " + std::to_string(GetLastError()) + ")");
}

std::string hexVersion(jint version) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(version));
    return text;
}

void checkVm(JavaVM* javaVm, const char* function) {
    if (javaVm != &vm().javaVm) stop(std::string(function) + ": not the JavaVM of this library");
}

struct JavaThread {
    std::string tag;
    DWORD milliseconds;
};

DWORD WINAPI javaThreadMain(void* parameter) {
    JavaThread* thread = static_cast<JavaThread*>(parameter);
    Sleep(thread->milliseconds);
    {
        Locked locked;
        Line(thread->tag, "thread-end").write();
        --vm().runningJavaThreads;
    }
    delete thread;
    SetEvent(changeEvent());
    return 0;
}

// DestroyJavaVM's condition: no simulated thread and no other non-daemon attached thread left.
bool onlyDaemonsLeft(const ThreadState* self) {
    if (vm().runningJavaThreads > 0) return false;
    for (const auto& entry : vm().threads)
        if (entry.second != self && !entry.second->daemon) return false;
    return true;
}

jint attach(JavaVM* javaVm, void** penv, void* args, bool daemon, const char* function) {
    checkVm(javaVm, function);
    Locked locked;
    if (!penv) stop(std::string(function) + ": null environment pointer");
    *penv = nullptr;
    ThreadState* t = currentThread();
    if (vm().state != VmState::Created) {
        Line(t, function).number(JNI_ERR).write();
        return JNI_ERR;
    }
    std::string name;
    if (args) {
        auto* attachArgs = static_cast<JavaVMAttachArgs*>(args);
        if (!isSupportedVersion(attachArgs->version)) {
            Line(t, function).number(JNI_EVERSION).write();
            return JNI_EVERSION;
        }
        if (attachArgs->name) name = toUtf8(fromModifiedUtf8(attachArgs->name));
    }
    bool existing = t != nullptr;
    if (!t) t = attachThread("attached-" + std::to_string(++vm().attachedCount), daemon);
    *penv = &t->env;
    Line line(t, function);
    line.word(existing ? "existing" : "new").number(JNI_OK);
    if (args) line.text(name);
    line.write();
    return JNI_OK;
}

// The console event as the JVM sees it: Ctrl+C is SIGINT, closing the
// window, logging off and shutting down are SIGTERM; both end the program
// with 128 plus the signal number after the hooks ran. Ctrl+Break only
// prints a thread dump.
BOOL WINAPI consoleControl(DWORD event) {
    Line("console", "console-control").number(event).write();
    if (event == CTRL_BREAK_EVENT) return TRUE;
    exitThroughVm(nullptr, event == CTRL_C_EVENT ? 130 : 143);
}

}  // namespace

void printLine(const std::string& line) {
    std::string bytes = line + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void runShutdownHooks(const ThreadState* thread) {
    static LONG ran = 0;
    if (vm().scenario.shutdownHook.empty() || InterlockedExchange(&ran, 1) != 0) return;
    printLine(vm().scenario.shutdownHook);
    Line(thread, "shutdown-hook").text(vm().scenario.shutdownHook).write();
}

void exitThroughVm(const ThreadState* thread, int code) {
    runShutdownHooks(thread);
    writeArchiveAtEnd(thread);
    if (vm().exitHook) {
        Line(thread, "exit-hook").number(code).write();
        vm().exitHook(jint(code));
    }
    ExitProcess(UINT(code));
}

void fatalErrorThroughVm(const ThreadState* thread) {
    Line(thread, "fatal-error").write();
    if (vm().abortHook) {
        Line(thread, "abort-hook").write();
        vm().abortHook();
    }
    ExitProcess(1);
}

void installConsoleHandler() {
    if (vm().scenario.shutdownHook.empty()) return;
    BOOL ok = SetConsoleCtrlHandler(consoleControl, TRUE);
    Line("main", "console-handler").boolean(ok != FALSE).write();
}

namespace {

jint JNICALL destroyJavaVM(JavaVM* javaVm) {
    checkVm(javaVm, "DestroyJavaVM");
    ThreadState* self = nullptr;
    {
        Locked locked;
        self = currentThread();
        if (vm().state != VmState::Created) {
            Line(self, "DestroyJavaVM").number(JNI_ERR).write();
            return JNI_ERR;
        }
        // An unattached caller is attached first, as JNI defines it.
        if (!self) self = attachThread("attached-" + std::to_string(++vm().attachedCount), false);
        Line(self, "DestroyJavaVM").write();
    }
    for (;;) {
        {
            Locked locked;
            if (onlyDaemonsLeft(self)) {
                runShutdownHooks(self);
                writeArchiveAtEnd(self);
                vm().state = VmState::Destroyed;
                vm().destroyingThread = GetCurrentThreadId();
                Line(self, "DestroyJavaVM-return").number(JNI_OK).write();
                return JNI_OK;
            }
        }
        WaitForSingleObject(changeEvent(), INFINITE);
    }
}

jint JNICALL attachCurrentThread(JavaVM* javaVm, void** penv, void* args) {
    return attach(javaVm, penv, args, false, "AttachCurrentThread");
}

jint JNICALL attachCurrentThreadAsDaemon(JavaVM* javaVm, void** penv, void* args) {
    return attach(javaVm, penv, args, true, "AttachCurrentThreadAsDaemon");
}

jint JNICALL detachCurrentThread(JavaVM* javaVm) {
    checkVm(javaVm, "DetachCurrentThread");
    Locked locked;
    ThreadState* t = currentThread();
    if (vm().state != VmState::Created) return JNI_EDETACHED;
    if (!t) return JNI_OK;
    Line(t, "DetachCurrentThread").write();
    t->attached = false;
    t->pending = nullptr;
    vm().threads.erase(t->threadId);
    SetEvent(changeEvent());
    return JNI_OK;
}

jint JNICALL getEnv(JavaVM* javaVm, void** penv, jint version) {
    checkVm(javaVm, "GetEnv");
    Locked locked;
    if (!penv) stop("GetEnv: null environment pointer");
    *penv = nullptr;
    ThreadState* t = currentThread();
    jint result = JNI_OK;
    if (vm().state != VmState::Created || !t)
        result = JNI_EDETACHED;
    else if (!isSupportedVersion(version) && version != JNI_VERSION_1_1)
        result = JNI_EVERSION;
    else
        *penv = &t->env;
    Line(t, "GetEnv").word(hexVersion(version)).number(result).write();
    return result;
}

JNIInvokeInterface_ buildInvokeTable() {
    JNIInvokeInterface_ table = {};
    table.DestroyJavaVM = &destroyJavaVM;
    table.AttachCurrentThread = &attachCurrentThread;
    table.DetachCurrentThread = &detachCurrentThread;
    table.GetEnv = &getEnv;
    table.AttachCurrentThreadAsDaemon = &attachCurrentThreadAsDaemon;
    return table;
}

}  // namespace

const JNIInvokeInterface_* invokeTable() {
    static const JNIInvokeInterface_ table = buildInvokeTable();
    return &table;
}

ThreadState* currentThread() {
    Locked locked;
    auto it = vm().threads.find(GetCurrentThreadId());
    return it == vm().threads.end() ? nullptr : it->second;
}

ThreadState* attachThread(const std::string& tag, bool daemon) {
    Locked locked;
    auto* t = new ThreadState;
    t->env.functions = functionTable();
    t->threadId = GetCurrentThreadId();
    t->tag = tag;
    t->daemon = daemon;
    vm().threads[t->threadId] = t;
    vm().envs[&t->env] = t;
    return t;
}

void startJavaThread(ThreadState& from, long long milliseconds) {
    Locked locked;
    auto* thread = new JavaThread{"java-" + std::to_string(++vm().javaThreadCount), DWORD(milliseconds)};
    Line(&from, "thread-start").word(thread->tag).number(milliseconds).write();
    // The thread is counted through runningJavaThreads; its handle is not needed.
    OwnedHandle handle{CreateThread(nullptr, 0, &javaThreadMain, thread, 0, nullptr)};
    if (!handle.valid()) stop("cannot start a simulated thread");
    ++vm().runningJavaThreads;
}

jint create(JavaVM** pvm, void** penv, void* args) {
    // Taken before this library does any work, so that it is the launcher's
    // footprint up to the call (the library's own image included).
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    const bool haveMemory = K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory) != FALSE;
    Locked locked;
    if (!pvm || !penv || !args) stop("JNI_CreateJavaVM: null argument");
    *pvm = nullptr;
    *penv = nullptr;
    Vm& v = vm();
    if (v.state != VmState::None) {
        // One JVM per process, and none again after a failed or destroyed one.
        jint result = v.state == VmState::Created ? JNI_EEXIST : JNI_ERR;
        Line("main", "JNI_CreateJavaVM-again").number(result).write();
        return result;
    }
    const auto* initArgs = static_cast<const JavaVMInitArgs*>(args);
    if (initArgs->nOptions < 0 || (initArgs->nOptions > 0 && !initArgs->options))
        stop("JNI_CreateJavaVM: bad option list");
    std::vector<std::string> options;
    for (jint i = 0; i < initArgs->nOptions; ++i) {
        if (!initArgs->options[i].optionString) stop("JNI_CreateJavaVM: option " + std::to_string(i) + " is null");
        options.push_back(initArgs->options[i].optionString);
        const std::string exact = "-Dpluma.exactProperties=";
        if (options.back().compare(0, exact.size(), exact) == 0) v.exactProperties = options.back().substr(exact.size());
        if (options.back() == "exit" && initArgs->options[i].extraInfo) {
            v.exitHook = reinterpret_cast<void(JNICALL*)(jint)>(initArgs->options[i].extraInfo);
        }
        if (options.back() == "abort" && initArgs->options[i].extraInfo) {
            v.abortHook = reinterpret_cast<void(JNICALL*)()>(initArgs->options[i].extraInfo);
        }
    }
    loadScenario(options);
    openTranscript();

    Line("main", "JNI_CreateJavaVM")
        .word(hexVersion(initArgs->version))
        .boolean(initArgs->ignoreUnrecognized != JNI_FALSE)
        .number(initArgs->nOptions)
        .write();
    for (jint i = 0; i < initArgs->nOptions; ++i) {
        std::wstring text = ansiToWide(options[size_t(i)].c_str());
        Line line("main", "option");
        line.text(std::u16string(text.begin(), text.end()));
        if (initArgs->options[i].extraInfo) line.word("extraInfo");
        line.write();
    }
    Line line("main", "scenario");
    if (v.scenario.file.empty()) line.word("none"); else line.text(wideToUtf8(v.scenario.file));
    line.write();
    if (v.scenario.recordMemory) {
        if (!haveMemory) stop("GetProcessMemoryInfo failed (error " + std::to_string(GetLastError()) + ")");
        Line("main", "memory")
            .number((long long)memory.PeakWorkingSetSize)
            .number((long long)memory.PeakPagefileUsage)
            .write();
    }
    if (v.scenario.exitAtCreate >= 0) {
        // Ends the measured interval right at creation (start-up benchmarks).
        Line("main", "exit").number(v.scenario.exitAtCreate).write();
        ExitProcess(UINT(v.scenario.exitAtCreate));
    }

    applyArchiveOptions(options);
    jint result = isSupportedVersion(initArgs->version) ? v.scenario.createResult : JNI_EVERSION;
    if (result != JNI_OK) {
        v.state = VmState::Failed;
        Line("main", "JNI_CreateJavaVM-return").number(result).write();
        return result;
    }
    defineClasses();
    v.startupEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    v.javaVm.functions = invokeTable();
    ThreadState* mainThread = attachThread("main", false);
    v.state = VmState::Created;
    *pvm = &v.javaVm;
    *penv = &mainThread->env;
    installConsoleHandler();
    Line(mainThread, "JNI_CreateJavaVM-return").number(JNI_OK).write();
    return JNI_OK;
}

}  // namespace testjvm

// --- the exports of jvm.dll

extern "C" {

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** pvm, void** penv, void* args) {
    return testjvm::create(pvm, penv, args);
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** buffer, jsize length, jsize* count) {
    testjvm::Locked locked;
    bool exists = testjvm::vm().state == testjvm::VmState::Created;
    if (exists && buffer && length > 0) buffer[0] = &testjvm::vm().javaVm;
    if (count) *count = exists ? 1 : 0;
    return JNI_OK;
}

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    jint version = args ? static_cast<JavaVMInitArgs*>(args)->version : 0;
    if (version == JNI_VERSION_1_1) testjvm::stop("JNI_GetDefaultJavaVMInitArgs for JNI 1.1 is not simulated");
    return testjvm::isSupportedVersion(version) ? JNI_OK : JNI_ERR;
}

// Test hook, not part of a JVM: the code registered for a native method, or null.
JNIEXPORT void* testjvm_registeredNative(const char* className, const char* name, const char* signature) {
    testjvm::Locked locked;
    testjvm::Class* cls = testjvm::findClass(className);
    if (!cls) return nullptr;
    for (testjvm::Method* m : cls->methods)
        if (m->isNative && m->name == name && m->signature == signature) return m->nativeCode;
    return nullptr;
}

}  // extern "C"
