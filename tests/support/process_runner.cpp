#include "support/process_runner.h"

#include <windows.h>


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

struct Drain {
    HANDLE pipe;
    std::string text;
};

DWORD WINAPI drain(void* param) {
    Drain* d = static_cast<Drain*>(param);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(d->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) d->text.append(buffer, got);
    return 0;
}

// Waits for a reader; a grandchild that inherited the pipe (the emulator's
// desktop process, say) must not keep the test waiting after the child ended.
void finishReader(HANDLE thread) {
    if (WaitForSingleObject(thread, 3000) != WAIT_OBJECT_0) {
        CancelSynchronousIo(thread);
        if (WaitForSingleObject(thread, 2000) != WAIT_OBJECT_0) TerminateThread(thread, 1);
    }
    CloseHandle(thread);
}

}  // namespace

struct RunningProcess::Readers {
    Drain out, err;
    HANDLE outThread = nullptr, errThread = nullptr;
};

RunningProcess::~RunningProcess() {
    if (process_) {
        kill();
        wait(10000);
    }
}

bool RunningProcess::start(const std::wstring& exe, const ProcessOptions& options) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return false;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) return false;
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | (options.hidden ? STARTF_USESHOWWINDOW : 0);
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    std::wstring env = buildEnvironmentBlock(options);
    std::wstring command = options.commandLine;
    command.push_back(L'\0');
    PROCESS_INFORMATION info = {};
    BOOL ok = CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             &env[0], options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                             &startup, &info);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        return false;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
    outRead_ = outRead;
    errRead_ = errRead;
    readers_ = new Readers;
    readers_->out.pipe = outRead;
    readers_->err.pipe = errRead;
    readers_->outThread = CreateThread(nullptr, 0, drain, &readers_->out, 0, nullptr);
    readers_->errThread = CreateThread(nullptr, 0, drain, &readers_->err, 0, nullptr);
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
    finishReader(readers_->outThread);
    finishReader(readers_->errThread);
    result.out = readers_->out.text;
    result.err = readers_->err.text;
    CloseHandle(static_cast<HANDLE>(outRead_));
    CloseHandle(static_cast<HANDLE>(errRead_));
    CloseHandle(static_cast<HANDLE>(process_));
    delete readers_;
    readers_ = nullptr;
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
