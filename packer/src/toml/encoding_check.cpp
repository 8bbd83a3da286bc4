// The configuration file's encoding, checked before parsing.
#include <cstdint>
#include <string>

#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

// A file saved as UTF-16 reaches the parser as bytes with zeros between them.
bool checkEncoding(const std::string& text, std::string& error) {
    const bool bom = text.size() >= 2 && ((uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE) ||
                                          (uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF));
    if (bom || text.find('\0') != std::string::npos) {
        error = "the file is UTF-16 (or holds zero bytes); save it as UTF-8 (in Notepad: Save as, "
                "Encoding UTF-8)";
        return false;
    }
    return true;
}

}  // namespace plmpack::toml_detail
