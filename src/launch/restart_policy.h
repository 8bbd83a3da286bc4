// When the launcher starts its application again: the exit codes named in
// the configuration, a crash when so configured, and at most a number of
// restarts within a minute. No system calls: times and codes are passed in.
#pragma once
#include <cstdint>
#include <string>

#include "format/product.h"

constexpr int kDefaultMaxRestarts = 3;
constexpr uint64_t kRestartWindowMs = 60 * 1000;
// Exit codes from here on are a process that ended abnormally (an NTSTATUS
// of error severity: access violation, stack overflow, ...).
constexpr uint32_t kFirstCrashExitCode = 0xC0000000u;
// A launcher ends with this code after the JVM's fatal error when crashes are
// restarted, so that the launcher that waits for it sees a crash (the JVM's
// own code there is 1, which System.exit(1) gives too). Customer bit and
// error severity: no system status has this value.
constexpr uint32_t kJvmFatalErrorExitCode = 0xE0000001u;

// What a restarting launcher hands the launcher it starts: the restart count
// bound to the restarting launcher's process id and start time
// ("2:1234:133502611200000000"), so that a count inherited from any other
// process is not taken for one.
struct RestartBinding {
    int count = 0;
    uint32_t parentId = 0;
    uint64_t parentStartTime = 0;  // FILETIME, 100 ns since 1601
};
constexpr int kMaxRestartCount = 999999999;
std::wstring restartBindingText(const RestartBinding& binding);
// False for anything but such a text with a count from 1 to kMaxRestartCount.
bool parseRestartBinding(const std::wstring& text, RestartBinding& binding);

// Whether the list names the code (with null: names any valid code); pieces
// that are no decimal 32-bit number are skipped.
bool exitCodeListed(const std::string& list, const uint32_t* code);

struct RestartPolicy {
    std::string exitCodes;  // decimal codes separated by commas or blanks
    bool onCrash = false;
    int maxRestarts = kDefaultMaxRestarts;
    bool configured() const { return exitCodeListed(exitCodes, nullptr) || onCrash; }
};

bool restartWanted(const RestartPolicy& policy, uint32_t exitCode);

// The restarts of the last minute.
class RestartWindow {
public:
    // Records a restart at nowMs (times never go back) and returns true
    // unless maxRestarts restarts already lie within the last minute.
    bool allow(uint64_t nowMs, int maxRestarts);

private:
    uint64_t times_[kMaxRestartsLimit] = {};
    int count_ = 0;
};
