#include "common/openssl.h"

#include <gtest/gtest.h>

#include <openssl/asn1.h>

namespace {

using crypto::Tail;
using platform::Bytes;

// An object is read from the start of the bytes; what follows it is refused, or allowed and handed
// back, as the caller says.
TEST(FromDer, ReadsOneObjectAndRefusesOrHandsBackWhatFollows) {
    struct Row {
        Bytes der;
        Tail tail;
        bool read;
        Bytes rest;
    };
    const Row rows[] = {
        {{0x02, 0x01, 0x05}, Tail::Refused, true, {}},
        {{0x02, 0x01, 0x05, 0x00, 0x00}, Tail::Refused, false, {}},
        {{0x02, 0x01, 0x05, 0x00, 0x07}, Tail::Allowed, true, {0x00, 0x07}},
        {{0x02, 0x02, 0x05}, Tail::Allowed, false, {}},
        {{0x04, 0x01, 0x05}, Tail::Allowed, false, {}},
        {{}, Tail::Allowed, false, {}},
    };
    for (const Row& row : rows) {
        platform::ByteView rest;
        const auto number =
            crypto::fromDer<ASN1_INTEGER_free>(d2i_ASN1_INTEGER, row.der, row.tail, &rest);
        ASSERT_EQ(number != nullptr, row.read) << row.der.size();
        if (number) {
            EXPECT_EQ(ASN1_INTEGER_get(number.get()), 5);
            EXPECT_EQ(Bytes(rest.begin(), rest.end()), row.rest);
        }
    }
}

}  // namespace
