// Prints the packer's key table as JSON, one row a line, for the schema check
// (tests/tools/schema_check.py), which compares it with docs/plmpack.schema.json.
#include <cstdio>
#include <string>

#include "plmpack/toml.h"

namespace {

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main() {
    for (const auto& row : plmpack::describeStructuredKeys()) {
        std::string words;
        for (const auto& w : row.words) words += (words.empty() ? "" : ", ") + quote(w);
        std::printf("{\"table\": %s, \"name\": %s, \"schema\": %s, \"min\": %lld, \"max\": %lld, \"words\": [%s], "
                    "\"default\": %s}\n",
                    quote(row.table).c_str(), quote(row.name).c_str(), quote(row.schema).c_str(),
                    static_cast<long long>(row.min), static_cast<long long>(row.max), words.c_str(),
                    row.defaultValue.empty() ? "null" : row.defaultValue.c_str());
    }
    return 0;
}
