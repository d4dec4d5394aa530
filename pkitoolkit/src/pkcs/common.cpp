#include "pkitoolkit/src/pkcs/common.h"

#include <array>

#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/null_values.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"

namespace pkitoolkit {

ByteArray loadFile(const char* path) {
    ByteArray bytes;
    FileUtil::load(path, &bytes);
    return bytes;
}

OssEncOID parseOid(const Logger& log, const char* dotted, Site site) {
    try {
        return dotted;
    } catch (const QMPKI::OSSASN1Exception& failure) {
        std::array<char, 128> report{};
        QMPKI::report_error(nullptr, failure, report.data(), static_cast<int>(report.size()));
        log.fail<QMPKI::ASN1DecodingException>({kDecodingFailed, site}, "%sMalformed identifier",
                                               report.data());
    }
}

const char* keepDotted(ByteArray& buffer, const OssEncOID& identifier) {
    if (const std::string dotted = identifier.getDotValNotation(); buffer.text() != dotted) {
        buffer.assign(dotted);
    }
    return buffer.charData();
}

QMPKI::AlgorithmIdentifier withNullParameters(const OssEncOID& algorithm) {
    OssString parameters;
    QMPKI::set_string_null(&parameters);
    return {algorithm, parameters};
}

ByteArray certificateKeyId(const QMPKI::X509Certificate& certificate) {
    ByteArray keyId;
    if (const auto* extension = certificate.getSubjectKeyID()) {
        extension->getSubjectKeyIdentifier(&keyId);
    }
    if (keyId.isEmpty()) {
        const auto& tbs = certificate.getRawCertificate()->get_tbsCertificate();
        SHA1().digest(ByteArray(tbs.get_subjectPublicKeyInfo().get_subjectPublicKey().bytes()),
                      &keyId);
    }
    return keyId;
}

}  // namespace pkitoolkit
