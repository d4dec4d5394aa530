// What the records of DSA and KCDSA have in common: one domain, and ten slots for keys. An index
// or count outside the slots throws Error(CRYPT_ERR_INVALID_PARAMETER).
#pragma once

#include "cryptomodule/core/error.h"
#include "cryptomodule/dsa/domain.h"
#include "cryptomodule/exports/number_records.h"

namespace cryptomodule {

inline Natural keyInSlot(const _KLongInteger (&slots)[CRYPT_KEY_SLOTS], uint32_t index) {
    require(index < CRYPT_KEY_SLOTS);
    return magnitudeOf(slots[index]);
}

inline size_t slotCount(int32_t count) {
    require(count >= 1 && count <= CRYPT_KEY_SLOTS);
    return static_cast<size_t>(count);
}

template <typename Record>
DsaDomain domainOf(const Record& record) {
    return {magnitudeOf(record.p), magnitudeOf(record.q), magnitudeOf(record.g)};
}

// Empties the slots too: keys from before do not belong to the new domain.
template <typename PublicRecord, typename PrivateRecord>
void storeNewDomain(PublicRecord& pub, PrivateRecord& prv, const GeneratedDomain& generated) {
    pub = {};
    prv = {};
    storeNumber(pub.p, generated.domain.p);
    storeNumber(pub.q, generated.domain.q);
    storeNumber(pub.g, generated.domain.g);
    prv.p = pub.p;
    prv.q = pub.q;
    prv.g = pub.g;
    prv.counter = generated.counter;
}

}  // namespace cryptomodule
