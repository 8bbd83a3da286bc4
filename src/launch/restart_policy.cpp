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

std::wstring restartBindingText(const RestartBinding& binding) {
    std::wstring text;
    for (const uint64_t part : {uint64_t(binding.count), uint64_t(binding.parentId), binding.parentStartTime}) {
        if (!text.empty()) text += L':';
        for (char digit : std::to_string(part)) text += wchar_t(digit);
    }
    return text;
}

namespace {

// One decimal number up to the next ":" or the end, at most max.
bool decimalPart(const std::wstring& text, size_t& at, uint64_t max, uint64_t& value) {
    const size_t start = at;
    value = 0;
    for (; at < text.size() && text[at] != L':'; ++at) {
        if (text[at] < L'0' || text[at] > L'9' || at - start >= 20) return false;
        const uint64_t digit = uint64_t(text[at] - L'0');
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return at > start;
}

}  // namespace

bool parseRestartBinding(const std::wstring& text, RestartBinding& binding) {
    size_t at = 0;
    uint64_t count = 0, parent = 0, started = 0;
    if (!decimalPart(text, at, uint64_t(kMaxRestartCount), count) || count == 0 || at >= text.size()) return false;
    ++at;
    if (!decimalPart(text, at, 0xFFFFFFFFu, parent) || at >= text.size()) return false;
    ++at;
    if (!decimalPart(text, at, UINT64_MAX, started) || at != text.size()) return false;
    binding.count = int(count);
    binding.parentId = uint32_t(parent);
    binding.parentStartTime = started;
    return true;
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
