#include "launch/vm_args_text.h"

ClassPathEntry parseClassPathEntry(const std::string& entry) {
    ClassPathEntry parsed;
    if (!entry.empty()) parsed.type = entry[0];
    parsed.required = entry.size() > 1 && entry[1] == '1';
    if (entry.size() > 2) parsed.value = entry.substr(2);
    return parsed;
}

std::string unquoteClassPathValue(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

void appendSeparatorUnlessPresent(std::string& text) {
    if (text.empty() || text.back() != ';') text += ';';
}

void removeOneTrailingSeparator(std::string& text) {
    if (!text.empty() && text.back() == ';') text.pop_back();
}

bool versionMatchesPrefix(const std::string& version, const std::string& prefix) {
    return version.compare(0, prefix.size(), prefix) == 0;
}

const std::wstring* lastTokenWithPrefix(const TokenList& tokens, const std::wstring& prefix) {
    const std::wstring* last = nullptr;
    for (const std::wstring& token : tokens) {
        if (token.compare(0, prefix.size(), prefix) == 0) last = &token;
    }
    return last;
}

size_t fillVmOptionEntries(const std::vector<std::string>& options, VmOptionEntry* entries, size_t capacity) {
    size_t n = options.size() < capacity ? options.size() : capacity;
    for (size_t i = 0; i < n; ++i) {
        entries[i].optionString = options[i].c_str();
        entries[i].extraInfo = nullptr;
    }
    return n;
}
