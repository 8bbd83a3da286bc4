#include "support/install_dir.h"
#include "support/test_jvm.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "format/config_keys.h"

namespace {
std::atomic<int> counter{0};

std::wstring testRoot() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"PLUMA_TEST_ROOT", buffer, MAX_PATH);
    std::wstring root;
    if (n > 0 && n < MAX_PATH) {
        root = buffer;
    } else {
        GetTempPathW(MAX_PATH, buffer);
        root = buffer;
    }
    if (!root.empty() && root.back() != L'\\') root += L'\\';
    CreateDirectoryW(root.c_str(), nullptr);
    return root;
}
}  // namespace

std::wstring testBinDir() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, n);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring stubPath() { return testBinDir() + L"launcher.exe"; }
std::wstring consoleStubPath() { return testBinDir() + L"launcherc.exe"; }

std::vector<uint8_t> readBytes(const std::wstring& path) {
    std::vector<uint8_t> data;
    std::string error;
    plmpack::readFile(narrow(path), data, error);
    return data;
}

bool writeBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

void removeTree(const std::wstring& path) {
    std::wstring dir = path;
    if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = dir + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

void removeTree(const std::string& ansiPath) {
    if (ansiPath.empty()) return;
    const int n = MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), int(ansiPath.size()), nullptr, 0);
    std::wstring path(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansiPath.data(), int(ansiPath.size()), &path[0], n);
    removeTree(path);
}

InstallDir::InstallDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    }
    path_ = testRoot() + widen(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++) + L"\\";
    removeTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
    temp_ = path_ + L"tmp\\";
    CreateDirectoryW(temp_.c_str(), nullptr);
    config.set(ConfigKey::app_type, "0");
    config.set(ConfigKey::jvm_search_sequence, "B.\\jre");
    config.addDefaultMessages();
}

InstallDir::~InstallDir() {
    if (GetEnvironmentVariableW(L"PLUMA_KEEP_TEST_DIRS", nullptr, 0) == 0) removeTree(path_);
}

void InstallDir::makeDir(const std::wstring& relative) const { CreateDirectoryW(file(relative).c_str(), nullptr); }

void InstallDir::write(const std::wstring& relative, const std::string& bytes) const {
    ASSERT_TRUE(writeBytes(file(relative), bytes)) << narrow(file(relative));
}

void InstallDir::makeDirs(const std::wstring& relative) const {
    for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
        makeDir(relative.substr(0, slash));
    }
    makeDir(relative);
}

std::wstring InstallDir::makeJavaHome(const std::wstring& relativeDir, const JavaHomeLayout& layout) const {
    const std::wstring bin = relativeDir + (layout.privateJre ? L"\\jre\\bin" : L"\\bin");
    makeDirs(bin);
    const std::wstring standIn = testBinDir() + L"testruntime-java.exe";
    EXPECT_TRUE(CopyFileW(standIn.c_str(), file(bin + L"\\java.exe").c_str(), FALSE)) << narrow(standIn);
    if (layout.javaw) CopyFileW(standIn.c_str(), file(bin + L"\\javaw.exe").c_str(), FALSE);
    std::string sidecar;
    for (const std::string& line : layout.errorLines) sidecar += "stderr=" + line + "\r\n";
    sidecar += "exit=" + std::to_string(layout.exitCode) + "\r\n";
    if (layout.hang) sidecar += "hang=1\r\n";
    write(bin + L"\\testruntime.cfg", sidecar);
    if (!layout.splashLibrary.empty()) {
        const std::wstring splash = testBinDir() + L"splash-" + layout.splashLibrary + L"\\splashscreen.dll";
        EXPECT_TRUE(CopyFileW(splash.c_str(), file(bin + L"\\splashscreen.dll").c_str(), FALSE)) << narrow(splash);
    }
    if (layout.toolsJar) {
        makeDirs(relativeDir + L"\\lib");
        write(relativeDir + L"\\lib\\tools.jar", "");
    }
    if (layout.javac) {
        makeDirs(relativeDir + L"\\bin");
        write(relativeDir + L"\\bin\\javac.exe", "");
    }
    if (!layout.release.empty()) write(relativeDir + L"\\release", layout.release);
    return file(bin + L"\\java.exe");
}

std::wstring InstallDir::makeJavaHome(const std::wstring& relativeDir, const std::string& firstLine, int exitCode) const {
    JavaHomeLayout layout;
    layout.errorLines = {firstLine};
    layout.exitCode = exitCode;
    return makeJavaHome(relativeDir, layout);
}

std::vector<std::string> InstallDir::javaRuns(const std::wstring& relativeBinDir) const {
    std::vector<uint8_t> bytes = readBytes(file(relativeBinDir + L"\\testruntime.runs"));
    std::vector<std::string> runs;
    std::string text(bytes.begin(), bytes.end());
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        runs.push_back(text.substr(start, end - start));
    }
    return runs;
}

bool InstallDir::exists(const std::wstring& relative) const {
    return GetFileAttributesW(file(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void InstallDir::installRuntime() const {
    if (!withRuntime || exists(L"jre\\bin\\java.exe")) return;
    makeJavaHome(L"jre", "openjdk version \"17.0.15\" 2025-04-15");
    TestJvmHome jvm{file(L"jre\\")};
    EXPECT_TRUE(jvm.install()) << "test JVM not installed";
}

Transcript InstallDir::transcript() const {
    return Transcript::read(file(L"jre\\bin\\server\\testjvm-transcript.txt"));
}

std::wstring defaultMessageText(int id) {
    plmpack::LauncherConfig config;
    config.addDefaultMessages();
    const std::u16string* text = config.message(id);
    return text ? std::wstring(text->begin(), text->end()) : L"";
}

bool InstallDir::waitForTranscript(const std::string& event, unsigned long timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (transcript().indexOf(event) < 0) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(50);
    }
    return true;
}

bool InstallDir::pack() {
    installRuntime();
    std::vector<uint8_t> exe;
    std::string error;
    bool ok = plmpack::buildExecutable(readBytes(stub), config, exe, error) &&
              plmpack::writeFile(narrow(exePath()), exe, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

bool InstallDir::packRaw(const std::vector<uint8_t>& tail) {
    installRuntime();
    std::vector<uint8_t> exe;
    std::string error;
    bool ok = plmpack::appendAfterImage(readBytes(stub), tail, exe, error) &&
              plmpack::writeFile(narrow(exePath()), exe, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

ProcessOptions InstallDir::options(const std::wstring& arguments) const {
    ProcessOptions options;
    options.commandLine = L"\"" + exePath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    std::wstring temp = temp_.substr(0, temp_.size() - 1);
    options.setEnv[L"TMP"] = temp;
    options.setEnv[L"TEMP"] = temp;
    options.unsetEnv = {L"TARNWHEEL_LOG", L"PLUMA_LOG", L"PLUMA_JAVA_HOME", L"TARNWHEEL_JAVA_HOME",
                        L"JAVA_HOME", L"JDK_HOME"};
    return options;
}

ProcessResult InstallDir::run(const std::wstring& arguments, ProcessOptions extra) const {
    return runProcess(exePath(), merged(arguments, extra));
}

ProcessResult InstallDir::runHeld(const std::wstring& arguments, ProcessOptions extra,
                                  const std::function<void(RunningProcess&)>& inspect) const {
    static std::atomic<int> counter{0};
    const std::wstring name = L"pluma-test-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_TRUE(TestJvmHome{file(L"jre\\")}.writeScenario("main = wait-event " + narrow(name) + " 60000\n"));
    // The transcript of an earlier run would show its call at once, before
    // this run got anywhere.
    DeleteFileW(file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
    RunningProcess process;
    ProcessResult result;
    if (release && process.start(exePath(), merged(arguments, extra))) {
        if (waitForTranscript("call", 30000)) {
            inspect(process);
        } else {
            ADD_FAILURE() << "main was not called";
        }
        SetEvent(release);
        result = process.wait(60000);
    }
    if (release) CloseHandle(release);
    DeleteFileW(file(L"jre\\bin\\server\\testjvm.scenario").c_str());
    DeleteFileW(file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
    return result;
}

ProcessOptions InstallDir::merged(const std::wstring& arguments, const ProcessOptions& extra) const {
    ProcessOptions options = this->options(arguments);
    if (!extra.commandLine.empty()) options.commandLine = extra.commandLine;
    for (const auto& kv : extra.setEnv) options.setEnv[kv.first] = kv.second;
    for (const auto& name : extra.unsetEnv) options.unsetEnv.push_back(name);
    options.workingDirectory = extra.workingDirectory;
    options.timeoutMs = extra.timeoutMs;
    options.hidden = extra.hidden;
    options.handles = extra.handles;
    options.newConsole = extra.newConsole;
    options.detached = extra.detached;
    return options;
}

std::vector<std::wstring> directoryEntries(const std::wstring& dir, const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((dir + pattern).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

std::vector<std::wstring> InstallDir::tempEntries() const { return directoryEntries(temp_); }

std::vector<std::wstring> InstallDir::logFiles() const {
    std::vector<std::wstring> logs;
    for (const std::wstring& name : tempEntries()) {
        if (name.rfind(L"twl_nlog_", 0) == 0) logs.push_back(name);
    }
    return logs;
}

std::string InstallDir::logText(int number) const {
    std::vector<uint8_t> bytes = readBytes(temp_ + L"twl_nlog_" + std::to_wstring(number) + L".log");
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> InstallDir::logLines(int number) const { return splitLogLines(logText(number)); }

std::vector<std::string> splitLogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find("\r\n", start);
        std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "[s:ms] " prefix
        if (line.size() > 2 && line[0] == '[') {
            size_t close = line.find("] ");
            if (close != std::string::npos && line.find_first_not_of("0123456789:-", 1) == close) {
                line = line.substr(close + 2);
            }
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines) {
        if (l == line) return true;
    }
    return false;
}
