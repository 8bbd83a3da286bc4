// Starting a launcher (or any program) as a real process with a chosen
// command line and environment, and collecting what it did.
#pragma once
#include <map>
#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
    unsigned long processId = 0;
};

// What the child gets as its standard handles.
enum class StandardHandles {
    Capture,      // files that the result reads back (the default)
    None,         // none at all, as from Explorer or a scheduled task
    ErrorPipe,    // standard error is a pipe (standard output still a file)
    NulDevice,    // all three are the NUL device
    FromConsole,  // none given: a console program uses its console's
};

struct ProcessOptions {
    std::wstring commandLine;                       // complete, program token included
    std::map<std::wstring, std::wstring> setEnv;    // added or replaced
    std::vector<std::wstring> unsetEnv;             // removed
    std::wstring workingDirectory;                  // empty: the test's own
    unsigned long timeoutMs = 60000;
    bool hidden = false;                            // start with SW_HIDE
    StandardHandles handles = StandardHandles::Capture;
    bool newConsole = false;                        // a console of its own
    bool detached = false;                          // no console at all
    bool inheritHandles = true;                     // false: nothing inherited, as Explorer starts a program
};

ProcessResult runProcess(const std::wstring& exe, const ProcessOptions& options);

// A process left running (for tests that start a second instance meanwhile).
class RunningProcess {
public:
    RunningProcess() = default;
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    ~RunningProcess();
    bool start(const std::wstring& exe, const ProcessOptions& options);
    // Waits for the end and collects the output.
    ProcessResult wait(unsigned long timeoutMs);
    unsigned long processId() const { return processId_; }
    void kill();

private:
    void* process_ = nullptr;
    void* out_ = nullptr;  // capture files of standard output and error
    void* err_ = nullptr;
    bool errIsPipe_ = false;
    unsigned long processId_ = 0;
};

// The full path of a module loaded in a process, by file name (any case);
// empty when it is not loaded.
std::wstring loadedModulePath(unsigned long processId, const std::wstring& name);

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);  // UTF-8
