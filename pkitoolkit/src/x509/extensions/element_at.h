// Access by an index that a caller of the toolkit has given.
#pragma once

#include <iterator>

namespace pkitoolkit {

// Null outside the list.
template <class List>
auto* elementAt(List& list, int index) {
    const bool inside = index >= 0 && static_cast<size_t>(index) < list.size();
    return inside ? &*std::next(list.begin(), index) : nullptr;
}

}  // namespace pkitoolkit
