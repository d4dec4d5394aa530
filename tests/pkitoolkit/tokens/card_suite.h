// What the suites of card tests share: one practice card, started once for a suite since that takes
// half a second, and two pairs to put on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pkitoolkit/src/pkcs/card/save_token.h"
#include "tests/pkitoolkit/tokens/pairs.h"
#include "tests/support/practice_card.h"

namespace test {

class CardSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        card = std::make_unique<PracticeCard>();
        sign = std::make_unique<Pair>(makePair("sign"));
        km = std::make_unique<Pair>(makePair("km"));
    }
    static void TearDownTestSuite() { card.reset(); }

    /// One item of the storage token, read with the card's PIN.
    static ByteArray item(QMPKI::SaveTokenMapType type) {
        QMPKI::SaveToken token;
        ByteArray out;
        token.read(type, ByteArray(PracticeCard::kPin), &out);
        return out;
    }

    static inline std::unique_ptr<PracticeCard> card;
    static inline std::unique_ptr<Pair> sign;
    static inline std::unique_ptr<Pair> km;
};

}  // namespace test
