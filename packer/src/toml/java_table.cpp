// [java]: which runtime the launcher looks for.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

const std::vector<std::string> javaKeys = {"min_version",     "max_version",          "search",
                                           "jdk_required",    "allow_prerelease",     "download_url",
                                           "max_heap_percent", "initial_heap_percent", "max_heap_min_mb",
                                           "max_heap_max_mb", "startup_cache"};

// The heap as a share of the physical memory: key, id, smallest and largest value.
struct HeapKey {
    const char* name;
    int id;
    int64_t min;
    int64_t max;
};
const HeapKey heapKeys[] = {{"max_heap_percent", ConfigKey::max_heap_percent, 1, 100},
                            {"initial_heap_percent", ConfigKey::initial_heap_percent, 1, 100},
                            {"max_heap_min_mb", ConfigKey::max_heap_min_mb, 1, INT32_MAX},
                            {"max_heap_max_mb", ConfigKey::max_heap_max_mb, 1, INT32_MAX}};

const BoolKey javaSwitches[] = {{"jdk_required", ConfigKey::jdk_required},
                                {"allow_prerelease", ConfigKey::allow_prerelease}};


bool readSearch(const toml::node& v, std::string& out, std::string& error) {
    const toml::array* array = v.as_array();
    const std::string what = quoted("java", "search");
    if (!array) {
        error = where(v) + what + " must be an array, such as [{ bundled = \"jre\" }, { env = "
                "\"JAVA_HOME\" }, \"vendors\", \"registry\"]";
        return false;
    }
    std::vector<detail::SearchEntry> entries;
    for (const toml::node& item : *array) {
        if (auto s = item.as_string()) {
            const std::string word = s->get();
            char letter = 0;
            std::vector<std::string> words;
            for (const auto& w : searchWords) {
                words.push_back(w.word);
                if (word == w.word) letter = w.letter;
            }
            if (!letter) {
                error = where(item) + "search entry '" + word + "' is not one of \"vendors\", "
                        "\"registry\", \"path\"" + detail::didYouMean(word, words) +
                        "; a folder is { bundled = '" + word + "' } (beside the executable) or "
                        "{ folder = '" + word + "' }, a variable { env = '" + word + "' }";
                return false;
            }
            entries.push_back({letter, ""});
        } else if (item.is_table()) {
            std::string kind, value;
            if (!tableEntry(item, "an entry of " + what, {"bundled", "folder", "env"}, kind, value,
                            nullptr, error))
                return false;
            if (kind == "bundled") entries.push_back({'B', detail::bundledFolder(value)});
            if (kind == "folder") entries.push_back({'A', value});
            if (kind == "env") entries.push_back({'E', value});
        } else {
            error = where(item) + "each entry of " + what + " must be a string or a table, not " +
                    typeName(item);
            return false;
        }
    }
    out = detail::encodeSearch(entries);
    return true;
}

bool readJavaTable(const toml::node& node, Collector& entries, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'java' must be a table";
        return false;
    }
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        const std::string what = quoted("java", key);
        const std::string label = "'" + key + "' in [java]";
        std::string text;
        int id = 0;
        if (key == "min_version" || key == "max_version") {
            // 11 written as a number means the same as "11".
            if (auto i = v.as_integer()) {
                text = std::to_string(i->get());
            } else if (!stringOf(v, what, text, error)) {
                return false;
            }
            if (!detail::checkJavaVersion(text, error)) {
                error = where(v) + what + ": " + error;
                return false;
            }
            text = detail::asReportedJavaVersion(text);
            id = key == "min_version" ? ConfigKey::min_java_version : ConfigKey::max_java_version;
        } else if (key == "search") {
            if (!readSearch(v, text, error)) return false;
            id = ConfigKey::jvm_search_sequence;
        } else if (key == "startup_cache") {
            if (!stringOf(v, what, text, error)) return false;
            const std::vector<std::string> words = {"auto", "off", "aot"};
            const auto word = std::find(words.begin(), words.end(), text);
            if (word == words.end()) {
                error = where(v) + what + " must be \"auto\" (a class-data sharing archive of the application's "
                        "classes, kept per user, on Java 13 and later), \"off\" (none) or \"aot\" (the AOT cache "
                        "on Java 25 and later, else as \"auto\"), not \"" + text + "\"" +
                        detail::didYouMean(text, words);
                return false;
            }
            text = std::to_string(word - words.begin());
            id = ConfigKey::startup_cache;
        } else if (key == "download_url") {
            if (!stringOf(v, what, text, error)) return false;
            if (!detail::checkDownloadUrl(text, error)) {
                error = where(v) + error;
                return false;
            }
            id = ConfigKey::download_url;
        } else if (const HeapKey* heap = std::find_if(std::begin(heapKeys), std::end(heapKeys),
                                                       [&](const HeapKey& h) { return key == h.name; });
                   heap != std::end(heapKeys)) {
            if (!integerOf(v, what, heap->min, heap->max, text, error)) return false;
            id = heap->id;
        } else {
            const BoolKey* b = findSwitch(javaSwitches, key);
            if (b) {
                if (!readSwitch(*b, v, what, text, id, error)) return false;
            } else {
                error = where(v) + "unknown key '" + key + "' in [java]" + detail::didYouMean(key, javaKeys);
                return false;
            }
        }
        if (!entries.add(id, label, std::move(text), &v, error)) return false;
    }
    return true;
}

}  // namespace plmpack::toml_detail
