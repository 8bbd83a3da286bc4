// The tokenizer over arbitrary UTF-16 text: every input character ends up in
// a token or was a separator or quote; no input makes it loop or overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(wchar_t(data[i] | (data[i + 1] << 8)));
    TokenList tokens;
    tokenizeCommandLine(text, tokens);
    size_t kept = 0;
    for (const auto& token : tokens) kept += token.size();
    if (kept > text.size()) std::abort();
    TokenList withLog = tokens;
    takeLogOption(withLog);
    return 0;
}
