// Options-file text: reading a file in line pieces, trimming, and what a
// line does, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_input.h"
#include "launch/vm_option_lines.h"

namespace {

void checkTrimmed(const std::string& line) {
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(line[0] != '#' && line[0] != ' ' && line.back() != ' ');
}

void checkLine(const std::string& line, VmOptionSet& options) {
    const std::wstring wide = widenForFuzz(line);
    const ClassifiedVmOptionLine classified = classifyVmOptionLine(wide);
    FUZZ_CHECK(classified.rest.size() <= wide.size());
    FUZZ_CHECK(wide.compare(wide.size() - classified.rest.size(), classified.rest.size(), classified.rest) == 0);
    if (classified.kind == VmOptionLineKind::Option) FUZZ_CHECK(classified.rest == wide);
    const std::string rest = line.substr(line.size() - classified.rest.size());
    storeVmOptionLine(classified.kind, rest, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::string whole = input.rest();

    std::string single = whole;
    if (trimVmOptionLine(single)) {
        checkTrimmed(single);
        // Line ends go before blanks, so only a text without them trims to a fixed point.
        if (whole.find_first_of("\r\n") == std::string::npos) {
            std::string again = single;
            FUZZ_CHECK(trimVmOptionLine(again) && again == single);
        }
    }

    // The same bytes as a file in text mode, cut into line pieces.
    VmOptionSet options;
    size_t lines = 0;
    if (size > 0) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
        FUZZ_CHECK(file != nullptr);
        forEachVmOptionLine(file, [&](const std::string& line) {
            checkTrimmed(line);
            FUZZ_CHECK(line.size() < kOptionLineBytes);
            FUZZ_CHECK(line.find('\0') == std::string::npos);
            checkLine(line, options);
            ++lines;
        });
        fclose(file);
    }
    FUZZ_CHECK(options.vmOptions.size() <= lines);
    forEachVmOptionLine(nullptr, [](const std::string&) { std::abort(); });
    return 0;
}
