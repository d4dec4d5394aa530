// SEQUENCE OF and SET OF: a singly linked list that owns its elements and keeps their order.
// It is used as a container (range-for, push_back), or through positions: a position is the
// address of a node, and null stands for the place before the first one.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "pkitoolkit/src/asn1/runtime/errors.h"

/// The links of a list, whatever its elements are.
class PKI_API OssList : public asn1::Allocated {
public:
    OssList(const OssList&) = delete;
    OssList& operator=(const OssList&) = delete;

    void* first() const { return first_; }
    void* last() const { return last_; }
    /// Null after the last node.
    void* next(const void* position) const {
        return position != nullptr ? static_cast<const Link*>(position)->next : first_;
    }
    bool empty() const { return first_ == nullptr; }
    size_t size() const { return size_; }

protected:
    struct Link : asn1::Allocated {
        Link* next = nullptr;
    };

    OssList() = default;
    ~OssList() = default;

    void* link(void* position, Link* node) noexcept;
    /// Null if no node follows the position.
    Link* unlink(void* position) noexcept;
    void* splice(void* position, OssList& other) noexcept;
    void cut(void* from, const void* to, OssList& target) noexcept;
    void swap(OssList& other) noexcept;

private:
    Link*& linkAfter(void* position) {
        return position != nullptr ? static_cast<Link*>(position)->next : first_;
    }

    Link* first_ = nullptr;
    Link* last_ = nullptr;
    size_t size_ = 0;
};

namespace asn1 {

template <typename Element>
class PKI_API List : public OssList {
    struct Node : Link {
        Node() = default;
        explicit Node(Element&& value) : element(std::move(value)) {}

        Element element{};
    };

    template <typename Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(void* position) : link_(static_cast<Link*>(position)) {}

        Value& operator*() const { return static_cast<Node*>(link_)->element; }
        Value* operator->() const { return &**this; }
        Iterator& operator++() { return *this = Iterator(link_->next); }
        Iterator operator++(int) { return std::exchange(*this, Iterator(link_->next)); }
        bool operator==(const Iterator&) const = default;

    private:
        Link* link_ = nullptr;
    };

public:
    using value_type = Element;
    using iterator = Iterator<Element>;
    using const_iterator = Iterator<const Element>;

    List() = default;
    List(std::initializer_list<Element> elements) : List() { appendCopies(elements); }
    List(const List& other) : List() { appendCopies(other); }
    List(List&& other) noexcept { swap(other); }
    List& operator=(List other) noexcept {
        swap(other);
        return *this;
    }
    ~List() { clear(); }

    iterator begin() { return iterator(first()); }
    iterator end() { return {}; }
    const_iterator begin() const { return const_iterator(first()); }
    const_iterator end() const { return {}; }

    /// The list must not be empty.
    Element& front() { return *begin(); }
    const Element& front() const { return *begin(); }

    Element& push_back(Element element) { return *at(insert_after(last(), std::move(element))); }
    Element& emplace_back() { return *at(link(last(), new Node)); }

    void clear() noexcept {
        while (Link* node = unlink(nullptr)) {
            delete static_cast<Node*>(node);
        }
    }

    /// Null for the null position.
    Element* at(void* position) { return position != nullptr ? &*iterator(position) : nullptr; }
    const Element* at(void* position) const {
        return position != nullptr ? &*const_iterator(position) : nullptr;
    }

    /// These return the position of the new node.
    void* prepend(Element element) { return insert_after(nullptr, std::move(element)); }
    void* insert_after(void* position, Element element) {
        return link(position, new Node(std::move(element)));
    }

    /// These move all nodes of the other list here and return the first of them, if any.
    void* prepend(List* other) { return insert_after(nullptr, other); }
    void* insert_after(void* position, List* other) { return splice(position, *other); }

    /// Moves the nodes after `from`, up to and including `to` (null: the last), into a new list
    /// that the caller owns.
    List* extract_after(void* from, void* to) {
        auto* extracted = new List;
        cut(from, to, *extracted);
        return extracted;
    }

    /// These fail with kNoSuchNode.
    int remove_front() { return remove_after(nullptr); }
    int remove_after(void* position) {
        Link* node = unlink(position);
        if (node == nullptr) {
            return oss_call_error(kNoSuchNode);
        }
        delete static_cast<Node*>(node);
        return 0;
    }

    bool operator==(const List& other) const {
        if (size() != other.size()) {
            return false;
        }
        auto theirs = other.begin();
        for (const Element& element : *this) {
            if (!(element == *theirs++)) {
                return false;
            }
        }
        return true;
    }

private:
    template <typename Range>
    void appendCopies(const Range& elements) {
        for (const Element& element : elements) {
            push_back(element);
        }
    }
};

}  // namespace asn1
