// The names of included files: what the launcher can write, and key 2003's list.
#include <string>
#include <vector>

#include "block/included_names.h"

namespace plmpack::detail {

std::string reservedDeviceName(const std::string& part) {
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : fixed)
        if (stem == device) return stem;
    if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0) return "";
    // COM0 to COM9, and COM\u00b9 to COM\u00b3 (superscript one to three, in UTF-8).
    const std::string number = stem.substr(3);
    const bool digit = number.size() == 1 && number[0] >= '0' && number[0] <= '9';
    const bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    return digit || superscript ? stem : "";
}

bool isJarOrZip(const std::string& name) {
    std::string lower = name.size() > 4 ? name.substr(name.size() - 4) : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == ".jar" || lower == ".zip";
}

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

}  // namespace plmpack::detail
