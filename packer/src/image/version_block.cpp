// The version block: composing it from VersionInfo and reading one back.
#include <algorithm>
#include <cstring>
#include <set>

#include "image/pe_image.h"
#include "plmpack/image.h"

namespace plmpack {

using detail::alignUp;
using detail::get16;
using detail::get32;
using detail::padTo;
using detail::put16;
using detail::put32;

namespace {

// ---- Version block ----

struct VersionNode {
    std::u16string key;
    uint16_t type = 1;  // 1: text value, 0: binary
    uint16_t valueLength = 0;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

std::vector<uint8_t> encodeNode(const VersionNode& node) {
    std::vector<uint8_t> out;
    put16(out, 0);  // length, set below
    put16(out, node.valueLength);
    put16(out, node.type);
    for (char16_t c : node.key) put16(out, c);
    put16(out, 0);
    padTo(out, 4);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        padTo(out, 4);
        const std::vector<uint8_t> bytes = encodeNode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    detail::set16(out, 0, static_cast<uint16_t>(out.size()));
    return out;
}

VersionNode textNode(const std::u16string& key, const std::u16string& text) {
    VersionNode n;
    n.key = key;
    n.valueLength = static_cast<uint16_t>(text.size() + 1);
    for (char16_t c : text) put16(n.value, c);
    put16(n.value, 0);
    return n;
}

constexpr uint32_t fixedInfoSignature = 0xFEEF04BDu;
constexpr uint32_t fileOsNtWindows32 = 0x00040004u;
constexpr uint32_t fileTypeApp = 1;
// The string table the stub uses as well: US English, UTF-16.
const char16_t stringTableKey[] = u"040904B0";
constexpr uint16_t translationLanguage = 0x0409;
constexpr uint16_t translationCodePage = 1200;

struct VersionReader {
    const uint8_t* data;
    size_t size;

    struct Node {
        std::u16string key;
        uint16_t type;
        size_t valueAt, valueSize, childrenAt, end;
    };

    bool node(size_t at, size_t limit, Node& out, std::string& error) const {
        if (at + 6 > limit) {
            error = "version block is cut short";
            return false;
        }
        const size_t length = get16(data + at);
        const size_t valueLength = get16(data + at + 2);
        out.type = get16(data + at + 4);
        if (length < 6 || at + length > limit) {
            error = "version block has an entry of impossible length " + std::to_string(length);
            return false;
        }
        out.end = at + length;
        size_t p = at + 6;
        out.key.clear();
        for (;;) {
            if (p + 2 > out.end) {
                error = "version block key is not terminated";
                return false;
            }
            const char16_t c = static_cast<char16_t>(get16(data + p));
            p += 2;
            if (!c) break;
            out.key.push_back(c);
        }
        p = alignUp(p, 4);
        out.valueAt = std::min(p, out.end);
        // Text values count UTF-16 units, binary ones bytes.
        out.valueSize = std::min(out.type == 1 ? 2 * valueLength : valueLength, out.end - out.valueAt);
        out.childrenAt = alignUp(out.valueAt + out.valueSize, 4);
        return true;
    }

    std::u16string text(const Node& n) const {
        std::u16string s;
        for (size_t i = 0; i + 1 < n.valueSize; i += 2) {
            const char16_t c = static_cast<char16_t>(get16(data + n.valueAt + i));
            if (!c) break;
            s.push_back(c);
        }
        return s;
    }

    template <class F>
    bool children(const Node& parent, F each, std::string& error) const {
        size_t at = parent.childrenAt;
        while (at + 6 <= parent.end) {
            Node child;
            if (!node(at, parent.end, child, error)) return false;
            if (!each(child)) return false;
            at = alignUp(child.end, 4);
        }
        return true;
    }
};

std::string utf8(const std::u16string& s) {
    std::string out;
    utf16ToUtf8(s, out);
    return out;
}

}  // namespace

// ---- Version block ----

bool parseVersionNumber(const std::string& text, uint64_t& out) {
    uint64_t parts[4] = {0, 0, 0, 0};
    size_t part = 0, digits = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || (i < text.size() && part == 3)) return false;
            ++part;
            digits = 0;
            continue;
        }
        if (text[i] < '0' || text[i] > '9' || ++digits > 5) return false;
        parts[part] = parts[part] * 10 + static_cast<uint64_t>(text[i] - '0');
        if (parts[part] > 0xFFFF) return false;
    }
    out = parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
    return true;
}

bool encodeVersionInfo(const VersionInfo& info, std::vector<uint8_t>& out, std::string& error) {
    uint64_t fileVersion, productVersion;
    const std::string& productText = info.productVersion.empty() ? info.fileVersion : info.productVersion;
    if (!parseVersionNumber(info.fileVersion, fileVersion)) {
        error = "file version '" + info.fileVersion + "' must be one to four numbers 0-65535 separated by dots";
        return false;
    }
    if (!parseVersionNumber(productText, productVersion)) {
        error = "product version '" + productText + "' must be one to four numbers 0-65535 separated by dots";
        return false;
    }
    std::string internalName = info.originalFilename;
    const size_t dot = internalName.rfind('.');
    if (dot != std::string::npos && dot > 0) internalName.resize(dot);
    const std::pair<const char16_t*, const std::string*> fields[] = {
        {u"CompanyName", &info.company},           {u"FileDescription", &info.description},
        {u"FileVersion", &info.fileVersion},       {u"InternalName", &internalName},
        {u"LegalCopyright", &info.copyright},      {u"OriginalFilename", &info.originalFilename},
        {u"ProductName", &info.productName},       {u"ProductVersion", &productText},
    };
    VersionNode table;
    table.key = stringTableKey;
    for (const auto& [key, value] : fields) {
        if (value->empty()) continue;
        std::u16string text;
        if (!utf8ToUtf16(*value, text)) {
            error = "version text '" + *value + "' is not UTF-8";
            return false;
        }
        if (text.size() >= 0x7FFF / 2) {
            error = "version text '" + *value + "' is too long";
            return false;
        }
        table.children.push_back(textNode(key, text));
    }
    VersionNode strings;
    strings.key = u"StringFileInfo";
    strings.children.push_back(table);

    VersionNode translation;
    translation.key = u"Translation";
    translation.type = 0;
    translation.valueLength = 4;
    put16(translation.value, translationLanguage);
    put16(translation.value, translationCodePage);
    VersionNode vars;
    vars.key = u"VarFileInfo";
    vars.children.push_back(translation);

    VersionNode root;
    root.key = u"VS_VERSION_INFO";
    root.type = 0;
    root.valueLength = 52;
    const uint32_t fixed[13] = {
        fixedInfoSignature, 0x00010000u,
        static_cast<uint32_t>(fileVersion >> 32), static_cast<uint32_t>(fileVersion),
        static_cast<uint32_t>(productVersion >> 32), static_cast<uint32_t>(productVersion),
        0x3Fu, 0, fileOsNtWindows32, fileTypeApp, 0, 0, 0};
    for (uint32_t v : fixed) put32(root.value, v);
    root.children = {strings, vars};
    std::vector<uint8_t> bytes = encodeNode(root);
    if (bytes.size() > 0xFFFF) {
        error = "version block is larger than 64 KiB";
        return false;
    }
    out.swap(bytes);
    return true;
}

const std::string* VersionBlock::string(const std::string& key) const {
    for (const auto& s : strings)
        if (s.first == key) return &s.second;
    return nullptr;
}

bool decodeVersionInfo(const std::vector<uint8_t>& data, VersionBlock& out, std::string& error) {
    VersionReader r{data.data(), data.size()};
    VersionReader::Node root;
    if (!r.node(0, data.size(), root, error)) return false;
    if (root.key != u"VS_VERSION_INFO" || root.valueSize < 52 ||
        get32(data.data() + root.valueAt) != fixedInfoSignature) {
        error = "not a version block (no VS_VERSION_INFO with fixed file information)";
        return false;
    }
    VersionBlock block;
    const uint8_t* f = data.data() + root.valueAt;
    block.fileVersion = uint64_t(get32(f + 8)) << 32 | get32(f + 12);
    block.productVersion = uint64_t(get32(f + 16)) << 32 | get32(f + 20);
    block.fileOs = get32(f + 32);
    block.fileType = get32(f + 36);
    const bool ok = r.children(root, [&](const VersionReader::Node& section) {
        if (section.key == u"StringFileInfo") {
            return r.children(section, [&](const VersionReader::Node& table) {
                if (block.stringTable.empty()) block.stringTable = utf8(table.key);
                return r.children(table, [&](const VersionReader::Node& s) {
                    block.strings.emplace_back(utf8(s.key), utf8(r.text(s)));
                    return true;
                }, error);
            }, error);
        }
        if (section.key == u"VarFileInfo") {
            return r.children(section, [&](const VersionReader::Node& var) {
                for (size_t i = 0; i + 4 <= var.valueSize; i += 4)
                    block.translations.push_back(get32(data.data() + var.valueAt + i));
                return true;
            }, error);
        }
        return true;
    }, error);
    if (!ok) return false;
    out = std::move(block);
    return true;
}

}  // namespace plmpack
