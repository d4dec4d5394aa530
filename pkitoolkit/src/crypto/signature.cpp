/*
 * Finds signature engines by name or OID and supplies the state and checks that the engines share.
 * `_Initialize` builds one prototype per algorithm, `getInstance` clones the match and gives it a
 * digest and padding, and `_Finalize` drops the prototypes. On an engine, the keys come with
 * `initSign` or `initVerify` and the data with `update`; the subclass's `sign` and `verify` then
 * rely on the `require` helpers and the hash look-ups here.
 */
#include "pkitoolkit/src/crypto/signature.h"

#include <QStringList>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/ecdsa_signature.h"
#include "pkitoolkit/src/crypto/registry.h"
#include "pkitoolkit/src/crypto/rsa_signature.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"Signature"};
constinit Registry<Signature, RSASignature, ECDSASignature> registry{kLog};

// The third part of the ECDSA names only completes the three-part form, as `getInstance` looks at
// it for RSA alone. The PSS row always means SHA-256, since the look-up sees the OID without its
// parameters.
constexpr std::pair<std::string_view, const char*> kNamesByOid[] = {
    {"1.2.840.113549.1.1.5", "RSA/SHA1/PKCS15"},    {"1.2.840.113549.1.1.11", "RSA/SHA256/PKCS15"},
    {"1.2.840.113549.1.1.12", "RSA/SHA384/PKCS15"}, {"1.2.840.113549.1.1.13", "RSA/SHA512/PKCS15"},
    {"1.2.840.113549.1.1.10", "RSA/SHA256/PSS"},    {"1.2.840.10045.4.1", "ECDSA/SHA1/PKCS15"},
    {"1.2.840.10045.4.3.1", "ECDSA/SHA224/PKCS15"}, {"1.2.840.10045.4.3.2", "ECDSA/SHA256/PKCS15"},
    {"1.2.840.10045.4.3.3", "ECDSA/SHA384/PKCS15"}, {"1.2.840.10045.4.3.4", "ECDSA/SHA512/PKCS15"},
};

}  // namespace

Signature* Signature::getInstance(const char* name) {
    return getInstance(toQString(name != nullptr ? name : ""));
}

// For "RSA/SHA256/PSS" the RSA prototype is cloned, given the SHA256 digest and switched to PSS;
// "RSA/SHA256" has two parts and is refused. The caller owns the returned engine.
Signature* Signature::getInstance(const QString& name) {
    registry.requireBuilt("생성된 Signature 객체가 없습니다."_ko);
    const QStringList parts = name.split(u'/');
    if (parts.size() != 3) {
        kLog.fail<QMPKI::PKIException>(
            kInvalidArgument,
            "Signature 객체는 Algorithm/Hash/PaddingScheme 형식으로 호출해야 합니다. (%s)"_ko,
            toNarrow(name).text());
    }
    const ByteArray algorithm = toNarrow(parts[0]);
    auto engine = registry.require<QMPKI::PKIException>(
        algorithm.text(), kUnknownAlgorithm, "해당 알고리즘(%s)을 찾을수가 없습니다."_ko);
    withPlainFailure(kLog, [&] { engine->setMessageDigest(MessageDigest::getInstance(parts[1])); });
    if (algorithm == "RSA" && parts[2] == u"PSS") {
        engine->setSignatureOpMode(kSignaturePss);
    }
    return engine.release();
}

Signature* Signature::getInstanceByOID(const OssEncOID* oid) {
    return getInstanceByOID(ByteArray(oid).c_str());
}

// Null is looked up as an empty text, matches no row and throws.
Signature* Signature::getInstanceByOID(const char* dottedOid) {
    const std::string_view wanted = dottedOid != nullptr ? dottedOid : "";
    for (const auto& [oid, name] : kNamesByOid) {
        if (oid == wanted) {
            return getInstance(name);
        }
    }
    kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                               "지원하지 않는 알고리즘 OID(%s) 입니다."_ko, wanted);
}

void Signature::_Initialize() {
    registry.build();
}

void Signature::_Finalize() {
    registry.release();
}

Signature::Signature(const char* className, const char* name, SIGNATURE_OP_MODE mode)
    : LogUtil(className), mode_(mode), name_(name) {}

// Drops earlier data, so `update` has to follow. The keys are borrowed and must live until `sign`
// returns.
void Signature::initSign(PrivateKey* privateKey, PublicKey* publicKey, bool dataIsDigest) {
    data_.clear();
    privateKey_ = privateKey;
    initVerify(publicKey, dataIsDigest);
}

void Signature::initVerify(PublicKey* publicKey, bool dataIsDigest) {
    publicKey_ = publicKey;
    dataIsDigest_ = dataIsDigest;
}

// Replaces the data instead of adding to it: after updates with "ab" and then "cd", only "cd" is
// signed.
void Signature::update(const ByteArray& data) {
    data_.assign(data);
}

void Signature::update(const unsigned char* data, int length) {
    update(arrayOf(data, length));
}

bool Signature::verify(const unsigned char* signature, int length) {
    const ByteArray value = arrayOf(signature, length);
    return verify(&value);
}

// Takes ownership. Passing the digest already held must do nothing, as `reset` would delete it and
// keep the dead pointer.
void Signature::setMessageDigest(MessageDigest* digest) {
    if (digest != digest_.get()) {
        digest_.reset(digest);
    }
}

void Signature::setMessageDigestAlgorithm(AlgorithmType type) {
    if (type < kAlgMd5 || type > kAlgHas160) {
        logger().fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm, "알수없는 해쉬알고리즘 식별자(%d)입니다."_ko, type);
    }
    digest_.reset(MessageDigest::getInstance(Util::find_algorithm_info_by_type(type)->name));
}

void Signature::requireData(Site site) const {
    require(!data_.isEmpty(), "서명할 원본이 입력되지 않았습니다."_ko, site);
}

void Signature::requirePrivateKey(const PrivateKey* key, Site site) const {
    require(key != nullptr, "개인키가 설정되지 않았습니다."_ko, site);
}

void Signature::requirePublicKey(const PublicKey* key, Site site) const {
    require(key != nullptr, "공개키가 설정되지 않았습니다."_ko, site);
}

void Signature::requireOutput(const ByteArray* out, Site site) const {
    if (out == nullptr) {
        logger().fail<QMPKI::NullPointerException>({kNullArgument, site},
                                                   "파라미터가 널입니다."_ko);
    }
}

// Defaults to SHA-256 and keeps it, so a later `hashIdForVerifying` on the same engine finds a
// digest, where it would otherwise throw.
unsigned Signature::hashIdForSigning() {
    if (!digest_) {
        setMessageDigestAlgorithm(kAlgSha256);
    }
    return digest_->getRawAlgorithmID();
}

unsigned Signature::hashIdForVerifying(Site site) const {
    require(digest_ != nullptr, "MessageDigest가 설정되지 않았습니다."_ko, site);
    return digest_->getRawAlgorithmID();
}

// The digest flag goes back to false, so a run on a ready digest must state it again through
// `initSign` or `initVerify`.
void Signature::clearData() {
    data_.clear();
    dataIsDigest_ = false;
}

void Signature::require(bool condition, const std::string& message, Site site) const {
    if (!condition) {
        logger().fail<QMPKI::InitializationException>({kNotInitialized, site}, message);
    }
}
