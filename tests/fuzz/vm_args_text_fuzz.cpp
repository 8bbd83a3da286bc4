// Class-path entries of the configuration and the path-list helpers over
// arbitrary text.
#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "fuzz_input.h"
#include "launch/vm_args_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string prefix = input.text();
    const std::string list = input.rest();

    const std::vector<std::string> pieces = splitList(list);
    std::string joined;
    for (const std::string& piece : pieces) {
        FUZZ_CHECK(!piece.empty() && piece.find(';') == std::string::npos);
        joined += piece;
    }
    std::string withoutSeparators;
    for (char c : list) {
        if (c != ';') withoutSeparators.push_back(c);
    }
    FUZZ_CHECK(joined == withoutSeparators);

    for (const std::string& piece : pieces) {
        const ClassPathEntry entry = parseClassPathEntry(piece);
        FUZZ_CHECK(entry.type == piece[0]);
        FUZZ_CHECK(entry.required == (piece.size() > 1 && piece[1] == '1'));
        FUZZ_CHECK(entry.value == (piece.size() > 2 ? piece.substr(2) : std::string()));
        const std::string unquoted = unquoteClassPathValue(entry.value);
        FUZZ_CHECK(unquoted.size() == entry.value.size() || unquoted.size() + 2 == entry.value.size());
        std::string withSeparator = unquoted;
        appendSeparatorUnlessPresent(withSeparator);
        FUZZ_CHECK(!withSeparator.empty() && withSeparator.back() == ';');
        removeOneTrailingSeparator(withSeparator);
        FUZZ_CHECK(withSeparator.size() + 1 >= unquoted.size());
    }
    FUZZ_CHECK(parseClassPathEntry(std::string()).type == 0);

    const bool matches = versionMatchesPrefix(list, prefix);
    FUZZ_CHECK(matches == (list.size() >= prefix.size() && list.compare(0, prefix.size(), prefix) == 0));
    FUZZ_CHECK(versionMatchesPrefix(list, std::string()));

    TokenList tokens;
    for (const std::string& piece : pieces) tokens.push_back(widenForFuzz(piece));
    const std::wstring widePrefix = widenForFuzz(prefix);
    const std::wstring* last = lastTokenWithPrefix(tokens, widePrefix);
    if (last != nullptr) FUZZ_CHECK(last->compare(0, widePrefix.size(), widePrefix) == 0);

    std::vector<VmOptionEntry> entries(pieces.size() / 2 + 1);
    const size_t filled = fillVmOptionEntries(pieces, entries.data(), entries.size());
    FUZZ_CHECK(filled <= entries.size() && filled <= pieces.size());
    for (size_t i = 0; i < filled; ++i) FUZZ_CHECK(entries[i].optionString == pieces[i].c_str());
    return 0;
}
