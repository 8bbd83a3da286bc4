#include "base/registry_key.h"

#include <vector>

#include "base/codepage.h"
#include "base/limits.h"

bool RegistryKey::open(HKEY parent, const std::string& path, REGSAM access, LONG* error) {
    LONG result = RegOpenKeyExA(parent, path.c_str(), 0, access, key_.receive());
    if (error) *error = result;
    if (result != ERROR_SUCCESS) key_.release();
    return key_.valid();
}

bool RegistryKey::create(HKEY parent, const std::string& path) {
    LONG result = RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  key_.receive(), nullptr);
    if (result != ERROR_SUCCESS) key_.release();
    return key_.valid();
}

void RegistryKey::close() { key_.reset(); }

bool RegistryKey::queryBytes(const char* name, size_t maxBytes, std::string& data, LONG* result,
                             DWORD* type) const {
    data.clear();
    std::vector<BYTE> buffer(maxBytes > 0 ? maxBytes : 1);
    DWORD size = DWORD(maxBytes);
    DWORD valueType = REG_NONE;
    LONG status = key_.valid() ? RegQueryValueExA(key_.get(), name, nullptr, &valueType, buffer.data(), &size)
                               : ERROR_INVALID_HANDLE;
    if (result) *result = status;
    if (type) *type = valueType;
    if (status != ERROR_SUCCESS || size > maxBytes) return false;
    data.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return true;
}

bool RegistryKey::queryText(const char* name, size_t maxBytes, std::string& text, LONG* result, DWORD* type) const {
    // Read wide and, for a string, converted exactly: the narrow call
    // best-fits, so a path value would name a look-alike folder. Other types
    // arrive as their bytes, as the narrow call gives them.
    text.clear();
    const size_t maxChars = maxBytes > 0 ? maxBytes : 1;
    std::wstring buffer(maxChars, L'\0');
    DWORD size = DWORD(maxChars * sizeof(wchar_t));
    DWORD valueType = REG_NONE;
    LONG status = key_.valid() ? RegQueryValueExW(key_.get(), fromFileApiNarrow(name).c_str(), nullptr, &valueType,
                                          reinterpret_cast<BYTE*>(&buffer[0]), &size)
                       : ERROR_INVALID_HANDLE;
    if (type) *type = valueType;
    const bool string = valueType == REG_SZ || valueType == REG_EXPAND_SZ;
    if (status == ERROR_SUCCESS) {
        if (string) {
            buffer.resize(size / sizeof(wchar_t));
            if (!toFileApiNarrow(buffer.substr(0, buffer.find(L'\0')), text)) status = ERROR_NO_UNICODE_TRANSLATION;
        } else {
            text.assign(reinterpret_cast<const char*>(buffer.data()), size);
            text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        }
        if (text.size() > maxBytes) status = ERROR_MORE_DATA;
    }
    if (result) *result = status;
    if (status != ERROR_SUCCESS) text.clear();
    return status == ERROR_SUCCESS;
}

std::vector<std::string> RegistryKey::subkeyNames() const {
    std::vector<std::string> names;
    if (!key_.valid()) return names;
    std::vector<char> name(kPathChars);
    std::vector<char> keyClass(kPathChars);
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = DWORD(name.size());
        DWORD classSize = DWORD(keyClass.size());
        LONG status = RegEnumKeyExA(key_.get(), index, name.data(), &nameSize, nullptr, keyClass.data(), &classSize, nullptr);
        // Names are at most 255 characters, so any other failure means the key went away.
        if (status != ERROR_SUCCESS) break;
        names.emplace_back(name.data(), nameSize);
    }
    return names;
}
