#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"

#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data_impl.h"
#include "pkitoolkit/src/pkcs/cms/parties.h"
#include "pkitoolkit/src/pkcs/common.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"CMSEnvelopedData"};

constexpr int kLastOriginatorMode = 2;

void requireKeyAgreement(const CMSEV_impl& envelope, Site site = Site::current()) {
    if (envelope.recipientInfoMode() != CMSEnvelopedData::kKeyAgreement) {
        kLog.fail<InvalidParameterException>(
            {kInvalidArgument, site}, "생성하려는 RecipientInfo 모드값에서 사용되지 않습니다."_ko);
    }
}

std::unique_ptr<RSAPrivateKey> readPlainKey(const ByteArray& der) {
    auto key = std::make_unique<RSAPrivateKey>();
    try {
        key->decode(der);
    } catch (const PKIException&) {
        key->parseRSAPrivate(der);
    }
    return key;
}

// A failure of any step, reading the private key included, leaves no content key.
template <class KeyReader>
void recoverKey(CMSEV_impl& envelope, const ByteArray& certificate, KeyReader readKey,
                Site site = Site::current()) {
    envelope.forgetKey();
    const auto recover = [&] { envelope.recoverKey(certificate, *readKey()); };
    withPlainFailure(kLog, recover, site);
    if (envelope.key().isEmpty()) {
        kLog.fail<NullPointerException>({kNoSuchRecipient, site},
                                        "입력된 파라미터에 해당하는 RecipientInfo 가 없습니다."_ko);
    }
}

}  // namespace

CMSEnvelopedData::CMSEnvelopedData() : LogUtil(kLog), impl_(std::make_unique<CMSEV_impl>()) {}

CMSEnvelopedData::~CMSEnvelopedData() = default;

void CMSEnvelopedData::clear() {
    impl_ = std::make_unique<CMSEV_impl>();
    oidText_.clear();
}

void CMSEnvelopedData::setMakeContentInfoType(bool on) {
    makeContentInfo_ = on;
}

void CMSEnvelopedData::setContentEncryptionAlgorithm(AlgorithmType type) {
    if (type < kAlgTripleDesCbc || type > kAlgAria128Cbc) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument, "지원하지 않는 대칭키 알고리즘 타입(%d)입니다."_ko, type);
    }
    impl_->setCipher(type);
}

void CMSEnvelopedData::setContentEncryptionKeyAndIV(const ByteArray& key, const ByteArray& iv) {
    requireGiven(kLog, key.data(), "EncryptionKey 가 널입니다."_ko);
    requireGiven(kLog, iv.data(), "EncryptionIV 가 널입니다."_ko);
    impl_->setKeyAndIv(key, iv);
}

void CMSEnvelopedData::getContentEncryptionKey(ByteArray* key, ByteArray* iv) const {
    requireGiven(kLog, key).assign(impl_->key());
    requireGiven(kLog, iv).assign(impl_->iv());
}

void CMSEnvelopedData::setRecipientInfoMode(int mode) {
    if (mode < kKeyTransport || mode > kPassword) {
        kLog.fail<InvalidParameterException>(kInvalidArgument,
                                             "RecipientInfoMode 가 잘못 선택되었습니다."_ko);
    }
    impl_->setRecipientInfoMode(mode);
}

void CMSEnvelopedData::setRecipientIdentifierMode(bool on) {
    impl_->setRecipientIdentifierMode(on);
}

void CMSEnvelopedData::setKeyAgreeRecipientIdentifier(bool /*on*/) {}

void CMSEnvelopedData::setOriginatorIdentifierOrKeyMode(int mode) {
    if (mode < 0 || mode > kLastOriginatorMode) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument, "OriginatorIdentifierOrKeyMode 가 잘못 선택되었습니다."_ko);
    }
}

void CMSEnvelopedData::setOriginatorCert(const ByteArray& cert) {
    requireKeyAgreement(*impl_);
    impl_->addOriginatorCertificate(cert);
}

void CMSEnvelopedData::setOriginatorCert(const char* path) {
    setOriginatorCert(loadFile(path));
}

void CMSEnvelopedData::setOriginatorCRL(const ByteArray& crl) {
    requireKeyAgreement(*impl_);
    impl_->addOriginatorCrl(crl);
}

void CMSEnvelopedData::setOriginatorCRL(const char* path) {
    setOriginatorCRL(loadFile(path));
}

void CMSEnvelopedData::setContent(const ByteArray& content, const char* contentType,
                                  bool includeEncrypted) {
    requireGiven(kLog, content.data(), "content 가 NULL 입니다."_ko);
    const OssEncOID type = contentType != nullptr ? parseOid(kLog, contentType) : oid::id_data;
    withPlainFailure(kLog, [&] { impl_->encrypt(content, type, includeEncrypted); });
}

void CMSEnvelopedData::setContent(const char* path, const char* contentType,
                                  bool includeEncrypted) {
    setContent(loadFile(path), contentType, includeEncrypted);
}

void CMSEnvelopedData::addRecipientByCert(const ByteArray& cert) {
    withPlainFailure(kLog, [&] { impl_->addRecipient(cert); });
}

void CMSEnvelopedData::addRecipientByCert(const char* path) {
    addRecipientByCert(loadFile(path));
}

void CMSEnvelopedData::envelop(ByteArray* out) {
    requireGiven(kLog, out) = impl_->encode(makeContentInfo_);
}

void CMSEnvelopedData::envelopAround(uint64_t contentSize, ByteArray* head, ByteArray* tail) {
    requireGiven(kLog, head);
    requireGiven(kLog, tail);
    withPlainFailure(kLog, [&] { impl_->encryptLater(oid::id_data); });
    auto parts = impl_->encodeAround(makeContentInfo_, contentSize);
    *head = std::move(parts.head);
    *tail = std::move(parts.tail);
}

void CMSEnvelopedData::decode(const ByteArray& der) {
    impl_->decode(der);
}

void CMSEnvelopedData::decodeFile(const char* path) {
    decode(loadFile(path));
}

void CMSEnvelopedData::setEncryptedContent(const ByteArray& encryptedContent) {
    requireGiven(kLog, encryptedContent.data(), "encryptedContent 가 NULL 입니다."_ko);
    impl_->setDetachedCiphertext(encryptedContent);
}

void CMSEnvelopedData::setRecipientIdentifier(const ByteArray& cert, const ByteArray& privateKey) {
    recoverKey(*impl_, cert, [&] { return readPlainKey(privateKey); });
}

void CMSEnvelopedData::setRecipientIdentifier(const ByteArray& cert, const ByteArray& encryptedKey,
                                              const char* password) {
    recoverKey(*impl_, cert, [&] { return decryptPrivateKey(encryptedKey, password); });
}

void CMSEnvelopedData::setRecipientIdentifier(const char* certPath, const char* keyPath,
                                              const char* password) {
    impl_->forgetKey();
    const ByteArray cert = loadFile(certPath);
    setRecipientIdentifier(cert, loadFile(keyPath), password);
}

void CMSEnvelopedData::getEncryptedKey(const ByteArray& cert, ByteArray* out) const {
    requireGiven(kLog, out).clear();
    withPlainFailure(kLog, [&] {
        if (const auto key = impl_->encryptedKeyFor(cert, CMSEV_impl::OtherRecipients::Refused)) {
            *out = *key;
        }
    });
}

void CMSEnvelopedData::setRecipientIdentifierAndConEncKey(const ByteArray& cert,
                                                          const ByteArray& contentKey) {
    impl_->forgetKey();
    withPlainFailure(kLog, [&] {
        if (impl_->encryptedKeyFor(cert, CMSEV_impl::OtherRecipients::Skipped)) {
            impl_->useKey(contentKey);
        }
    });
    if (impl_->key().isEmpty()) {
        kLog.fail<NullPointerException>(kNoSuchRecipient,
                                        "입력된 인증서/개인키 쌍이 EnvelopedData 생성시 사용된 "
                                        "인증서/개인키 쌍이 아닙니다."_ko);
    }
}

void CMSEnvelopedData::getContent(ByteArray* out) const {
    impl_->decrypt(requireGiven(kLog, out));
}

void CMSEnvelopedData::getEncryptedContent(ByteArray* out) const {
    requireGiven(kLog, out);
    if (const auto& ciphertext = impl_->carriedCiphertext()) {
        out->assign(ciphertext->bytes());
    }
}

int CMSEnvelopedData::getCMSVersion() const {
    return impl_->record().get_version();
}

int CMSEnvelopedData::getRecipientInfoCount() const {
    return static_cast<int>(impl_->record().get_recipientInfos().size());
}

const char* CMSEnvelopedData::getContentType() {
    return keepDotted(oidText_, impl_->record().get_encryptedContentInfo().get_contentType());
}

const char* CMSEnvelopedData::getContentEncryptionAlgorithmOID() {
    const EncryptedContentInfo& info = impl_->record().get_encryptedContentInfo();
    return keepDotted(oidText_, info.get_contentEncryptionAlgorithm().get_algorithm());
}

const char* CMSEnvelopedData::getKeyEncryptionAlgorithmOID() const {
    kLog.warn("return = NULL : 아직 구현되지 않은 기능입니다."_ko);
    return nullptr;
}
