#include "launch/exact_properties.h"

namespace {

void appendEncoded(std::string& out, const std::string& utf8) {
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char byte : utf8) {
        const bool plain = byte > 0x20 && byte < 0x7F && byte != '%' && byte != '=' && byte != ';';
        if (plain) {
            out += char(byte);
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
}

}  // namespace

bool splitPropertyOption(const std::wstring& option, std::wstring& name, std::wstring& value) {
    if (option.size() < 3 || option.compare(0, 2, L"-D") != 0) return false;
    const size_t equals = option.find(L'=');
    name = option.substr(2, equals == std::wstring::npos ? std::wstring::npos : equals - 2);
    value = equals == std::wstring::npos ? std::wstring() : option.substr(equals + 1);
    return !name.empty();
}

void appendExactProperty(std::string& list, const std::string& utf8Name, const std::string& utf8Value) {
    if (!list.empty()) list += ';';
    appendEncoded(list, utf8Name);
    list += '=';
    appendEncoded(list, utf8Value);
}
