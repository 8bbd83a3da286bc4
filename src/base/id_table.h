// Values by numeric id, as the launcher data block carries them: a few
// hundred entries, filled once and then looked up. A flat list searched in
// order keeps the ordered tree of the C++ library (and its balancing code)
// out of the stub.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

template <typename T>
class IdTable {
public:
    // The value of the id, added empty when absent.
    T& operator[](int id) {
        if (T* value = lookup(id)) return *value;
        entries_.emplace_back(id, T());
        return entries_.back().second;
    }
    // The value of the id, or null when absent.
    const T* find(int id) const { return const_cast<IdTable*>(this)->lookup(id); }
    // The value of a present id; an absent one ends the process, as the
    // library's checked access would without exceptions.
    const T& at(int id) const {
        if (const T* value = find(id)) return *value;
        std::abort();
    }
    size_t count(int id) const { return find(id) != nullptr ? 1 : 0; }
    bool empty() const { return entries_.empty(); }
    // Removes the id's value; how many were removed (0 or 1).
    size_t erase(int id) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == id) {
                entries_.erase(entries_.begin() + i);
                return 1;
            }
        }
        return 0;
    }
    void clear() { entries_.clear(); }

private:
    T* lookup(int id) {
        for (std::pair<int, T>& entry : entries_) {
            if (entry.first == id) return &entry.second;
        }
        return nullptr;
    }

    std::vector<std::pair<int, T>> entries_;
};
