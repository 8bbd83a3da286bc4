// Little-endian byte helpers and one bounds-checked cursor, shared by every
// reader and writer of the packer. Not part of the library API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plmpack::detail {

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// Writers into a buffer: false, and nothing written, when the field does
// not lie inside it.
inline bool setBytes(std::vector<uint8_t>& v, size_t at, uint64_t x, int n) {
    if (at > v.size() || size_t(n) > v.size() - at) return false;
    for (int i = 0; i < n; ++i) v[at + size_t(i)] = static_cast<uint8_t>(x >> (8 * i));
    return true;
}
inline bool set16(std::vector<uint8_t>& v, size_t at, uint16_t x) { return setBytes(v, at, x, 2); }
inline bool set32(std::vector<uint8_t>& v, size_t at, uint32_t x) { return setBytes(v, at, x, 4); }
inline bool set64(std::vector<uint8_t>& v, size_t at, uint64_t x) { return setBytes(v, at, x, 8); }

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void padTo(std::vector<uint8_t>& out, size_t alignment) {
    while (out.size() % alignment) out.push_back(0);
}
inline uint64_t alignUp(uint64_t v, uint64_t a) { return a ? (v + a - 1) / a * a : v; }

// True when [offset, offset + size) lies inside a buffer of `total` bytes;
// 64-bit sums, so no argument can wrap it.
inline bool fitsIn(uint64_t total, uint64_t offset, uint64_t size) {
    return offset <= total && size <= total - offset;
}

// Bounds-checked cursor over [pos, end) of a buffer.
class Reader {
public:
    Reader(const uint8_t* data, size_t end, size_t pos = 0) : data_(data), pos_(pos), end_(end) {}
    size_t remaining() const { return end_ - pos_; }
    size_t pos() const { return pos_; }

    bool u32(uint32_t& v) {
        if (remaining() < 4) return false;
        v = get32(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool i64(int64_t& v) {
        if (remaining() < 8) return false;
        v = static_cast<int64_t>(get64(data_ + pos_));
        pos_ += 8;
        return true;
    }
    const uint8_t* bytes(size_t n) {
        if (remaining() < n) return nullptr;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t pos_;
    size_t end_;
};

}  // namespace plmpack::detail
