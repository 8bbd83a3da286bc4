// Small text rules that several layers share: the pieces of a separated list,
// prefix and suffix tests, and cutting a text to a buffer's capacity. No
// system calls.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The non-empty pieces of a list in their order: runs of the separator, one
// at either end and an empty list give no piece.
std::vector<std::string> splitList(const std::string& text, char separator = ';');

template <typename Text>
bool startsWith(const Text& text, const typename Text::value_type* prefix) {
    return text.rfind(prefix, 0) == 0;
}

template <typename Text>
bool endsWith(const Text& text, const typename Text::value_type* suffix) {
    const Text tail = suffix;
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Cuts the text to what a buffer of capacity characters holds: capacity - 1
// characters and the terminator. True when something was cut.
template <typename Text>
bool cutToCapacity(Text& text, size_t capacity) {
    if (capacity == 0 || text.size() <= capacity - 1) return false;
    text.resize(capacity - 1);
    return true;
}

// The same, as a copy.
template <typename Text>
Text cutTo(Text text, size_t capacity) {
    cutToCapacity(text, capacity);
    return text;
}
