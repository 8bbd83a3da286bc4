// The expansion engine with values and an environment taken from the input:
// whatever the values hold, a text that fitted its capacity still fits it.
#include <cstddef>
#include <cstdint>

#include "files/variable_expansion.h"
#include "fuzz_input.h"

namespace {

// Up to the largest capacity a caller uses, plus a little room past it.
constexpr size_t kLargestCapacity = kOptionLineChars + 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t capacity = input.u32() % (kLargestCapacity + 1);
    const size_t limit = capacity > 0 ? capacity - 1 : 0;
    const char separator = '\x01';

    ExpansionValuesA narrow;
    narrow.launcherDir = input.text(separator);
    narrow.launcherTempDir = input.text(separator);
    narrow.jvmHome = input.text(separator);
    narrow.tempRoot = input.text(separator);
    std::string text = input.text(separator);
    while (!input.empty()) narrow.environment.push_back(input.text(separator));
    // Callers hand over texts that fit their buffers.
    if (text.size() > limit) text.resize(limit);

    ExpansionValuesW wide;
    wide.launcherDir = widenForFuzz(narrow.launcherDir);
    wide.launcherTempDir = narrow.launcherTempDir;
    wide.jvmHome = narrow.jvmHome;
    wide.tempRoot = widenForFuzz(narrow.tempRoot);
    for (const std::string& entry : narrow.environment) wide.environment.push_back(widenForFuzz(entry));

    std::wstring wideText = widenForFuzz(text);
    const bool mayHold = mayHoldVariableReference(text);
    FUZZ_CHECK(mayHold == mayHoldVariableReference(wideText));

    const std::string before = text;
    expandWithValuesA(text, narrow, capacity);
    FUZZ_CHECK(text.size() <= limit);
    if (!mayHold) FUZZ_CHECK(text == before);

    expandWithValuesW(wideText, wide, capacity);
    FUZZ_CHECK(wideText.size() <= limit);
    // Byte-wise widening makes both forms do the same replacements.
    FUZZ_CHECK(wideText == widenForFuzz(text));
    return 0;
}
