#include "support/resource_check.h"

#include <windows.h>

#include "support/process_runner.h"

namespace {

// The executable loaded for its resources only; freed at scope end.
class DataModule {
public:
    explicit DataModule(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~DataModule() {
        if (module_) FreeLibrary(module_);
    }
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
    HMODULE get() const { return module_; }

    // The bytes of one resource; false when it is missing.
    bool bytes(const wchar_t* type, const wchar_t* name, std::vector<uint8_t>& out) const {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return false;
        HGLOBAL loaded = LoadResource(module_, found);
        const DWORD size = SizeofResource(module_, found);
        const uint8_t* p = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
        if (!p && size) return false;
        out.assign(p, p + size);
        return true;
    }

private:
    HMODULE module_;
};

uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}
uint16_t get16(const std::vector<uint8_t>& v, size_t at) { return uint16_t(v[at] | v[at + 1] << 8); }

BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    std::wstring* out = reinterpret_cast<std::wstring*>(param);
    *out = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name)) : std::wstring(name);
    return FALSE;  // the first one is the application's icon
}

std::string versionText(DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
           std::to_string(LOWORD(ls));
}

}  // namespace

std::string checkSplashResource(const std::wstring& exe, const std::vector<uint8_t>& image) {
    DataModule module(exe);
    if (!module.get()) return "cannot load " + narrow(exe) + " as a data file: error " + std::to_string(GetLastError());
    std::vector<uint8_t> data;
    if (!module.bytes(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(10000), data)) return "no RT_RCDATA 10000";
    if (data != image)
        return "RT_RCDATA 10000 has " + std::to_string(data.size()) + " bytes that differ from the image's " +
               std::to_string(image.size());
    return "";
}

std::string checkIconResource(const std::wstring& exe, const std::vector<uint8_t>& ico) {
    DataModule module(exe);
    if (!module.get()) return "cannot load " + narrow(exe) + " as a data file";
    std::wstring groupName;
    EnumResourceNamesW(module.get(), MAKEINTRESOURCEW(14), firstName, reinterpret_cast<LONG_PTR>(&groupName));
    if (groupName.empty()) return "no icon group";
    std::vector<uint8_t> group;
    if (!module.bytes(MAKEINTRESOURCEW(14), groupName.c_str(), group) || group.size() < 6) return "icon group unreadable";
    const size_t count = get16(ico, 4);
    if (get16(group, 4) != count || group.size() < 6 + 14 * count)
        return "icon group lists " + std::to_string(get16(group, 4)) + " images, the file has " + std::to_string(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t f = 6 + 16 * i, g = 6 + 14 * i;
        const std::vector<uint8_t> image(ico.begin() + get32(ico, f + 12), ico.begin() + get32(ico, f + 12) + get32(ico, f + 8));
        const uint16_t id = get16(group, g + 12);
        if (group[g] != ico[f] || group[g + 1] != ico[f + 1] || get16(group, g + 6) != get16(ico, f + 6) ||
            get32(group, g + 8) != image.size())
            return "icon group entry " + std::to_string(i + 1) + " does not describe image " + std::to_string(i + 1);
        std::vector<uint8_t> data;
        if (!module.bytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id), data)) return "no RT_ICON " + std::to_string(id);
        if (data != image) return "RT_ICON " + std::to_string(id) + " differs from image " + std::to_string(i + 1);
    }
    return "";
}

std::string checkVersionResource(const std::wstring& exe, const std::string& fileVersion,
                                 const std::string& productVersion,
                                 const std::map<std::string, std::string>& strings) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    if (!size) return "no version information: error " + std::to_string(GetLastError());
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) return "GetFileVersionInfo failed";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return "no fixed file information";
    if (fixed->dwSignature != 0xFEEF04BD) return "fixed file information has a wrong signature";
    const std::string file = versionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    const std::string product = versionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    if (file != fileVersion) return "file version " + file + ", expected " + fileVersion;
    if (product != productVersion) return "product version " + product + ", expected " + productVersion;
    DWORD* translation = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 4 || *translation != 0x04B00409)
        return "translation is not US English / UTF-16";
    for (const auto& [key, value] : strings) {
        const std::wstring query = L"\\StringFileInfo\\040904B0\\" + widen(key);
        wchar_t* text = nullptr;
        if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
            return "no version string " + key;
        const std::string got = narrow(std::wstring(text, length && !text[length - 1] ? length - 1 : length));
        if (got != value) return "version string " + key + " is \"" + got + "\", expected \"" + value + "\"";
    }
    return "";
}

std::string checkManifestResource(const std::wstring& exe, const std::vector<std::string>& texts) {
    DataModule module(exe);
    if (!module.get()) return "cannot load " + narrow(exe) + " as a data file";
    std::vector<uint8_t> data;
    if (!module.bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), data)) return "no manifest 1";
    const std::string manifest(data.begin(), data.end());
    for (const auto& t : texts)
        if (manifest.find(t) == std::string::npos) return "manifest lacks " + t;
    return "";
}
