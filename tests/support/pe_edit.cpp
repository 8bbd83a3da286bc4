#include "support/pe_edit.h"

namespace {
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t alignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }
}  // namespace

bool addEmptyLastSection(std::vector<uint8_t>& exe, uint32_t rawPointer) {
    if (exe.size() < 64) return false;
    uint32_t h = get32(exe, 60);
    if (h + 24 + 240 > exe.size()) return false;
    uint32_t n = exe[h + 6] | exe[h + 7] << 8;
    uint32_t s = exe[h + 20] | exe[h + 21] << 8;
    uint32_t optional = h + 24;
    uint32_t sectionAlignment = get32(exe, optional + 32);
    uint32_t sizeOfHeaders = get32(exe, optional + 60);
    uint32_t table = optional + s;
    uint32_t last = table + 40 * (n - 1);
    uint32_t entry = table + 40 * n;
    if (n == 0 || entry + 40 > sizeOfHeaders) return false;
    for (uint32_t i = entry; i < entry + 40; ++i) {
        if (exe[i] != 0) return false;
    }
    uint32_t va = alignUp(get32(exe, last + 12) + get32(exe, last + 8), sectionAlignment);
    const char name[8] = {'.', 'p', 'a', 'd', 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) exe[entry + i] = uint8_t(name[i]);
    put32(exe, entry + 8, 0x1000);        // virtual size
    put32(exe, entry + 12, va);           // virtual address
    put32(exe, entry + 16, 0);            // raw data size
    put32(exe, entry + 20, rawPointer);   // raw data pointer
    put32(exe, entry + 36, 0xC0000080);   // uninitialised data, read/write
    exe[h + 6] = uint8_t(n + 1);
    exe[h + 7] = uint8_t((n + 1) >> 8);
    put32(exe, optional + 56, alignUp(va + 0x1000, sectionAlignment));  // size of image
    return true;
}
