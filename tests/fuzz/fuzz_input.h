// Splits a fuzzer's bytes into the pieces a target needs: numbers first,
// then texts separated by a marker byte, so seeds stay readable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/host_log.h"

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {
        // Log lines are kept in memory by the host log; one run must not
        // carry the lines of the last.
        hostLogLines().clear();
    }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }

    // The next text up to the separator byte (or the end of the input).
    std::string text(char separator = '\n') {
        std::string out;
        while (pos_ < size_ && data_[pos_] != uint8_t(separator)) out.push_back(char(data_[pos_++]));
        if (pos_ < size_) ++pos_;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
        pos_ = size_;
        return out;
    }
    bool empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

inline std::wstring widenForFuzz(const std::string& bytes) {
    std::wstring out;
    for (unsigned char c : bytes) out.push_back(wchar_t(c));
    return out;
}

// A broken invariant is a finding: abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) std::abort(); \
    } while (0)
