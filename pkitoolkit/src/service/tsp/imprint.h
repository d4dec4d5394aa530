// The MessageImprint, which a request and a TSTInfo both hold.
#pragma once

#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/tsp/codes.h"

namespace pkitoolkit {

// The hash must already be computed; the algorithm only names how. Nothing here checks that its
// length fits.
inline QMPKI::MessageImprint imprintOf(const OssEncOID& algorithm, const ByteArray& hash) {
    return {QMPKI::AlgorithmIdentifier(algorithm), hash.view()};
}

// The site is a default argument, evaluated where this is called, so an error points to the caller
// and not to this helper.
inline QMPKI::MessageImprint decodeImprint(const Logger& log, const ByteArray& der,
                                           Site site = Site::current()) {
    return withFailure<QMPKI::PKIException>(
        log, {kStampRequestMalformed, site},
        "입력된 MessageImprint를 분석하지 못했습니다. 올바른 데이터형식이 아닙니다.(%s)"_ko,
        [&] { return decodeDer<QMPKI::MessageImprint_PDU>(log, der); });
}

inline void deliverImprint(const QMPKI::MessageImprint& imprint, ByteArray* hashOid,
                           ByteArray* hash) {
    const OssEncOID& algorithm = imprint.get_hashAlgorithm().get_algorithm();
    // Both outputs are written or neither: an imprint without an algorithm, such as one never
    // filled in, leaves them as they were.
    if (!algorithm.empty()) {
        deliver(hashOid, algorithm.getDotValNotation());
        deliver(hash, imprint.get_hashedMessage().bytes());
    }
}

}  // namespace pkitoolkit
