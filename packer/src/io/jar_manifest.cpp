// The main section of a jar manifest: "Name: value" lines, a line that starts
// with one blank continuing the one before, ending at the first empty line.
#include <cctype>

#include "io/zip_entry.h"

namespace plmpack::detail {

namespace {

bool sameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

std::string trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

std::string manifestMainClass(const std::vector<uint8_t>& manifest) {
    std::vector<std::string> headers;
    size_t i = 0;
    while (i < manifest.size()) {
        size_t end = i;
        while (end < manifest.size() && manifest[end] != '\r' && manifest[end] != '\n') ++end;
        std::string line(manifest.begin() + static_cast<std::ptrdiff_t>(i),
                         manifest.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
        if (i < manifest.size() && manifest[i] == '\r') ++i;
        if (i < manifest.size() && manifest[i] == '\n') ++i;
        if (line.empty()) break;
        if (line[0] == ' ' && !headers.empty())
            headers.back() += line.substr(1);
        else
            headers.push_back(line);
    }
    for (const std::string& header : headers) {
        const size_t colon = header.find(':');
        if (colon != std::string::npos && sameName(header.substr(0, colon), "Main-Class"))
            return trimmed(header.substr(colon + 1));
    }
    return "";
}

}  // namespace plmpack::detail
