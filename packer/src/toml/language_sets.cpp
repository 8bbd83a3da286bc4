// [[language_set]]: messages for one language.
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

bool readLanguageSets(const toml::node& node, std::vector<LanguageSet>& out, std::string& error) {
    const toml::array* array = tableArray(node, "language_set", error);
    if (!array) return false;
    for (const toml::node& element : *array) {
        const toml::table& table = *element.as_table();
        for (auto&& [k, v] : table) {
            if (k.str() != "code" && k.str() != "messages") {
                error = where(v) + "unknown key '" + std::string(k.str()) + "' in 'language_set'";
                return false;
            }
        }
        LanguageSet set;
        const toml::node* code = table.get("code");
        if (!code || !code->is_string()) {
            error = where(element) + "each 'language_set' needs a string 'code' (\"\" applies always)";
            return false;
        }
        set.code = code->as_string()->get();
        if (const toml::node* messages = table.get("messages")) {
            if (!readMessageTable(*messages, "language_set '" + set.code + "' messages", false,
                                  set.messages, nullptr, error))
                return false;
        }
        out.push_back(std::move(set));
    }
    return true;
}

}  // namespace plmpack::toml_detail
