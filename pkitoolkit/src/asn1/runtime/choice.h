// The base of the CHOICE classes. It owns the chosen alternative.
#pragma once

#include "pkitoolkit/src/asn1/runtime/box.h"
#include "pkitoolkit/src/asn1/runtime/errors.h"

namespace asn1 {
struct Access;
}

class PKI_API OssChoice : public asn1::Allocated {
public:
    /// The alternatives count from 1 in the order of their definition; 0 means none.
    int get_selection() const { return alternative_.number(); }

protected:
    /// Null unless that alternative is the chosen one.
    void* chosen(int selection) const {
        return selection == get_selection() ? alternative_.get() : nullptr;
    }
    void choose(asn1::Box alternative) { alternative_ = std::move(alternative); }
    bool equals(const OssChoice& other) const { return alternative_ == other.alternative_; }

private:
    friend struct asn1::Access;

    asn1::Box alternative_;
};
