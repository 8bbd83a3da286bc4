// The key and message names, and what every table's reader asks of a TOML node.
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

const KeyInfo* keyByName(const std::string& name) {
    for (const auto& k : configKeys)
        if (name == k.name) return &k;
    return nullptr;
}
const KeyInfo* keyById(int id) {
    for (const auto& k : configKeys)
        if (id == k.id) return &k;
    return nullptr;
}
const MessageInfo* messageByName(const std::string& name) {
    for (const auto& m : messageNames)
        if (name == m.name) return &m;
    return nullptr;
}
const MessageInfo* messageById(int id) {
    for (const auto& m : messageNames)
        if (id == m.id) return &m;
    return nullptr;
}

// A raw id key: optional minus sign and decimal digits, within int32.
bool parseRawId(const std::string& key, int& id) {
    if (key.empty()) return false;
    const char* first = key.data();
    const char* last = key.data() + key.size();
    if (*first != '-' && (*first < '0' || *first > '9')) return false;
    auto result = std::from_chars(first, last, id);
    return result.ec == std::errc() && result.ptr == last;
}

// A value that prints back as exactly the same decimal text.
bool parseCanonicalInteger(const std::string& s, int64_t& value) {
    if (s.empty()) return false;
    auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    return result.ec == std::errc() && result.ptr == s.data() + s.size() &&
           std::to_string(value) == s;
}

std::string where(const toml::node& node) {
    const auto line = node.source().begin.line;
    return line ? "line " + std::to_string(line) + ": " : std::string();
}

std::string typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        default: return "a date/time";
    }
}

// Fetches the string fields of one array-of-tables element and rejects any other key.
bool stringFields(const toml::node& node, const char* section,
                  std::initializer_list<std::pair<const char*, std::string*>> fields,
                  std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "each '" + section + "' entry must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        bool known = false;
        for (const auto& f : fields) known = known || k.str() == f.first;
        if (!known) {
            error = where(v) + "unknown key '" + std::string(k.str()) + "' in '" + section + "'";
            return false;
        }
    }
    for (const auto& f : fields) {
        const toml::node* v = table->get(f.first);
        if (!v) {
            error = where(node) + "'" + section + "' entry needs '" + f.first + "'";
            return false;
        }
        if (!v->is_string()) {
            error = where(*v) + "'" + f.first + "' in '" + section + "' must be a string, not " +
                    typeName(*v);
            return false;
        }
        *f.second = v->as_string()->get();
    }
    return true;
}

// The elements of an array of tables; an empty array counts as one.
const toml::array* tableArray(const toml::node& node, const char* section, std::string& error) {
    const toml::array* array = node.as_array();
    if (!array || (!array->empty() && !array->is_array_of_tables())) {
        error = where(node) + "'" + section + "' must be an array of tables ([[" + section + "]])";
        return nullptr;
    }
    return array;
}

}  // namespace plmpack::toml_detail
