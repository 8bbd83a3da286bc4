#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "format/config_keys.h"
#include "internal.h"
#include "plmpack/plmpack.h"

namespace fs = std::filesystem;

namespace plmpack {

namespace detail {

namespace {

// The device name a file name part stands for on Windows ("CON", "com1.txt",
// "nul .jar"), or "" for an ordinary name.
std::string reservedDeviceName(const std::string& part) {
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : fixed)
        if (stem == device) return stem;
    const bool numbered = stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
                          stem[3] >= '1' && stem[3] <= '9';
    return numbered ? stem : "";
}

}  // namespace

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
    for (const std::string& part : {folder, file}) {
        if (part.empty()) continue;
        // Windows drops them, so the file would land under another name.
        if (part.back() == '.' || part.back() == ' ') {
            error = "included file name '" + name + "' has a part that ends in a dot or a blank";
            return false;
        }
        const std::string device = reservedDeviceName(part);
        if (!device.empty()) {
            error = "included file name '" + name + "' uses '" + device +
                    "', which Windows reserves for a device (with any extension): choose another name";
            return false;
        }
    }
    return true;
}

void fillVersionDefaults(VersionInfo& info, const std::string& name, const std::string& version,
                         const std::string& outputName) {
    if (info.fileVersion.empty()) info.fileVersion = version.empty() ? "1.0" : version;
    if (info.productVersion.empty() && !version.empty()) info.productVersion = version;
    if (info.productName.empty()) info.productName = name;
    if (info.description.empty()) info.description = name;
    if (info.originalFilename.empty()) info.originalFilename = outputName;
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

// A new file at `path`: creation fails when anything, a link included,
// already has that name, so an output folder shared with others cannot
// redirect the write.
class NewFile {
public:
    explicit NewFile(const fs::path& path) {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
#else
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
    }
    ~NewFile() { close(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

#ifdef _WIN32
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) return false;
            data += written;
            size -= written;
        }
        return true;
    }
    bool close() {
        const bool ok = !isOpen() || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }
#else
    bool isOpen() const { return fd_ >= 0; }
    bool write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    bool close() {
        const bool ok = !isOpen() || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
#endif

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

}  // namespace

namespace detail {

bool writeNewFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const fs::path file = fs::u8path(path);
    NewFile out(file);
    if (!out.isOpen()) {
        error = "cannot create '" + path + "'";
        return false;
    }
    const bool written = out.write(data.data(), data.size());
    if (!out.close() || !written) {
        std::error_code ec;
        fs::remove(file, ec);
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace detail

namespace {

// Tries a few random names: one that exists already is never reused.
constexpr int tempNameAttempts = 16;

bool writeFileImpl(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const fs::path target = fs::u8path(path);
    std::random_device random;
    fs::path temp;
    bool created = false;
    for (int attempt = 0; attempt < tempNameAttempts && !created; ++attempt) {
        temp = target;
        temp += ".tmp" + std::to_string(random() % 1000000);
        created = detail::writeNewFile(temp.u8string(), data, error);
        if (!created && error.rfind("cannot write", 0) == 0) return false;
    }
    if (!created) return false;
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

// The subsystem field of the stub's optional header (2 GUI, 3 console), or 0.
uint16_t stubSubsystem(const std::vector<uint8_t>& stub) {
    auto read = [&](size_t at, size_t size) -> uint32_t {
        if (at > stub.size() || stub.size() - at < size) return 0;
        uint32_t v = 0;
        for (size_t i = 0; i < size; ++i) v |= uint32_t(stub[at + i]) << (8 * i);
        return v;
    };
    if (read(0, 2) != 0x5A4D) return 0;
    const uint32_t pe = read(60, 4);
    if (read(pe, 4) != 0x4550 || read(size_t(pe) + 20, 2) < 70) return 0;
    return static_cast<uint16_t>(read(size_t(pe) + 24 + 68, 2));
}

bool showsDialogs(const LauncherConfig& config) {
    const std::string* type = config.get(ConfigKey::app_type);
    const long value = type ? std::strtol(type->c_str(), nullptr, 10) : 0;
    return value == 1 || value == 5;
}

bool buildWith(const std::string& tomlPath, const std::string& outPath, const BuildOptions& options,
               std::string& error) {
    std::vector<uint8_t> text, stub, exe;
    LauncherConfig config;
    if (!readFile(tomlPath, text, error)) return false;
    const std::string baseDir = fs::u8path(tomlPath).parent_path().u8string();
    TomlOptions toml;
    toml.build = true;
    toml.outputName = fs::u8path(outPath).filename().u8string();
    if (!options.packerDir.empty()) toml.runtimeJar = detail::joinPath(options.packerDir, runtimeJarPath);
    if (!configFromToml(std::string(text.begin(), text.end()), baseDir, toml, config, error)) {
        error = tomlPath + ": " + error;
        return false;
    }
    std::string stubPath = options.stubPath;
    if (stubPath.empty()) {
        const char* name = showsDialogs(config) ? guiStubName : consoleStubName;
        if (options.packerDir.empty()) {
            error = std::string("no stub: give --stub ") + name;
            return false;
        }
        stubPath = detail::joinPath(options.packerDir, name);
        std::error_code ec;
        if (!fs::exists(fs::u8path(stubPath), ec)) {
            error = "the " + std::string(showsDialogs(config) ? "GUI" : "console") + " stub " + name +
                    " is not beside the packer ('" + stubPath + "'): build it (make dist) or give --stub";
            return false;
        }
    }
    if (!readFile(stubPath, stub, error)) return false;
    // The stub's version block names the launcher's own product: an
    // executable that asked for none gets one that names the application.
    std::vector<Resource> stubResources;
    std::string ignored;
    if (!config.resources.version && readResources(stub, stubResources, ignored)) {
        for (const Resource& r : stubResources) {
            if (r.type.name.empty() && r.type.number == ResourceType::version) {
                VersionInfo info;
                const std::string* name = config.get(ConfigKey::app_name);
                detail::fillVersionDefaults(info, name ? *name : "", "", toml.outputName);
                config.resources.version = std::move(info);
                break;
            }
        }
    }
    // A GUI program has no console: with dialogs off its errors would reach no one.
    if (stubSubsystem(stub) == 2 && !showsDialogs(config)) {
        error = tomlPath + ": the stub '" + stubPath + "' is a GUI program, but this configuration "
                "sends errors to standard error, which a GUI program does not have: use kind = "
                "\"console\" with the console stub " + consoleStubName + ", or kind = \"gui\" "
                "(app_type = 1)";
        return false;
    }
    if (!buildExecutable(stub, config, exe, error)) {
        error = stubPath + ": " + error;
        return false;
    }
    if (!checkSplashResource(config, exe, error)) {
        error = tomlPath + ": " + error;
        return false;
    }
    return writeFile(outPath, exe, error);
}

}  // namespace

bool buildFromFiles(const std::string& tomlPath, const std::string& outPath, const BuildOptions& options,
                    std::string& error) {
    try {
        return buildWith(tomlPath, outPath, options, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

bool buildFromFiles(const std::string& tomlPath, const std::string& stubPath,
                    const std::string& outPath, std::string& error) {
    return buildFromFiles(tomlPath, outPath, BuildOptions{stubPath, ""}, error);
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
