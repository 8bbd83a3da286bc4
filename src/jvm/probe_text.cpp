#include "jvm/probe_text.h"

namespace {
// What runtimes print before the quoted version.
const char* const kVersionLinePrefixes[] = {"java version \"", "openjdk version \""};
}  // namespace

bool versionFromProbeLine(const std::string& line, std::string& version) {
    for (const char* prefix : kVersionLinePrefixes) {
        if (line.compare(0, std::char_traits<char>::length(prefix), prefix) != 0) continue;
        std::string rest = line.substr(std::char_traits<char>::length(prefix));
        size_t end = rest.find_first_of("\"\r\n");
        version = rest.substr(0, end);
        return true;
    }
    return false;
}

std::string cacheKeyPath(const std::string& path, const std::string& prefix) {
    std::string key = prefix + path;
    for (size_t i = prefix.size(); i < key.size(); ++i) {
        if (key[i] == '\\') key[i] = '/';
    }
    return key;
}
