// An open registry key that closes itself, and the reads the JVM sources and
// the version cache make through it. Names and texts are narrow strings in
// the active code page.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/scoped_handle.h"

class RegistryKey {
public:
    RegistryKey() = default;

    // The platform's result code is stored through error when given.
    bool open(HKEY parent, const std::string& path, REGSAM access = KEY_READ, LONG* error = nullptr);
    // Creates the key when it is missing (non-volatile, full access).
    bool create(HKEY parent, const std::string& path);
    void close();
    HKEY get() const { return key_.get(); }

    // The raw bytes of a value that fits in maxBytes; result gets the query's
    // code and type the value's registry type.
    bool queryBytes(const char* name, size_t maxBytes, std::string& data, LONG* result = nullptr,
                    DWORD* type = nullptr) const;
    // A value read as text: its bytes up to the first zero.
    bool queryText(const char* name, size_t maxBytes, std::string& text, LONG* result = nullptr,
                   DWORD* type = nullptr) const;
    // The names of the direct subkeys, in enumeration order.
    std::vector<std::string> subkeyNames() const;

private:
    ScopedKey key_;
};
