#include "support/image_fixtures.h"

#include <algorithm>

namespace fixtures {

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void put32be(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32be(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32be(png, crc32(body.data(), body.size()));
}

uint8_t pixel(uint32_t x, uint32_t y, int channel, uint8_t seed) {
    return uint8_t(x * 7 + y * 13 + channel * 61 + seed * 29);
}

}  // namespace

std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) raw.push_back(c == 3 ? 0xFF : pixel(x, y, c, seed));
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {  // stored deflate blocks of at most 65535 bytes
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        put16(z, uint32_t(n));
        put16(z, uint32_t(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    put32be(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32be(header, width);
    put32be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> makeIco(const std::vector<IconSize>& sizes, uint8_t seed) {
    std::vector<std::vector<uint8_t>> images;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint32_t s = sizes[i].size;
        const uint8_t imageSeed = uint8_t(seed + i);
        if (sizes[i].png) {
            images.push_back(makePng(s, s, imageSeed));
            continue;
        }
        std::vector<uint8_t> dib;
        const uint32_t maskRow = (s + 31) / 32 * 4;
        put32(dib, 40);
        put32(dib, s);
        put32(dib, 2 * s);  // colour rows and mask rows
        put16(dib, 1);
        put16(dib, 32);
        put32(dib, 0);
        put32(dib, s * s * 4 + maskRow * s);
        for (int k = 0; k < 4; ++k) put32(dib, 0);
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x)
                for (int c = 0; c < 4; ++c) dib.push_back(c == 3 ? 0xFF : pixel(x, y, c, imageSeed));
        dib.insert(dib.end(), size_t(maskRow) * s, 0);
        images.push_back(dib);
    }
    std::vector<uint8_t> ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, uint32_t(sizes.size()));
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint32_t s = sizes[i].size;
        ico.push_back(uint8_t(s == 256 ? 0 : s));
        ico.push_back(uint8_t(s == 256 ? 0 : s));
        ico.push_back(0);
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, uint32_t(images[i].size()));
        put32(ico, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

std::vector<uint8_t> applicationIco(uint8_t seed) {
    return makeIco({{16, false}, {32, false}, {48, false}, {256, true}}, seed);
}

}  // namespace fixtures
