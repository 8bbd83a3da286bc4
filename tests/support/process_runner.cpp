#include "support/process_runner.h"

#include <windows.h>

#include <tlhelp32.h>


namespace {

std::wstring buildEnvironmentBlock(const ProcessOptions& options) {
    // Case-insensitive names, as Windows treats them.
    struct Less {
        bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
    };
    std::map<std::wstring, std::wstring, Less> env;
    wchar_t* block = GetEnvironmentStringsW();
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring entry = p;
        size_t eq = entry.find(L'=', 1);
        if (eq == std::wstring::npos) continue;
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& name : options.unsetEnv) env.erase(name);
    for (const auto& kv : options.setEnv) env[kv.first] = kv.second;
    std::wstring out;
    for (const auto& kv : env) {
        out += kv.first + L"=" + kv.second;
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

// Output goes to temporary files rather than pipes: under the emulator a GUI
// program's inherited pipe ends stay open for about a second after it ended,
// and a reader waiting for the end of a pipe would add that to every run.
HANDLE createCaptureFile() {
    wchar_t dir[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(dir, L"cap", 0, name) == 0) return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Removed when the last handle closes, the child's included.
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Everything written to the file so far.
std::string readCaptureFile(HANDLE file) {
    std::string text;
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

// What the ended child left in a pipe. Only what is there: under the
// emulator the pipe may stay open for a while after the child ended.
std::string readPipe(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD available = 0, got = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(pipe, buffer, sizeof buffer < available ? DWORD(sizeof buffer) : available, &got, nullptr) &&
           got > 0) {
        text.append(buffer, got);
    }
    return text;
}

// The limited twin of the test's own token when that is the elevated half
// of a split pair (the emulator gives every process such a token), so that
// the child runs as Windows starts a program for an administrator who did
// not confirm an elevation; null otherwise.
HANDLE limitedToken() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return nullptr;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    TOKEN_LINKED_TOKEN linked = {};
    HANDLE primary = nullptr;
    if (GetTokenInformation(own, TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeFull &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) {
        if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                              &primary)) {
            primary = nullptr;
        }
        CloseHandle(linked.LinkedToken);
    }
    CloseHandle(own);
    return primary;
}

}  // namespace

RunningProcess::~RunningProcess() {
    if (process_) {
        kill();
        wait(10000);
    }
}

bool RunningProcess::start(const std::wstring& exe, const ProcessOptions& options) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE, errWrite = INVALID_HANDLE_VALUE;
    HANDLE nul = INVALID_HANDLE_VALUE;
    auto closeAll = [&] {
        for (HANDLE h : {out, err, errWrite, nul})
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    };
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = (options.handles == StandardHandles::FromConsole ? 0 : STARTF_USESTDHANDLES) |
                      (options.hidden ? STARTF_USESHOWWINDOW : 0);
    startup.wShowWindow = SW_HIDE;
    if (options.handles == StandardHandles::Capture || options.handles == StandardHandles::ErrorPipe) {
        out = createCaptureFile();
        if (options.handles == StandardHandles::Capture) {
            err = createCaptureFile();
        } else if (!CreatePipe(&err, &errWrite, &inherit, 1 << 16)) {
            err = errWrite = INVALID_HANDLE_VALUE;
        }
        if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
            closeAll();
            return false;
        }
        // The test keeps the pipe's reading end to itself.
        if (errWrite != INVALID_HANDLE_VALUE) SetHandleInformation(err, HANDLE_FLAG_INHERIT, 0);
        nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                          nullptr);
        startup.hStdInput = nul;
        startup.hStdOutput = out;
        startup.hStdError = errWrite != INVALID_HANDLE_VALUE ? errWrite : err;
    } else if (options.handles == StandardHandles::NulDevice) {
        nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    }
    std::wstring env = buildEnvironmentBlock(options);
    std::wstring command = options.commandLine;
    command.push_back(L'\0');
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.newConsole ? CREATE_NEW_CONSOLE : 0) |
                  (options.detached ? DETACHED_PROCESS : 0);
    PROCESS_INFORMATION info = {};
    HANDLE limited = limitedToken();
    const wchar_t* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    const BOOL inheritAll = options.inheritHandles ? TRUE : FALSE;
    BOOL ok = limited ? CreateProcessAsUserW(limited, exe.c_str(), &command[0], nullptr, nullptr, inheritAll, flags,
                                             &env[0], directory, &startup, &info)
                      : CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, inheritAll, flags, &env[0], directory,
                                       &startup, &info);
    if (limited) CloseHandle(limited);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    nul = INVALID_HANDLE_VALUE;
    // Only the child holds the pipe's writing end, so the pipe ends with it.
    if (errWrite != INVALID_HANDLE_VALUE) CloseHandle(errWrite);
    errWrite = INVALID_HANDLE_VALUE;
    if (!ok) {
        closeAll();
        return false;
    }
    // Only this child gets them: later children of the test must not keep
    // these files open.
    if (out != INVALID_HANDLE_VALUE) SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
    if (err != INVALID_HANDLE_VALUE) SetHandleInformation(err, HANDLE_FLAG_INHERIT, 0);
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    out_ = out == INVALID_HANDLE_VALUE ? nullptr : out;
    err_ = err == INVALID_HANDLE_VALUE ? nullptr : err;
    errIsPipe_ = options.handles == StandardHandles::ErrorPipe;
    return true;
}

ProcessResult RunningProcess::wait(unsigned long timeoutMs) {
    ProcessResult result;
    if (!process_) return result;
    result.started = true;
    result.processId = processId_;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(process_, 259);
        WaitForSingleObject(process_, 10000);
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    result.exitCode = code;
    if (out_) result.out = readCaptureFile(static_cast<HANDLE>(out_));
    if (err_) result.err = errIsPipe_ ? readPipe(static_cast<HANDLE>(err_)) : readCaptureFile(static_cast<HANDLE>(err_));
    for (void* h : {out_, err_})
        if (h) CloseHandle(static_cast<HANDLE>(h));
    out_ = err_ = nullptr;
    CloseHandle(static_cast<HANDLE>(process_));
    process_ = nullptr;
    return result;
}

void RunningProcess::kill() {
    if (process_) TerminateProcess(static_cast<HANDLE>(process_), 1);
}

ProcessResult runProcess(const std::wstring& exe, const ProcessOptions& options) {
    RunningProcess process;
    if (!process.start(exe, options)) return ProcessResult();
    return process.wait(options.timeoutMs);
}

std::wstring loadedModulePath(unsigned long processId, const std::wstring& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return L"";
    std::wstring path;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more && path.empty(); more = Module32NextW(snapshot, &module)) {
        if (_wcsicmp(module.szModule, name.c_str()) == 0) path = module.szExePath;
    }
    CloseHandle(snapshot);
    return path;
}

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    return out;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}
