#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

#include "format/config_keys.h"
#include "internal.h"
#include "plmpack/plmpack.h"

namespace fs = std::filesystem;

namespace plmpack {

namespace detail {

bool checkIncludedName(const std::string& name, std::string& error) {
    const size_t slash = name.find('\\');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (name.find('\\', slash == std::string::npos ? name.size() : slash + 1) != std::string::npos) {
        error = "included file name '" + name +
                "' has more than one directory level (at most one backslash)";
        return false;
    }
    if (file.empty() || (slash != std::string::npos && folder.empty())) {
        error = "included file name '" + name + "' has an empty part";
        return false;
    }
    for (const std::string& part : {folder, file}) {
        if (part == "." || part == "..") {
            error = "included file name '" + name + "' may not use '.' or '..'";
            return false;
        }
    }
    // ';' separates the names in key 2003; the others are not file name characters on Windows.
    if (name.find_first_of(";/:*?\"<>|") != std::string::npos) {
        error = "included file name '" + name + "' contains one of ; / : * ? \" < > |";
        return false;
    }
    return true;
}

std::string joinPath(const std::string& base, const std::string& relative) {
    const fs::path rel = fs::u8path(relative);
    if (rel.is_absolute() || base.empty()) return rel.u8string();
    return (fs::u8path(base) / rel).u8string();
}

}  // namespace detail

namespace {

bool readFileImpl(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    if (!fs::exists(status)) {
        error = "cannot open '" + path + "': no such file";
        return false;
    }
    if (fs::is_directory(status)) {
        error = "cannot open '" + path + "': it is a folder";
        return false;
    }
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    out.swap(data);
    return true;
}

bool replaceFile(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
#endif
}

bool writeFileImpl(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const fs::path target = fs::u8path(path);
    std::random_device random;
    fs::path temp = target;
    temp += ".tmp" + std::to_string(random() % 1000000);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create '" + temp.u8string() + "'";
            return false;
        }
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            error = "cannot write '" + temp.u8string() + "'";
            return false;
        }
    }
    if (!replaceFile(temp, target)) {
        std::error_code ec;
        fs::remove(temp, ec);
        error = "cannot replace '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    try {
        return readFileImpl(path, out, error);
    } catch (const std::exception& e) {
        error = "cannot read '" + path + "': " + e.what();
    }
    return false;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    try {
        return writeFileImpl(path, data, error);
    } catch (const std::exception& e) {
        error = "cannot write '" + path + "': " + e.what();
    }
    return false;
}

namespace {

bool nonZero(const LauncherConfig& config, int key) {
    const std::string* value = config.get(key);
    return value && std::strtol(value->c_str(), nullptr, 10) != 0;
}

// The launcher shows a splash only with both keys set, and then reads its
// image from the resources; without one the user would see nothing.
bool checkSplashResource(const LauncherConfig& config, const std::vector<uint8_t>& exe,
                         std::string& error) {
    if (!nonZero(config, ConfigKey::splash) || !nonZero(config, ConfigKey::splash_native)) return true;
    std::vector<Resource> resources;
    if (readResources(exe, resources, error)) {
        for (const Resource& r : resources)
            if (r.type.name.empty() && r.type.number == ResourceType::rcdata && r.name.name.empty() &&
                r.name.number == splashResourceId)
                return true;
    }
    error = "'splash' and 'splash_native' are set, but there is no splash image: add "
            "splash = \"IMAGE\" to [resources]";
    return false;
}

}  // namespace

bool buildFromFiles(const std::string& tomlPath, const std::string& stubPath,
                    const std::string& outPath, std::string& error) {
    try {
        std::vector<uint8_t> text, stub, exe;
        LauncherConfig config;
        if (!readFile(tomlPath, text, error)) return false;
        const std::string baseDir = fs::u8path(tomlPath).parent_path().u8string();
        if (!configFromToml(std::string(text.begin(), text.end()), baseDir, config, error)) {
            error = tomlPath + ": " + error;
            return false;
        }
        if (!readFile(stubPath, stub, error)) return false;
        if (!buildExecutable(stub, config, exe, error)) {
            error = stubPath + ": " + error;
            return false;
        }
        if (!checkSplashResource(config, exe, error)) {
            error = tomlPath + ": " + error;
            return false;
        }
        return writeFile(outPath, exe, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

bool extractIncludedFiles(const LauncherConfig& config, const std::string& dir, std::string& error) {
    try {
        for (const auto& file : config.includedFiles) {
            if (!detail::checkIncludedName(file.name, error)) return false;
            std::string relative = file.name;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const fs::path target = fs::u8path(detail::joinPath(dir, relative));
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            if (ec) {
                error = "cannot create folder '" + target.parent_path().u8string() + "'";
                return false;
            }
            if (!writeFile(target.u8string(), file.content, error)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace plmpack
