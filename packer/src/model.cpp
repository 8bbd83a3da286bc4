#include <algorithm>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "plmpack/plmpack.h"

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

std::string joinNames(const std::vector<IncludedFile>& files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i) names += ';';
        names += files[i].name;
    }
    return names;
}

}  // namespace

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

void LauncherConfig::addDefaultMessages() {
#define PLMPACK_ADD_DEFAULT(name, id, text) \
    if (!message(id)) messages.emplace_back(id, fromWide(text));
    LAUNCHER_MESSAGES(PLMPACK_ADD_DEFAULT)
#undef PLMPACK_ADD_DEFAULT
    std::stable_sort(messages.begin(), messages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void LauncherConfig::addIncludedFile(std::string name, std::vector<uint8_t> content) {
    includedFiles.push_back({std::move(name), std::move(content)});
    set(ConfigKey::included_file_count, std::to_string(includedFiles.size()));
    set(ConfigKey::included_file_names, joinNames(includedFiles));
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

// ---- Text ----

bool utf8ToUtf16(const std::string& in, std::u16string& out) {
    out.clear();
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b0 = static_cast<uint8_t>(in[i]);
        uint32_t cp;
        size_t len;
        if (b0 < 0x80) {
            cp = b0;
            len = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (len > n - i) return false;
        for (size_t k = 1; k < len; ++k) {
            const uint8_t b = static_cast<uint8_t>(in[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return true;
}

bool utf16ToUtf8(const std::u16string& in, std::string& out) {
    out.clear();
    bool exact = true;
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
            exact = false;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return exact;
}

std::u16string u16(const std::string& utf8) {
    std::u16string out;
    if (!utf8ToUtf16(utf8, out)) {
        out.clear();
        for (unsigned char c : utf8) out.push_back(c < 0x80 ? char16_t(c) : char16_t(0xFFFD));
    }
    return out;
}

}  // namespace plmpack
