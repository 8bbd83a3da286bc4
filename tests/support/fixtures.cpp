#include "support/fixtures.h"

#include <algorithm>

namespace {
struct Fixture {
    const char* name;
    const char* text;
};
const Fixture kFixtures[] = {
#include "fixture_table.inc"
};
}  // namespace

std::string fixtureText(const std::string& name) {
    for (const Fixture& f : kFixtures) {
        if (name == f.name) return f.text;
    }
    return std::string();
}

std::vector<std::string> fixtureFiles(const std::string& folder) {
    std::vector<std::string> names;
    const std::string prefix = folder + "/";
    for (const Fixture& f : kFixtures) {
        std::string name = f.name;
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::vector<std::string>> fixtureTable(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    const std::string text = fixtureText(name);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            fields.push_back(line.substr(from, tab - from));
        }
        fields.push_back(line.substr(from));
        rows.push_back(fields);
    }
    return rows;
}

std::string fixtureBytes(const std::string& field) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string bytes;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field.compare(i, 2, "\\x") == 0 && i + 3 < field.size() && hex(field[i + 2]) >= 0 && hex(field[i + 3]) >= 0) {
            bytes += char(hex(field[i + 2]) * 16 + hex(field[i + 3]));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}
