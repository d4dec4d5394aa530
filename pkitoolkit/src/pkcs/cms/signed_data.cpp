/*
 * Forwards the building, signing, decoding and verifying calls of `CMSSignedData` to one
 * `CMSSD_impl`, which holds the message and its settings. Arguments are checked here and turned
 * into contents, OIDs and loaded files, in many methods inside `withPlainFailure`, which makes a
 * failure a plain one. Decoding and encoding a message stay outside it, so their failures keep
 * their own class. To build a message, content, signers and attributes go in before `sign` or
 * `signAround`; to check one, a `decode` comes before `verify`.
 */
#include "pkitoolkit/src/pkcs/cms/signed_data.h"

#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/pkcs/cms/signed_data_impl.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;

namespace QMPKI {
namespace {

constinit const Logger kLog{"CMSSignedData"};

// Shared by the two `setContent` overloads. The content is checked before it is moved from,
// because the move may leave it without data. `site` gets its default at the call, so
// `requireGiven` and `parseOid` are given the caller's place and not this helper's.
void setContentOf(CMSSD_impl& message, ByteArray content, const char* type, bool attach,
                  Site site = Site::current()) {
    requireGiven(kLog, content.data(), "content 가 NULL 입니다."_ko, site);
    message.setContent(Content(std::move(content)),
                       type != nullptr ? parseOid(kLog, type, site) : oid::id_data, attach);
}

}  // namespace

CMSSignedData::CMSSignedData() : LogUtil(kLog), impl_(std::make_unique<CMSSD_impl>()) {}

// Defined here because deleting `impl_` needs the complete type, which the public header only
// declares.
CMSSignedData::~CMSSignedData() = default;

void CMSSignedData::clear() {
    impl_->clear();
}

// Read only when `sign` or `signAround` writes the message, so it may be set at any time before
// them.
void CMSSignedData::setMakeContentInfoType(bool on) {
    makeContentInfo_ = on;
}

void CMSSignedData::setContent(const ByteArray& content, const char* contentType, bool attach) {
    withPlainFailure(kLog, [&] { setContentOf(*impl_, content, contentType, attach); });
}

void CMSSignedData::setContent(const char* path, const char* contentType, bool attach) {
    // The file is loaded inside the lambda, so a failure to read it is converted like a failure to
    // set the content.
    withPlainFailure(kLog, [&] { setContentOf(*impl_, loadFile(path), contentType, attach); });
}

void CMSSignedData::setContentOfFile(const char* path, uint64_t size, const char* contentType,
                                     bool attach) {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, path, "content 가 NULL 입니다."_ko);
        // Hands over a range and no bytes: with a `size` of 1000, bytes 0 to 999 are the content
        // even if the file is longer.
        impl_->setContent(Content::inFile(path, 0, size),
                          contentType != nullptr ? parseOid(kLog, contentType) : oid::id_data,
                          attach);
    });
}

void CMSSignedData::setDigestAlgorithm(AlgorithmType type) {
    // A type that the lookup does not find is ignored without a failure, and a digest chosen
    // earlier stays.
    if (OssEncOID digest; Util::find_algorithm_info_by_type(type, &digest) != nullptr) {
        impl_->setDigestAlgorithm(digest);
    }
}

void CMSSignedData::setSignatureAlgorithm(AlgorithmType type) {
    withPlainFailure(kLog, [&] {
        OssEncOID algorithm;
        Util::find_algorithm_info_by_type(type, &algorithm);
        // Only the digest of the scheme is kept: RSA with SHA-256 leaves SHA-256. This is the
        // setting that `setDigestAlgorithm` writes too, so the later of the two calls wins.
        impl_->setDigestAlgorithm(RsaScheme::named(kLog, algorithm).digest);
    });
}

void CMSSignedData::setSignerCertNKey(const ByteArray& certificate, const ByteArray& encryptedKey,
                                      const char* password, SAME_CERT_CHECK_TYPE check) {
    withPlainFailure(kLog, [&] { impl_->addSigner(certificate, encryptedKey, password, check); });
}

void CMSSignedData::setSignerCertNKey(const char* certPath, const char* keyPath,
                                      const char* password, SAME_CERT_CHECK_TYPE check) {
    withPlainFailure(kLog, [&] {
        // Loaded in a statement of its own, since C++ does not fix the order in which arguments
        // are evaluated. If both files are unreadable, the certificate is the one reported.
        const ByteArray certificate = loadFile(certPath);
        impl_->addSigner(certificate, loadFile(keyPath), password, check);
    });
}

void CMSSignedData::setIncludeSignerCert(bool on) {
    impl_->setIncludeSignerCert(on);
}

void CMSSignedData::setSignerIdentifierMode(bool on) {
    impl_->setSignerIdentifierMode(on);
}

void CMSSignedData::setSigningTime(const long long* localSeconds) {
    impl_->setSigningTime(localSeconds);
}

void CMSSignedData::addSignedAttribute(const char* typeOid, const ByteArray& value) {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, typeOid, "SignedAttribute Type 이 NULL 입니다."_ko);
        impl_->addSignedAttribute(parseOid(kLog, typeOid), value);
    });
}

void CMSSignedData::addUnsignedAttribute(const char* typeOid, const ByteArray& value) {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, typeOid, "UnsignedAttribute Type 이 NULL 입니다."_ko);
        impl_->addUnsignedAttribute(parseOid(kLog, typeOid), value);
    });
}

// The token becomes one more unsigned attribute, under the type by which `getTimeStampToken` looks
// it up.
void CMSSignedData::addTimeStampToken(const ByteArray& token) {
    impl_->addUnsignedAttribute(oid::id_aa_timeStampToken, token);
}

void CMSSignedData::setCertificate(const ByteArray& certificate, SAME_CERT_CHECK_TYPE check) {
    withPlainFailure(kLog, [&] { impl_->addCertificate(certificate, check); });
}

void CMSSignedData::setCertificate(const char* path, SAME_CERT_CHECK_TYPE check) {
    withPlainFailure(kLog, [&] { impl_->addCertificate(loadFile(path), check); });
}

void CMSSignedData::setCertificate(X509Certificate* certificate, SAME_CERT_CHECK_TYPE check) {
    // A null certificate is logged at debug level and skipped, so the caller sees no failure and
    // the message stays as it was.
    if (certificate == nullptr) {
        kLog.debug("세팅할 인증서가 NULL입니다."_ko);
        return;
    }
    impl_->addCertificate(*certificate->getRawCertificate(), check);
}

void CMSSignedData::addAllCACertificate(X509Certificate* certificate, SAME_CERT_CHECK_TYPE check) {
    if (certificate == nullptr) {
        kLog.debug("추가할 사용자의 인증서가 NULL입니다."_ko);
        return;
    }
    impl_->addAllCACertificate(*certificate, check);
}

void CMSSignedData::setCRL(const ByteArray& crl) {
    withPlainFailure(kLog, [&] { impl_->addCrl(crl); });
}

void CMSSignedData::setCRL(const char* path) {
    withPlainFailure(kLog, [&] { impl_->addCrl(loadFile(path)); });
}

void CMSSignedData::getTobeSigned(bool hash, ByteArray* out) {
    // `requireGiven` runs before the argument of `assign` is evaluated, so a null `out` fails
    // before `toBeSigned` does any work.
    withPlainFailure(kLog, [&] { requireGiven(kLog, out).assign(impl_->toBeSigned(hash)); });
}

void CMSSignedData::setSignature(const ByteArray& signature) {
    impl_->setSignature(signature);
}

void CMSSignedData::sign(ByteArray* out) {
    withPlainFailure(kLog, [&] {
        // Checked before signing, because `impl_->sign()` adds SignerInfos to the record. If a
        // null `out` were found only afterwards, a second call would add them again: one signer
        // would then appear twice.
        requireGiven(kLog, out);
        impl_->sign();
    });
    *out = impl_->encode(makeContentInfo_);
}

void CMSSignedData::signAround(ByteArray* head, ByteArray* tail) {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, head);
        requireGiven(kLog, tail);
        impl_->sign();
    });
    // Both parts are made before either output is written, so a failure to encode leaves `head`
    // and `tail` as they were.
    auto parts = impl_->encodeAround(makeContentInfo_);
    *head = std::move(parts.head);
    *tail = std::move(parts.tail);
}

void CMSSignedData::decode(const ByteArray& der, const char* contentPath, uint64_t offset,
                           uint64_t size) {
    impl_->decode(der, Content::inFile(contentPath, offset, size));
}

void CMSSignedData::decodeOverSegments(const ByteArray& der, const char* contentPath,
                                       uint64_t offset, uint64_t size) {
    impl_->decode(der, Content::inFileSegments(contentPath, offset, size));
}

// Whether the message carries content is known only after decoding, so that comes first. If it
// does, `content` is ignored. Otherwise `content` takes the type that the message names, or
// id-data if that is empty, and is set as not attached, so that it stays outside the message.
void CMSSignedData::decode(const ByteArray& der, const ByteArray& content) {
    impl_->decode(der);
    if (!impl_->carriedContent()) {
        const OssEncOID& type = impl_->record().get_encapContentInfo().get_eContentType();
        impl_->setContent(Content::standingIn(content), type.empty() ? oid::id_data : type, false);
    }
}

void CMSSignedData::decode(const ByteArray& der) {
    impl_->decode(der);
}

void CMSSignedData::decodeFile(const char* path) {
    decode(loadFile(path));
}

bool CMSSignedData::verify(const ByteArray& content, const ByteArray& signerCertificate,
                           int signer) {
    return withPlainFailure(kLog, [&] {
        // Carried content wins, and `verify` then gets an empty `Content`. For a detached one,
        // `contentOf` returns the content in hand if the bytes are the same: checking signers 0, 1
        // and 2 with equal bytes can reuse its digests.
        const Content detached = impl_->carriedContent() ? Content() : impl_->contentOf(content);
        return impl_->verify(detached, signerCertificate, signer);
    });
}

}  // namespace QMPKI
