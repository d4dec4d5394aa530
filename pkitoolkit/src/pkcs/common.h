// Small steps that the message formats share.
#pragma once

#include <string>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/code_page.h"

namespace pkitoolkit {

// Null is `NullPointerException` 1008.
template <class T>
T& requireGiven(const Logger& log, T* argument,
                const std::string& message = "파라미터가 NULL입니다."_ko,
                Site site = Site::current()) {
    if (argument == nullptr) {
        log.fail<QMPKI::NullPointerException>({kNullArgument, site}, message);
    }
    return *argument;
}

// For ASN.1 steps whose failures are known by the other direction's class and code.
template <class Body>
decltype(auto) asDecodingFailure(const Logger& log, Body&& body, Site site = Site::current()) {
    return withFailure<QMPKI::ASN1DecodingException>(log, {kDecodingFailed, site}, "%s", body);
}

template <class Body>
decltype(auto) asEncodingFailure(const Logger& log, Body&& body, Site site = Site::current()) {
    return withFailure<QMPKI::ASN1EncodingException>(log, {kEncodingFailed, site}, "%s", body);
}

// Fails as `FileUtil::load` does.
ByteArray loadFile(const char* path);

// A text that is no dotted identifier is `ASN1DecodingException` 2001.
OssEncOID parseOid(const Logger& log, const char* dotted, Site site = Site::current());

// The dotted text, held in `buffer`; null if there is none. Earlier results stay valid as long as
// the text is the same.
const char* keepDotted(ByteArray& buffer, const OssEncOID& identifier);

QMPKI::AlgorithmIdentifier withNullParameters(const OssEncOID& algorithm);

// The subject key identifier, or without the extension the one that RFC 5280 (4.2.1.2) proposes:
// the SHA-1 digest of the subject's public key.
ByteArray certificateKeyId(const QMPKI::X509Certificate& certificate);

}  // namespace pkitoolkit
