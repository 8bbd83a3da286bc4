// The resources the packer composes: icon groups from .ico files, and the
// place of the icon, the version block and the manifest in a resource list.
#include <algorithm>
#include <cstring>
#include <set>

#include "image/pe_image.h"
#include "plmpack/image.h"

namespace plmpack {

using detail::get16;
using detail::get32;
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
