// Included-file name lists and the chunked copy, with a source and a target
// whose answers (short reads, failures, odd counts) come from the input.
#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "config/included_files.h"
#include "format/launcher_data_format.h"
#include "fuzz_input.h"

namespace {

// Answers reads from the content bytes, in chunks the script chooses.
class ScriptedSource : public CopySource {
public:
    ScriptedSource(const std::string& content, FuzzInput& script) : content_(content), script_(script) {}
    bool read(uint8_t* target, uint32_t n, uint32_t& got) override {
        const uint8_t how = script_.byte();
        if (how == 0xFF) return false;
        uint32_t take = n;
        if (how & 0x80) take = how & 0x7F;  // a short read, maybe none
        if (take > content_.size() - pos_) take = uint32_t(content_.size() - pos_);
        if (take > n) take = n;
        for (uint32_t i = 0; i < take; ++i) target[i] = uint8_t(content_[pos_ + i]);
        pos_ += take;
        got = take;
        return true;
    }
    uint32_t lastError() const override { return 5; }

private:
    const std::string& content_;
    FuzzInput& script_;
    size_t pos_ = 0;
};

class ScriptedTarget : public CopyTarget {
public:
    explicit ScriptedTarget(FuzzInput& script) : script_(script) {}
    bool write(const uint8_t* data, uint32_t n, uint32_t& written) override {
        const uint8_t how = script_.byte();
        if (how == 0xFE) return false;
        uint32_t take = n;
        if (how & 0x80) take = how & 0x7F;
        if (take > n) take = n;
        out.append(reinterpret_cast<const char*>(data), take);
        written = take;
        return true;
    }
    uint32_t lastError() const override { return 112; }
    std::string out;

private:
    FuzzInput& script_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    const int64_t length = int64_t(int32_t(input.u32()));
    const std::string list = input.text();
    const std::string content = input.text();

    for (const std::string& name : splitList(list)) {
        FUZZ_CHECK(!name.empty() && name.find(';') == std::string::npos);
        std::string directory;
        if (includedNameDirectory(name, directory)) {
            FUZZ_CHECK(name.compare(0, directory.size(), directory) == 0 && name[directory.size()] == '\\');
        } else {
            FUZZ_CHECK(name.find('\\') == std::string::npos);
        }
    }

    ScriptedSource source(content, input);
    ScriptedTarget target(input);
    const bool unscramble = flags & 1;
    const int result = copyData(source, target, length, unscramble);
    FUZZ_CHECK(result == kExtractDone || result == kExtractReadFailed || result == kExtractWriteFailed);
    FUZZ_CHECK(int64_t(target.out.size()) <= (length > 0 ? length : 0));
    if (result == kExtractDone) FUZZ_CHECK(int64_t(target.out.size()) == length);
    for (size_t i = 0; i < target.out.size(); ++i) {
        const uint8_t expected = uint8_t(content[i]) ^ (unscramble ? LauncherData::scrambleKey : 0);
        FUZZ_CHECK(uint8_t(target.out[i]) == expected);
    }
    return 0;
}
