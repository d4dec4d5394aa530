// The manager's list of names, drive roots and paths. It owns copies of its texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keystead {

class CStrArray {
public:
    // Entries that growing adds are empty.
    void SetSize(int size) { strings_.resize(static_cast<size_t>(size)); }

    void SetAt(int index, std::string_view text) {
        std::string copy(text);  // Before growing: the text may be one of the entries.
        if (index >= size()) {
            SetSize(index + 1);
        }
        strings_.at(static_cast<size_t>(index)) = std::move(copy);
    }

    // Returns the new entry's index.
    int Add(std::string_view text) {
        SetAt(size(), text);
        return size() - 1;
    }

    void RemoveAll() { strings_.clear(); }

    int size() const { return static_cast<int>(strings_.size()); }
    const std::string& operator[](int index) const {
        return strings_.at(static_cast<size_t>(index));
    }
    auto begin() const { return strings_.begin(); }
    auto end() const { return strings_.end(); }

private:
    std::vector<std::string> strings_;
};

}  // namespace keystead
