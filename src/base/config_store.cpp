#include "base/config_store.h"

#include <climits>

#include "base/format.h"
#include "base/limits.h"
#include "base/log.h"

IdTable<std::string> configValues;
IdTable<std::wstring> messageTexts;

std::string getConfigString(int id, size_t bufferSize) {
    const std::string* found = configValues.find(id);
    if (found == nullptr || bufferSize == 0) return std::string();
    const std::string& value = *found;
    if (value.size() > bufferSize - 1) {
        logLine(L"ERROR: config string %d truncated (%d %d)", id, int(bufferSize), int(value.size()));
        return value.substr(0, bufferSize - 1);
    }
    return value;
}

int parseDecimalInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

int getConfigInt(int id) { return parseDecimalInt(getConfigString(id, kConfigBufferBytes)); }

std::string dupConfigString(int id) {
    const std::string* found = configValues.find(id);
    return found == nullptr ? std::string() : *found;
}

std::wstring getConfigStringW(int id, size_t bufferChars) {
    return widenBytes(getConfigString(id, bufferChars));
}

std::wstring getMessage(int id) {
    const std::wstring* found = messageTexts.find(id);
    std::wstring text;
    if (found != nullptr && !found->empty()) {
        text = *found;
    } else {
        text = getConfigStringW(id, kPathChars);
    }
    if (text.size() > kPathChars - 1) text.resize(kPathChars - 1);
    return text;
}
