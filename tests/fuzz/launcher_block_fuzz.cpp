// Feeds arbitrary bytes to the data block reader: it must fail cleanly,
// never read out of bounds or allocate more than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/launcher_data.h"

namespace {

class BytesSource : public ByteSource {
public:
    BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t read(void* target, uint32_t n) override {
        size_t take = n < size_ - pos_ ? n : size_ - pos_;
        if (take) std::memcpy(target, data_ + pos_, take);
        pos_ += take;
        return uint32_t(take);
    }
    uint64_t remaining() const override { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class Locale : public LocaleChooser {
public:
    std::string chooseLocale() override { return "de_AT"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BytesSource source(data, size);
    Locale locale;
    IdTable<std::string> config;
    IdTable<std::wstring> messages;
    BlockError error;
    parseLauncherBlock(source, locale, config, messages, error);
    return 0;
}
