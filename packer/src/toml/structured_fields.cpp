// The value readers that [application] and [java] share.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

std::string quoted(const std::string& table, const std::string& key) {
    return "'" + key + "' in [" + table + "]";
}

bool stringOf(const toml::node& v, const std::string& what, std::string& out, std::string& error) {
    if (auto s = v.as_string()) {
        out = s->get();
        return true;
    }
    error = where(v) + what + " must be a string, not " + typeName(v);
    return false;
}

bool boolOf(const toml::node& v, const std::string& what, bool& out, std::string& error) {
    if (auto b = v.as_boolean()) {
        out = b->get();
        return true;
    }
    error = where(v) + what + " must be true or false, not " + typeName(v);
    return false;
}

bool integerOf(const toml::node& v, const std::string& what, int64_t min, int64_t max, std::string& out,
               std::string& error) {
    auto i = v.as_integer();
    if (i && i->get() >= min && i->get() <= max) {
        out = std::to_string(i->get());
        return true;
    }
    error = where(v) + what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) +
            (i ? "" : ", not " + typeName(v));
    return false;
}

bool pathOf(const toml::node& v, const std::string& what, std::string& out, std::string& error) {
    if (!stringOf(v, what, out, error)) return false;
    if (out.empty()) {
        error = where(v) + what + " is empty";
        return false;
    }
    if (!detail::checkPathText(what, out, error)) {
        error = where(v) + error;
        return false;
    }
    return true;
}

bool stringArray(const toml::node& v, const std::string& what, std::vector<std::string>& out,
                 std::string& error) {
    const toml::array* array = v.as_array();
    if (!array) {
        error = where(v) + what + " must be an array of strings, such as [\"-Xmx512m\", \"-Dx=1\"]";
        if (v.is_string()) error += ": one item per option, so that blanks inside an item stay in it";
        return false;
    }
    for (const toml::node& item : *array) {
        std::string text;
        if (!stringOf(item, "each item of " + what, text, error)) return false;
        if (!detail::checkPathText("'" + text + "' in " + what, text, error)) {
            error = where(item) + error;
            return false;
        }
        out.push_back(std::move(text));
    }
    return true;
}

// The one key of an inline table that names what it is ("path", "env", ...),
// with an optional `optional` switch beside it.
bool tableEntry(const toml::node& item, const std::string& what,
                const std::vector<std::string>& kinds, std::string& kind, std::string& value,
                bool* optional, std::string& error) {
    const toml::table* table = item.as_table();
    std::string expected;
    for (const auto& k : kinds) expected += (expected.empty() ? "" : ", ") + k;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        if (optional && key == "optional") {
            if (!boolOf(v, "'optional' in " + what, *optional, error)) return false;
            continue;
        }
        if (std::find(kinds.begin(), kinds.end(), key) == kinds.end()) {
            std::vector<std::string> known = kinds;
            if (optional) known.push_back("optional");
            error = where(v) + "unknown key '" + key + "' in " + what + " (expected one of " +
                    expected + (optional ? ", and optional" : "") + ")" + detail::didYouMean(key, known);
            return false;
        }
        if (!kind.empty()) {
            error = where(v) + what + " names both '" + kind + "' and '" + key + "': one entry each";
            return false;
        }
        kind = key;
        if (!pathOf(v, "'" + key + "' in " + what, value, error)) return false;
        if (value.find(';') != std::string::npos) {
            error = where(v) + "'" + value + "' in " + what + " holds ';': give each entry its own item";
            return false;
        }
    }
    if (kind.empty()) {
        error = where(item) + what + " needs one of " + expected;
        return false;
    }
    return true;
}

}  // namespace plmpack::toml_detail
