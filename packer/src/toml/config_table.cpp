// The flat [config] table: keys by name or raw id. Values whose meaning the
// packer knows are checked by the key table (key_table.cpp), whichever table
// set them; a raw id stays the way to store anything at all.
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

// Flat keys whose structured form takes an array.
const std::pair<int, const char*> listKeys[] = {
    {ConfigKey::class_path, "[application] class_path = [...]"},
    {ConfigKey::vm_options, "[application] vm_options = [...]"},
    {ConfigKey::main_arguments, "[application] arguments = [...]"},
    {ConfigKey::jvm_search_sequence, "[java] search = [...]"},
    {ConfigKey::restart_exit_codes, "[application] restart_exit_codes = [...]"},
};

// Turns a TOML value into the text form the block stores, going by the key's declared type. It
// checks the type only; whether the value makes sense is left to checkKnownValue.
bool configValue(const KeyInfo& key, const toml::node& v, std::string& out, std::string& error) {
    const std::string label = std::string("configuration key '") + key.name + "' (" +
                              std::to_string(key.id) + ")";
    switch (key.type) {
        case ConfigType::Bool:
            if (auto b = v.as_boolean()) {
                out = b->get() ? "1" : "0";
                return true;
            }
            // A Bool key also takes an integer and stores it unchanged: true becomes "1", but 2
            // stays "2".
            if (auto i = v.as_integer()) {
                out = std::to_string(i->get());
                return true;
            }
            error = where(v) + label + " must be true, false or an integer, not " + typeName(v);
            return false;
        case ConfigType::Int:
            if (auto i = v.as_integer()) {
                out = std::to_string(i->get());
                return true;
            }
            error = where(v) + label + " must be an integer, not " + typeName(v);
            return false;
        case ConfigType::Text:
            if (auto s = v.as_string()) {
                out = s->get();
                return true;
            }
            error = where(v) + label + " must be a string, not " + typeName(v);
            // A list is a likely slip for keys that have an array form in another table, so the
            // message names that place. For keys outside listKeys the plain type error stands.
            if (v.is_array()) {
                for (const auto& [flat, structured] : listKeys)
                    if (key.id == flat) error += std::string(": a list goes into ") + structured;
            }
            return false;
    }
    return false;
}

// Each name is tried as a raw id first, then as a known key, and is otherwise an error. The first
// bad entry ends the reading; entries added before it stay in the collector.
bool readConfigTable(const toml::node& node, Collector& entries, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'config' must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        const std::string name(k.str());
        int id;
        std::string value;
        // A raw id takes strings only, stored exactly as written and without the value check that
        // named keys get below.
        if (parseRawId(name, id)) {
            auto s = v.as_string();
            if (!s) {
                error = where(v) + "raw configuration key \"" + name + "\" must be a string, not " +
                        typeName(v);
                return false;
            }
            value = s->get();
        } else if (const KeyInfo* key = keyByName(name)) {
            id = key->id;
            if (!configValue(*key, v, value, error)) return false;
            if (!checkKnownValue(id, value, error)) {
                error = where(v) + "'" + name + "': " + error;
                return false;
            }
        } else {
            // The list of names is built only on this failing path, to suggest a similar key for a
            // misspelt one.
            std::vector<std::string> names;
            for (const auto& k : configKeys) names.push_back(k.name);
            error = where(v) + "unknown configuration key '" + name + "'" + detail::didYouMean(name, names);
            return false;
        }
        // Names and raw ids have both become an id by now, so the collector sees the same key
        // whichever way it was written. The label keeps the user's spelling for messages.
        if (!entries.add(id, "'" + name + "'", std::move(value), &v, error)) return false;
    }
    return true;
}

}  // namespace plmpack::toml_detail
