#include <algorithm>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "block/included_names.h"
#include "plmpack/block.h"
#include "block/structured_values.h"

namespace plmpack {

namespace {

// wchar_t is 16 bits on Windows and 32 bits on Linux; the table's texts are
// turned into UTF-16 the same way on both.
std::u16string fromWide(const wchar_t* text) {
    std::u16string out;
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

namespace detail {

std::string joinIncludedNames(const std::vector<IncludedFile>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i) names += ';';
        names += files[i].name;
    }
    return names;
}

}  // namespace detail

void LauncherConfig::set(int key, std::string value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

const std::string* LauncherConfig::get(int key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

void LauncherConfig::erase(int key) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [key](const auto& e) { return e.first == key; }),
                  entries.end());
}

void LauncherConfig::setMessage(int id, std::u16string text) {
    for (auto& m : messages) {
        if (m.first == id) {
            m.second = std::move(text);
            return;
        }
    }
    messages.emplace_back(id, std::move(text));
}

const std::u16string* LauncherConfig::message(int id) const {
    for (const auto& m : messages)
        if (m.first == id) return &m.second;
    return nullptr;
}

namespace {

// The defaults that depend on the application: its name as the title of
// every error box, and for "no Java found" the versions it needs.
std::u16string applicationMessage(const LauncherConfig& config, int id, const wchar_t* tableText) {
    const std::string* name = config.get(ConfigKey::app_name);
    const std::string app = name && !name->empty() ? *name : "This application";
    const std::string* min = config.get(ConfigKey::min_java_version);
    const std::string* max = config.get(ConfigKey::max_java_version);
    const std::string range = detail::describeVersionRange(min ? *min : "", max ? *max : "");
    std::string text;
    switch (id) {
        case MessageId::error_title:
            if (!name || name->empty()) return fromWide(tableText);
            text = *name;
            break;
        case MessageId::no_jvm:
        case MessageId::no_jvm_bitness:
            text = app + " needs " + range + (id == MessageId::no_jvm_bitness ? " ({0}-bit)" : "") +
                   ", but no suitable Java runtime was found on this computer.\nPlease install one "
                   "and start " + (name && !name->empty() ? *name : "it") + " again.";
            break;
        default:
            return fromWide(tableText);
    }
    return u16(text);
}

}  // namespace

void LauncherConfig::addDefaultMessages() {
#define PLMPACK_ADD_DEFAULT(name, id, text) \
    if (!message(id)) messages.emplace_back(id, applicationMessage(*this, id, text));
    LAUNCHER_MESSAGES(PLMPACK_ADD_DEFAULT)
#undef PLMPACK_ADD_DEFAULT
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void LauncherConfig::addIncludedFile(std::string name, std::vector<uint8_t> content) {
    includedFiles.push_back({std::move(name), std::move(content)});
    set(ConfigKey::included_file_count, std::to_string(includedFiles.size()));
    set(ConfigKey::included_file_names, detail::joinIncludedNames(includedFiles));
}

bool operator==(const LanguageSet& a, const LanguageSet& b) {
    return a.code == b.code && a.messages == b.messages;
}

bool operator==(const IncludedFile& a, const IncludedFile& b) {
    return a.name == b.name && a.content == b.content;
}

bool operator==(const LauncherConfig& a, const LauncherConfig& b) {
    return a.entries == b.entries && a.messages == b.messages &&
           a.languageSets == b.languageSets && a.includedFiles == b.includedFiles &&
           a.resources == b.resources;
}

}  // namespace plmpack
