// Small image files made by code, so tests need no binary fixtures: icons
// with several sizes and PNG images. Pure C++, for every target.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A PNG of w x h pixels (RGBA, uncompressed deflate blocks); `seed` varies the pixels.
std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint8_t seed = 0);

struct IconSize {
    uint32_t size;  // width = height, 1..256
    bool png;       // stored as PNG instead of a bitmap
};
// An .ico file laid out as icon editors write it: directory, then the images in order.
std::vector<uint8_t> makeIco(const std::vector<IconSize>& sizes, uint8_t seed = 0);

// The usual application icon: 16, 32 and 48 pixel bitmaps and a 256 pixel PNG.
std::vector<uint8_t> applicationIco(uint8_t seed = 0);

}  // namespace fixtures
