// [java]: the keys of which runtime the launcher looks for that have a form of
// their own (the key table, key_table.cpp, names them all).
#include <string>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

bool readSearch(const toml::node& v, Reading&, std::string& out, std::string& error) {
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

// 11 written as a number means the same as "11".
bool readJavaVersion(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (auto i = v.as_integer()) {
        text = std::to_string(i->get());
    } else if (!stringOf(v, r.what, text, error)) {
        return false;
    }
    if (!detail::checkJavaVersion(text, error)) {
        error = where(v) + r.what + ": " + error;
        return false;
    }
    text = detail::asReportedJavaVersion(text);
    return true;
}

bool readDownloadUrl(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!stringOf(v, r.what, text, error)) return false;
    if (detail::checkDownloadUrl(text, error)) return true;
    error = where(v) + error;
    return false;
}

bool knownJavaVersion(const KeyRow&, const std::string& value, std::string& error) {
    return value.empty() || detail::checkJavaVersion(value, error);
}

bool knownSearch(const KeyRow&, const std::string& value, std::string& error) {
    std::vector<detail::SearchEntry> entries;
    return detail::decodeSearch(value, entries, error) && detail::checkPathText("the search", value, error);
}

bool knownStartupCache(const KeyRow&, const std::string& value, std::string& error) {
    if (value == "0" || value == "1" || value == "2") return true;
    error = "must be 0 (auto), 1 (off) or 2 (aot), not " + value;
    return false;
}

bool knownDownloadUrl(const KeyRow&, const std::string& value, std::string& error) {
    return detail::checkDownloadUrl(value, error);
}

std::string dumpJavaVersion(const KeyRow&, const std::string& value) { return value.empty() ? "" : tomlString(value); }

std::string dumpSearch(const KeyRow&, const std::string& value) {
    std::vector<detail::SearchEntry> entries;
    std::string error;
    detail::decodeSearch(value, entries, error);
    if (detail::encodeSearch(entries) != value) return "";
    std::vector<std::string> shown;
    for (const auto& e : entries) {
        std::string item;
        for (const auto& w : searchWords)
            if (e.type == w.letter && e.value.empty()) item = std::string("\"") + w.word + "\"";
        if (e.type == 'B' && dumpablePath(e.value)) {
            const std::string folder =
                e.value.rfind(".\\", 0) == 0 && e.value.size() > 2 && e.value[2] != '.' ? e.value.substr(2) : e.value;
            if (detail::bundledFolder(folder) == e.value) item = "{ bundled = " + tomlString(folder) + " }";
        }
        if (e.type == 'A' && dumpablePath(e.value)) item = "{ folder = " + tomlString(e.value) + " }";
        if (e.type == 'E' && dumpablePath(e.value)) item = "{ env = " + tomlString(e.value) + " }";
        if (item.empty()) return "";
        shown.push_back(item);
    }
    return tomlArray(shown);
}

}  // namespace plmpack::toml_detail
