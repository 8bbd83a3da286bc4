// Launcher data blocks written by hand, field by field, so that a reader is
// checked against the format rather than against the packer, and a test can
// cut a block at any field or give a field any value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "format/launcher_data_format.h"

struct BlockBytes {
    std::vector<uint8_t> bytes;

    BlockBytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back((uint32_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    BlockBytes& i64(int64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back((uint64_t(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    // Bytes as they are, without a count.
    BlockBytes& raw(const std::string& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // A counted narrow text: its byte count, then its bytes.
    BlockBytes& text(const std::string& s) { return i32(int32_t(s.size())).raw(s); }
    // A counted UTF-16 text: its byte count, then its units, low byte first.
    BlockBytes& wtext(const std::u16string& s) {
        i32(int32_t(s.size() * 2));
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c & 0xFF));
            bytes.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
    // The magic, two zero words and a zero position.
    BlockBytes& header() { return i32(int32_t(LauncherData::magic)).i32(0).i32(0).i64(0); }
};
