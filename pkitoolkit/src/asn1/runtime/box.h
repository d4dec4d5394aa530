// An owned value whose class is known only at run time: the alternative of a CHOICE, or the
// decoded value of an open type.
#pragma once

#include <utility>

#include "pkitoolkit/src/export.h"

namespace asn1 {

/// What can be done with a value of one class on the heap.
struct ValueOps {
    void* (*create)();
    void* (*clone)(const void* value);
    void (*destroy)(void* value);
    bool (*equal)(const void* a, const void* b);
};

template <typename T>
inline constexpr ValueOps kValueOps{
    []() -> void* { return new T(); },
    [](const void* value) -> void* { return new T(*static_cast<const T*>(value)); },
    [](void* value) { delete static_cast<T*>(value); },
    [](const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    },
};

/// The number tells the holder which class the value has; an empty box has number 0.
class PKI_API Box {
public:
    Box() = default;
    /// Takes the value over.
    Box(int number, void* value, const ValueOps& ops)
        : number_(number), value_(value), ops_(&ops) {}
    Box(const Box& other);
    Box(Box&& other) noexcept;
    Box& operator=(Box other) noexcept;
    ~Box();

    template <typename T>
    static Box of(int number, T value) {
        return {number, new T(std::move(value)), kValueOps<T>};
    }

    int number() const { return number_; }
    void* get() const { return value_; }

    /// Hands the value over to the caller.
    void* release() noexcept;

    bool operator==(const Box& other) const;

private:
    int number_ = 0;
    void* value_ = nullptr;
    const ValueOps* ops_ = nullptr;
};

}  // namespace asn1
