// [resources]: icon, splash image, manifest settings and the version block.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

struct LevelName {
    const char* name;
    ExecutionLevel level;
};
const LevelName executionLevels[] = {
    {"asInvoker", ExecutionLevel::asInvoker},
    {"highestAvailable", ExecutionLevel::highestAvailable},
    {"requireAdministrator", ExecutionLevel::requireAdministrator},
};

// Splash images the runtime's splash library can show.
bool isSplashImage(const std::vector<uint8_t>& d) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() >= 8 && std::equal(png, png + 8, d.begin())) return true;
    if (d.size() >= 6 && (std::string(d.begin(), d.begin() + 6) == "GIF87a" ||
                          std::string(d.begin(), d.begin() + 6) == "GIF89a"))
        return true;
    return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

bool resourceFile(const toml::node& v, const char* key, const std::string& baseDir,
                  std::vector<uint8_t>& out, std::string& error) {
    auto s = v.as_string();
    if (!s) {
        error = where(v) + "'" + key + "' in 'resources' must be a string (a file path), not " + typeName(v);
        return false;
    }
    const std::string path = s->get();
    if (!readFile(detail::joinPath(baseDir, path), out, error)) {
        error = where(v) + "resources " + key + ": " + error;
        return false;
    }
    return true;
}

bool readVersionTable(const toml::node& node, VersionInfo& out, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'resources.version' must be a table";
        return false;
    }
    VersionInfo info;
    const std::pair<const char*, std::string*> fields[] = {
        {"file_version", &info.fileVersion},   {"product_version", &info.productVersion},
        {"company", &info.company},            {"description", &info.description},
        {"copyright", &info.copyright},        {"original_filename", &info.originalFilename},
        {"product_name", &info.productName},
    };
    for (auto&& [k, v] : *table) {
        std::string* target = nullptr;
        for (const auto& f : fields)
            if (k.str() == f.first) target = f.second;
        if (!target) {
            error = where(v) + "unknown key '" + std::string(k.str()) +
                    "' in 'resources.version' (expected file_version, product_version, company, "
                    "description, copyright, original_filename, product_name)";
            return false;
        }
        auto s = v.as_string();
        if (!s) {
            error = where(v) + "'" + std::string(k.str()) + "' in 'resources.version' must be a string, not " +
                    typeName(v);
            return false;
        }
        *target = s->get();
        uint64_t number;
        if ((target == &info.fileVersion || target == &info.productVersion) &&
            !parseVersionNumber(*target, number)) {
            error = where(v) + "'" + std::string(k.str()) + "' = \"" + *target +
                    "\" must be one to four numbers 0-65535 separated by dots (\"1.2.3.4\")";
            return false;
        }
    }
    out = std::move(info);
    return true;
}

bool readResourcesTable(const toml::node& node, const std::string& baseDir, ResourceSettings& out,
                        std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'resources' must be a table";
        return false;
    }
    ResourceSettings settings;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        if (key == "icon") {
            std::vector<uint8_t> ico;
            std::vector<IconImage> images;
            if (!resourceFile(v, "icon", baseDir, ico, error)) return false;
            if (!parseIcon(ico, images, error)) {
                error = where(v) + "resources icon '" + v.as_string()->get() + "': " + error;
                return false;
            }
            settings.icon = std::move(ico);
        } else if (key == "splash") {
            std::vector<uint8_t> image;
            if (!resourceFile(v, "splash", baseDir, image, error)) return false;
            if (!isSplashImage(image)) {
                error = where(v) + "resources splash '" + v.as_string()->get() +
                        "' is not a PNG, GIF or JPEG image";
                return false;
            }
            settings.splash = std::move(image);
        } else if (key == "execution_level") {
            auto s = v.as_string();
            for (const auto& l : executionLevels)
                if (s && s->get() == l.name) settings.executionLevel = l.level;
            if (!settings.executionLevel) {
                error = where(v) + "'execution_level' in 'resources' must be \"asInvoker\", "
                        "\"highestAvailable\" or \"requireAdministrator\"";
                return false;
            }
        } else if (key == "dpi_aware") {
            if (auto b = v.as_boolean()) {
                settings.dpiAwareness = b->get() ? DpiAwareness::system : DpiAwareness::unaware;
            } else if (auto s = v.as_string(); s && s->get() == "permonitorv2") {
                settings.dpiAwareness = DpiAwareness::perMonitorV2;
            } else {
                error = where(v) + "'dpi_aware' in 'resources' must be true, false or \"permonitorv2\"";
                return false;
            }
        } else if (key == "version") {
            VersionInfo info;
            if (!readVersionTable(v, info, error)) return false;
            settings.version = std::move(info);
        } else {
            error = where(v) + "unknown key '" + key +
                    "' in 'resources' (expected icon, splash, execution_level, dpi_aware, version)";
            return false;
        }
    }
    out = std::move(settings);
    return true;
}

}  // namespace plmpack::toml_detail
