#include "pkitoolkit/src/asn1/runtime/box.h"

namespace asn1 {

Box::Box(const Box& other)
    : number_(other.number_),
      value_(other.value_ != nullptr ? other.ops_->clone(other.value_) : nullptr),
      ops_(other.ops_) {}

Box::Box(Box&& other) noexcept
    : number_(other.number_), value_(other.release()), ops_(other.ops_) {}

Box& Box::operator=(Box other) noexcept {
    std::swap(number_, other.number_);
    std::swap(value_, other.value_);
    std::swap(ops_, other.ops_);
    return *this;
}

Box::~Box() {
    if (value_ != nullptr) {
        ops_->destroy(value_);
    }
}

void* Box::release() noexcept {
    number_ = 0;
    return std::exchange(value_, nullptr);
}

bool Box::operator==(const Box& other) const {
    return number_ == other.number_ && (value_ == nullptr || ops_->equal(value_, other.value_));
}

}  // namespace asn1
