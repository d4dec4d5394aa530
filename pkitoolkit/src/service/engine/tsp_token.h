// The steps in which a time-stamp token is read, which the toolkit's `TSA` class and the plain
// engine of tsp_engine.h share. Within the library only: they speak the toolkit's types. A check
// that fails is a `Failure`; what the CMS layer or the codec throws passes through.
#pragma once

#include <optional>

#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/service/engine/failure.h"
#include "pkitoolkit/src/util/byte_array.h"

namespace QMPKI {
class CMSSignedData;
}

namespace pkitoolkit::engine::tsp {

// Malformed, with the dotted content type, unless the token holds a TSTInfo.
std::optional<Failure> contentTypeFailure(QMPKI::CMSSignedData& token);

// Verifies each signer whose certificate the token carries, and gives their number. Signer, with
// the signer's number from 0, for the first whose signature is wrong; with `certificateRequired`,
// NotAnswered for the first whose certificate is missing.
Result<int> verifySigners(QMPKI::CMSSignedData& token, const ByteArray& content,
                          bool certificateRequired = false);

// Empty if the token does not carry it.
ByteArray signerCertificate(const QMPKI::CMSSignedData& token, int signer);

// The certificate of the one signer, or of one whose subject is `authorityName` (the last).
ByteArray authorityCertificate(const QMPKI::CMSSignedData& token, const ByteArray& authorityName);

// The value of the first signer's signingCertificate attribute, else empty.
ByteArray signingCertificateAttribute(const QMPKI::CMSSignedData& token);

// Also a TSTInfo whose time no calendar has, such as a 60th second, which some authorities
// write. Fails as decodeDer does.
QMPKI::TSTInfo decodeWithAnyTime(const Logger& log, const ByteArray& der);

}  // namespace pkitoolkit::engine::tsp
