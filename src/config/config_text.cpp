#include "config/config_text.h"

#include <windows.h>

#include "base/format.h"
#include "base/limits.h"
#include "base/text.h"
#include "files/paths.h"
#include "format/config_keys.h"

bool configTextsAreUtf8() { return getConfigInt(ConfigKey::utf8_texts) != 0; }

std::wstring decodeConfigText(const std::string& bytes) {
    if (!configTextsAreUtf8()) return widenBytes(bytes);
    std::wstring wide;
    if (bytes.empty()) return wide;
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return widenBytes(bytes);
    wide.assign(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &wide[0], n);
    return wide;
}

std::wstring getConfigTextW(int id, size_t bufferChars) {
    if (!configTextsAreUtf8()) return getConfigStringW(id, bufferChars);
    // Decoded whole: a cut in the bytes could split a UTF-8 sequence.
    return cutTo(decodeConfigText(dupConfigString(id)), bufferChars);
}

std::wstring applicationNameW() {
    std::wstring name = getConfigTextW(ConfigKey::app_name, kPathChars);
    if (!name.empty()) return name;
    const std::wstring& path = getLauncherPathW();
    name = path.substr(path.find_last_of(L'\\') + 1);
    name.resize(name.size() > 4 && name[name.size() - 4] == L'.' ? name.size() - 4 : name.size());
    return name;
}
