#include "launch/exact_properties.h"

bool appendExactProperty(std::string& list, const std::string& utf8Option) {
    if (utf8Option.compare(0, 2, "-D") != 0 || utf8Option.size() < 3 || utf8Option[2] == '=') return false;
    static const char hex[] = "0123456789ABCDEF";
    if (!list.empty()) list += ';';
    bool nameDone = false;
    for (size_t i = 2; i < utf8Option.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(utf8Option[i]);
        if (byte == '=' && !nameDone) {
            nameDone = true;
            list += '=';
        } else if (byte > 0x20 && byte < 0x7F && byte != '%' && byte != '=' && byte != ';') {
            list += char(byte);
        } else {
            list += '%';
            list += hex[byte >> 4];
            list += hex[byte & 0x0F];
        }
    }
    if (!nameDone) list += '=';
    return true;
}

bool dropExactProperty(std::string& list, const std::string& utf8Option) {
    std::string entry;
    if (!appendExactProperty(entry, utf8Option)) return false;
    // The encoding is one to one: equal names have equal encoded names.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::string kept;
    bool dropped = false;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(start, end - start);
        if (piece.compare(0, name.size(), name) == 0) {
            dropped = true;
        } else {
            if (!kept.empty()) kept += ';';
            kept += piece;
        }
        start = end + 1;
    }
    list = kept;
    return dropped;
}
