// Edits of a packed launcher's image headers for tests of the block walk.
#pragma once
#include <cstdint>
#include <vector>

// Adds a section without raw data whose raw-data pointer is rawPointer; the
// image still loads, but the block walk now starts at rawPointer.
bool addEmptyLastSection(std::vector<uint8_t>& exe, uint32_t rawPointer);
