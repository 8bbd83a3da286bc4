// The resources the packer composes: icon groups from .ico files, the
// version block, the manifest, and their place in a resource list.
#include <algorithm>
#include <cstring>
#include <set>

#include "pe_image.h"
#include "plmpack/plmpack.h"

namespace plmpack {

using detail::alignUp;
using detail::get16;
using detail::get32;
using detail::padTo;
using detail::put16;
using detail::put32;

namespace {

const Resource* firstOfType(const std::vector<Resource>& resources, uint32_t type) {
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.number == type) return &r;
    return nullptr;
}

// Puts `data` at type/name in one language: the one the stub used, or the default.
void replaceResource(std::vector<Resource>& resources, uint32_t type, const ResourceId& name,
                     std::vector<uint8_t> data) {
    Resource r;
    r.type.number = type;
    r.name = name;
    r.language = defaultResourceLanguage;
    bool found = false;
    for (const Resource& old : resources) {
        if (old.type.name.empty() && old.type.number == type && old.name == name && !found) {
            r.language = old.language;
            found = true;
        }
    }
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& old) {
                                       return old.type.name.empty() && old.type.number == type &&
                                              old.name == name;
                                   }),
                    resources.end());
    r.data = std::move(data);
    resources.push_back(std::move(r));
}

std::vector<uint32_t> groupIconIds(const std::vector<uint8_t>& group) {
    std::vector<uint32_t> ids;
    if (group.size() < 6) return ids;
    const size_t count = get16(group.data() + 4);
    for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i)
        ids.push_back(get16(group.data() + 6 + 14 * i + 12));
    return ids;
}

bool applyIcon(const std::vector<uint8_t>& ico, std::vector<Resource>& resources, std::string& error) {
    std::vector<IconImage> images;
    if (!parseIcon(ico, images, error)) return false;
    sortResources(resources);
    const Resource* first = firstOfType(resources, ResourceType::groupIcon);
    ResourceId groupName;
    groupName.number = 1;
    uint16_t language = defaultResourceLanguage;
    if (first) {
        groupName = first->name;
        language = first->language;
    }
    // The old group's images go, unless another group still shows them.
    std::set<uint32_t> oldImages, keptImages;
    for (const Resource& r : resources) {
        if (!(r.type.name.empty() && r.type.number == ResourceType::groupIcon)) continue;
        for (uint32_t id : groupIconIds(r.data)) (r.name == groupName ? oldImages : keptImages).insert(id);
    }
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& r) {
                                       if (!r.type.name.empty()) return false;
                                       if (r.type.number == ResourceType::groupIcon) return r.name == groupName;
                                       return r.type.number == ResourceType::icon && r.name.name.empty() &&
                                              oldImages.count(r.name.number) && !keptImages.count(r.name.number);
                                   }),
                    resources.end());
    std::set<uint32_t> used;
    for (const Resource& r : resources)
        if (r.type.name.empty() && r.type.number == ResourceType::icon && r.name.name.empty())
            used.insert(r.name.number);

    std::vector<uint8_t> group;
    put16(group, 0);
    put16(group, 1);
    put16(group, static_cast<uint16_t>(images.size()));
    uint32_t next = 1;
    for (const IconImage& image : images) {
        while (used.count(next)) ++next;
        if (next > 0xFFFF) {
            error = "no free icon image ids left";
            return false;
        }
        used.insert(next);
        group.push_back(image.width);
        group.push_back(image.height);
        group.push_back(image.colorCount);
        group.push_back(0);
        put16(group, image.planes);
        put16(group, image.bitCount);
        put32(group, static_cast<uint32_t>(image.data.size()));
        put16(group, static_cast<uint16_t>(next));
        Resource r;
        r.type.number = ResourceType::icon;
        r.name.number = next;
        r.language = language;
        r.data = image.data;
        resources.push_back(std::move(r));
    }
    Resource g;
    g.type.number = ResourceType::groupIcon;
    g.name = groupName;
    g.language = language;
    g.data = std::move(group);
    resources.push_back(std::move(g));
    return true;
}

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

// ---- Manifest ----

struct ArchitectureName {
    uint16_t machine;
    const char* name;
};
const ArchitectureName architectures[] = {{0x8664, "amd64"}, {0x014C, "x86"}, {0xAA64, "arm64"}};

const char* levelName(ExecutionLevel level) {
    switch (level) {
        case ExecutionLevel::highestAvailable: return "highestAvailable";
        case ExecutionLevel::requireAdministrator: return "requireAdministrator";
        case ExecutionLevel::asInvoker: break;
    }
    return "asInvoker";
}

}  // namespace

// ---- Icons ----

bool parseIcon(const std::vector<uint8_t>& ico, std::vector<IconImage>& out, std::string& error) {
    if (ico.size() < 6 || get16(ico.data()) != 0 || (get16(ico.data() + 2) != 1 && get16(ico.data() + 2) != 2)) {
        error = "not an icon file (.ico)";
        return false;
    }
    if (get16(ico.data() + 2) == 2) {
        error = "a cursor file, not an icon file (.ico)";
        return false;
    }
    const size_t count = get16(ico.data() + 4);
    if (count == 0) {
        error = "icon file holds no images";
        return false;
    }
    if (6 + 16 * count > ico.size()) {
        error = "icon file is cut short in its directory of " + std::to_string(count) + " images";
        return false;
    }
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = ico.data() + 6 + 16 * i;
        const uint32_t size = get32(e + 8);
        const uint32_t offset = get32(e + 12);
        const std::string which = "icon image " + std::to_string(i + 1);
        if (size == 0 || uint64_t(offset) + size > ico.size() || offset < 6 + 16 * count) {
            error = which + " (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                    ") lies outside the file";
            return false;
        }
        IconImage image;
        image.width = e[0];
        image.height = e[1];
        image.colorCount = e[2];
        image.planes = get16(e + 4);
        image.bitCount = get16(e + 6);
        image.data.assign(ico.begin() + offset, ico.begin() + offset + size);
        static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const bool isPng = size >= 8 && std::memcmp(image.data.data(), png, 8) == 0;
        const uint32_t header = size >= 16 ? get32(image.data.data()) : 0;
        if (!isPng && header != 40 && header != 108 && header != 124) {
            error = which + " is neither a bitmap nor a PNG image";
            return false;
        }
        // Windows picks the image by these fields; some editors leave them 0.
        if (image.planes == 0) image.planes = 1;
        if (image.bitCount == 0) image.bitCount = isPng ? 32 : get16(image.data.data() + 14);
        images.push_back(std::move(image));
    }
    out = std::move(images);
    return true;
}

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

// ---- Manifest ----

std::string manifestText(ExecutionLevel level, DpiAwareness dpi, uint16_t machine) {
    const char* architecture = "*";
    for (const auto& a : architectures)
        if (a.machine == machine) architecture = a.name;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        "  <assemblyIdentity version=\"1.0.0.0\" processorArchitecture=\"" + std::string(architecture) +
        "\" name=\"pluma.launcher\" type=\"win32\"/>\n"
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <security>\n"
        "      <requestedPrivileges>\n"
        "        <requestedExecutionLevel level=\"" + levelName(level) + "\" uiAccess=\"false\"/>\n"
        "      </requestedPrivileges>\n"
        "    </security>\n"
        "  </trustInfo>\n"
        "  <dependency>\n"
        "    <dependentAssembly>\n"
        "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
        "                        processorArchitecture=\"" + architecture +
        "\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
        "    </dependentAssembly>\n"
        "  </dependency>\n"
        "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        "    <application>\n"
        "      <!-- Windows Vista -->\n"
        "      <supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
        "      <!-- Windows 7 -->\n"
        "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
        "      <!-- Windows 8 -->\n"
        "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
        "      <!-- Windows 8.1 -->\n"
        "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
        "      <!-- Windows 10 -->\n"
        "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
        "    </application>\n"
        "  </compatibility>\n";
    if (dpi != DpiAwareness::unaware) {
        // dpiAware for systems before Windows 10 1607, dpiAwareness after it.
        text +=
            "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
            "    <windowsSettings>\n"
            "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">";
        text += dpi == DpiAwareness::perMonitorV2 ? "true/pm" : "true";
        text += "</dpiAware>\n";
        if (dpi == DpiAwareness::perMonitorV2)
            text +=
                "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                "PerMonitorV2, PerMonitor</dpiAwareness>\n";
        text += "    </windowsSettings>\n  </application>\n";
    }
    text += "</assembly>\n";
    return text;
}

// ---- Settings ----

bool applyResourceSettings(const ResourceSettings& settings, uint16_t machine,
                           std::vector<Resource>& resources, std::string& error) {
    std::vector<Resource> result = resources;
    ResourceId one;
    one.number = 1;
    if (settings.icon && !applyIcon(*settings.icon, result, error)) {
        error = "icon: " + error;
        return false;
    }
    if (settings.version) {
        std::vector<uint8_t> block;
        if (!encodeVersionInfo(*settings.version, block, error)) return false;
        replaceResource(result, ResourceType::version, one, std::move(block));
    }
    if (settings.executionLevel || settings.dpiAwareness) {
        const std::string text =
            manifestText(settings.executionLevel.value_or(ExecutionLevel::asInvoker),
                         settings.dpiAwareness.value_or(DpiAwareness::unaware), machine);
        replaceResource(result, ResourceType::manifest, one, std::vector<uint8_t>(text.begin(), text.end()));
    }
    if (settings.splash) {
        if (settings.splash->empty()) {
            error = "splash image is empty";
            return false;
        }
        ResourceId id;
        id.number = splashResourceId;
        replaceResource(result, ResourceType::rcdata, id, *settings.splash);
    }
    sortResources(result);
    resources = std::move(result);
    return true;
}

}  // namespace plmpack
