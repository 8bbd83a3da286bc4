#include "launch/restart_policy.h"

bool exitCodeListed(const std::string& list, const uint32_t* code) {
    size_t i = 0;
    while (i < list.size()) {
        size_t end = list.find_first_of(", ", i);
        if (end == std::string::npos) end = list.size();
        uint64_t value = 0;
        bool number = end > i;
        for (size_t j = i; j < end && number; ++j) {
            const char c = list[j];
            number = c >= '0' && c <= '9' && (value = value * 10 + uint64_t(c - '0')) <= 0xFFFFFFFFu;
        }
        if (number && (code == nullptr || value == *code)) return true;
        i = end + 1;
    }
    return false;
}

bool restartWanted(const RestartPolicy& policy, uint32_t exitCode) {
    return (policy.onCrash && exitCode >= kFirstCrashExitCode) || exitCodeListed(policy.exitCodes, &exitCode);
}

bool RestartWindow::allow(uint64_t nowMs, int maxRestarts) {
    const int limit = maxRestarts < kMaxRestartsLimit ? maxRestarts : kMaxRestartsLimit;
    if (limit <= 0) return false;
    // The limit-th latest restart decides: within the minute, so are all after it.
    if (count_ >= limit && nowMs - times_[(count_ - limit) % kMaxRestartsLimit] < kRestartWindowMs) return false;
    times_[count_ % kMaxRestartsLimit] = nowMs;
    ++count_;
    return true;
}
