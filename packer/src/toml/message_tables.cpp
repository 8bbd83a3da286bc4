// [messages] (and a language set's messages), and the 64-bit variants they stand for.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

bool readMessageTable(const toml::node& node, const std::string& section, bool allowDefaults,
                      MessageList& out, bool* defaults, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'" + section + "' must be a table";
        return false;
    }
    Collector collected("message");
    for (auto&& [k, v] : *table) {
        const std::string name(k.str());
        if (allowDefaults && name == "defaults") {
            if (!v.is_boolean()) {
                error = where(v) + "'defaults' in '" + section + "' must be true or false";
                return false;
            }
            *defaults = v.as_boolean()->get();
            continue;
        }
        int id;
        if (const MessageInfo* m = messageByName(name)) {
            id = m->id;
        } else if (!parseRawId(name, id)) {
            error = where(v) + "unknown message '" + name + "' in '" + section + "'";
            return false;
        }
        auto s = v.as_string();
        if (!s) {
            error = where(v) + "message '" + name + "' must be a string, not " + typeName(v);
            return false;
        }
        if (!collected.add(id, "'" + name + "'", s->get(), &v, error)) return false;
    }
    for (auto& [id, text] : collected.sorted()) {
        std::u16string wide;
        utf8ToUtf16(text, wide);  // toml++ has checked the UTF-8 already
        out.emplace_back(id, std::move(wide));
    }
    return true;
}

// The launcher shows the 64-bit variants of three messages; a text given only
// for the plain id would never be seen, so it stands for both.
const std::pair<int, int> shownVariants[] = {
    {MessageId::no_jvm, MessageId::no_jvm_bitness},
    {MessageId::env_jvm_invalid, MessageId::env_jvm_invalid_64},
    {MessageId::jvm_damaged, MessageId::jvm_damaged_64},
};

void mirrorShownVariants(MessageList& messages) {
    for (const auto& [plain, shown] : shownVariants) {
        const std::u16string* text = nullptr;
        bool hasShown = false;
        for (const auto& m : messages) {
            if (m.first == plain) text = &m.second;
            hasShown = hasShown || m.first == shown;
        }
        if (text && !hasShown) messages.emplace_back(shown, *text);
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace plmpack::toml_detail
