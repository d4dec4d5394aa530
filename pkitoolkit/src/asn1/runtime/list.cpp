/*
 * Relinks nodes without allocating or freeing them; ownership moves with the node. A null position
 * means the place before the first node.
 */
#include "pkitoolkit/src/asn1/runtime/list.h"

void* OssList::link(void* position, Link* node) noexcept {
    node->next = std::exchange(linkAfter(position), node);
    if (node->next == nullptr) {
        last_ = node;
    }
    ++size_;
    return node;
}

OssList::Link* OssList::unlink(void* position) noexcept {
    Link* node = linkAfter(position);
    if (node == nullptr) {
        return nullptr;
    }
    linkAfter(position) = node->next;
    if (node == last_) {
        // Null when the list has become empty, as the position was then null.
        last_ = static_cast<Link*>(position);
    }
    --size_;
    return node;
}

void* OssList::splice(void* position, OssList& other) noexcept {
    // Splicing a list into itself would keep moving its own nodes and never finish.
    if (&other == this) {
        return nullptr;
    }
    void* firstMoved = other.first_;
    while (Link* node = other.unlink(nullptr)) {
        position = link(position, node);
    }
    return firstMoved;
}

void OssList::cut(void* from, const void* to, OssList& target) noexcept {
    // An empty range; the loop would miss `to` and move everything after it.
    if (to != nullptr && to == from) {
        return;
    }
    while (Link* node = unlink(from)) {
        if (target.link(target.last_, node) == to) {
            return;
        }
    }
}

void OssList::swap(OssList& other) noexcept {
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(size_, other.size_);
}
