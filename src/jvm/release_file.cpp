#include "jvm/release_file.h"

namespace {

constexpr char kVersionName[] = "JAVA_VERSION";
constexpr char kRuntimeVersionName[] = "JAVA_RUNTIME_VERSION";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value between begin and end of one line (blanks around it already
// removed): quoted, or as written.
bool takeValue(const std::string& text, size_t begin, size_t end, std::string& version) {
    if (begin < end && (text[begin] == '"' || text[begin] == '\'')) {
        size_t close = begin + 1;
        while (close < end && text[close] != text[begin]) ++close;
        // Nothing may follow the closing quote.
        if (close != end - 1) return false;
        ++begin;
        --end;
    }
    if (begin == end || end - begin > kReleaseVersionMaxChars || text[begin] < '0' || text[begin] > '9') return false;
    for (size_t i = begin; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\'' || c < 0x20 || c == 0x7F) return false;
    }
    version.assign(text, begin, end - begin);
    return true;
}

// The value of the first line with this name.
bool releaseValue(const std::string& text, const char* name, std::string& value) {
    size_t start = text.compare(0, sizeof kUtf8Bom - 1, kUtf8Bom) == 0 ? sizeof kUtf8Bom - 1 : 0;
    while (start < text.size()) {
        size_t next = text.find('\n', start);
        if (next == std::string::npos) next = text.size();
        size_t end = next;
        if (end > start && text[end - 1] == '\r') --end;
        size_t equals = start;
        while (equals < end && text[equals] != '=') ++equals;
        size_t nameBegin = start, nameEnd = equals;
        while (nameBegin < nameEnd && isBlank(text[nameBegin])) ++nameBegin;
        while (nameEnd > nameBegin && isBlank(text[nameEnd - 1])) --nameEnd;
        if (equals < end && text.compare(nameBegin, nameEnd - nameBegin, name) == 0) {
            size_t valueBegin = equals + 1;
            while (valueBegin < end && isBlank(text[valueBegin])) ++valueBegin;
            while (end > valueBegin && isBlank(text[end - 1])) --end;
            return takeValue(text, valueBegin, end, value);
        }
        start = next + 1;
    }
    return false;
}

}  // namespace

bool versionFromReleaseFile(const std::string& text, std::string& version) {
    std::string number, runtime;
    if (!releaseValue(text, kVersionName, number)) return false;
    // A pre-release names itself only in the runtime version (23-ea+24):
    // taken up to the build number, it reads as java -version prints it.
    if (releaseValue(text, kRuntimeVersionName, runtime) && runtime.size() > number.size() + 1 &&
        runtime.compare(0, number.size(), number) == 0 && runtime[number.size()] == '-') {
        number = runtime.substr(0, runtime.find('+'));
    }
    version = number;
    return true;
}
