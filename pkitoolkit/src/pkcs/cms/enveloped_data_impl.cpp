/*
 * Seals content for RSA recipients and opens such messages, around one record and a cipher, key
 * and IV that the steps share. For sending, `encrypt` or `encryptLater` and `addRecipient` call
 * `provideKey`, so whichever runs first fixes the key for the others, and `encode` or
 * `encodeAround` then writes the DER. For receiving, `decode` fills the record, `recoverKey` or
 * `useKey` sets the key, and `decrypt` runs last. The ciphertext stays outside the record, in
 * `carried_` or `detached_`.
 */
#include "pkitoolkit/src/pkcs/cms/enveloped_data_impl.h"

#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/crypto/key_generator.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/cms/parties.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"CMSEV_impl"};

// A null name means that this use of the algorithm is not offered.
struct ContentCipher {
    AlgorithmType type;
    const char* transformation;
    const char* keyGenerator;
};

constexpr ContentCipher kCiphers[] = {
    {kAlgSeedCbc, "SEED/CBC/PKCS5Padding", "SEEDKeyGenerator"},
    {kAlgTripleDesCbc, "3DES/CBC/PKCS5Padding", "TripleDESKeyGenerator"},
    {kAlgAria128Cbc, nullptr, "ARIAKeyGenerator"},
};

using CipherName = const char* ContentCipher::*;

// The member pointer picks the column, so one search serves both kinds of name. For ARIA the
// generator name is found, but a request for its transformation passes over the row and ends in
// `kNotSupported`.
const char* instanceName(const OssEncOID& algorithm, CipherName name) {
    for (const ContentCipher& cipher : kCiphers) {
        if (algorithm == Util::find_oid_by_type(cipher.type) && cipher.*name != nullptr) {
            return cipher.*name;
        }
    }
    kLog.fail<NotYetImplementationException>(
        kNotSupported, "현재지원되지 않는 Algorithm(%s) 입니다."_ko, algorithm.getDotValNotation());
}

struct KeyAndIv {
    ByteArray key;
    ByteArray iv;
};

KeyAndIv drawKeyAndIv(const OssEncOID& algorithm) {
    const std::unique_ptr<KeyGenerator> generator(
        KeyGenerator::getInstance(instanceName(algorithm, &ContentCipher::keyGenerator)));
    SecretKey key;
    KeyAndIv drawn;
    generator->generateKey(key, drawn.iv);
    key.getEncoded(&drawn.key);
    return drawn;
}

ByteArray transportKey(CIPHER_MODE direction, const Key& rsaKey, const ByteArray& input) {
    const std::unique_ptr<Cipher> cipher(Cipher::getInstance("RSA/PKCS1_5/PKCS1Padding"));
    cipher->init(direction, rsaKey);
    ByteArray output;
    cipher->doFinal(input, &output);
    return output;
}

// The key is unwrapped with PKCS #1 v1.5 alone: one that a peer transported otherwise, as with
// RSAES-OAEP, is not offered, and must not read as a message for another key.
void requireRsaKeyTransport(const KeyTransRecipientInfo& transport) {
    const OssEncOID& algorithm = transport.get_keyEncryptionAlgorithm().get_algorithm();
    if (algorithm != QMPKI::oid::rsaEncryption) {
        kLog.fail<NotYetImplementationException>(kNotSupported,
                                                 "지원하지 않는 키 암호화 알고리즘(%s)입니다."_ko,
                                                 algorithm.getDotValNotation());
    }
}

}  // namespace

CMSEV_impl::CMSEV_impl() : LogUtil(kLog) {
    setCipher(kAlgSeedCbc);
}

// A key and an IV already set stay as they are, and `provideKey` does not replace them, so the
// algorithm has to be chosen before anything that needs the key.
void CMSEV_impl::setCipher(AlgorithmType type) {
    Util::find_algorithm_info_by_type(type, &cipher_);
}

// The sample is drawn for its lengths alone. Both checks come before either assignment, so a
// refused pair leaves the old key and IV in force.
void CMSEV_impl::setKeyAndIv(const ByteArray& key, const ByteArray& iv) {
    const KeyAndIv sample = drawKeyAndIv(cipher_);
    if (key.size() != sample.key.size()) {
        kLog.fail<InvalidKeyLengthException>(kWrongKeyLength,
                                             "입력된 Key 길이가 적절하지 않습니다."_ko);
    }
    if (iv.size() != sample.iv.size()) {
        kLog.fail<InvalidKeyLengthException>(kWrongIvLength,
                                             "입력된 IV 길이가 적절하지 않습니다."_ko);
    }
    key_ = key;
    iv_ = iv;
}

// Decoding comes before `originatorInfo()`, which creates the optional field, so a certificate
// that does not decode adds nothing to the record.
void CMSEV_impl::addOriginatorCertificate(const ByteArray& der) {
    CertificateChoices choice;
    choice.set_certificate(
        asEncodingFailure(kLog, [&] { return decodeDer<Certificate_PDU>(kLog, der); }));
    originatorInfo().ensure_certs().prepend(std::move(choice));
}

void CMSEV_impl::addOriginatorCrl(const ByteArray& der) {
    RevocationInfoChoice choice;
    choice.set_crl(
        asEncodingFailure(kLog, [&] { return decodeDer<CertificateList_PDU>(kLog, der); }));
    originatorInfo().ensure_crls().prepend(std::move(choice));
}

void CMSEV_impl::encrypt(const ByteArray& content, const OssEncOID& type, bool include) {
    // id-data counts as no choice: after a call with another type, a later call with id-data keeps
    // that other type.
    if (type != oid::id_data) {
        contentType_ = type;
    }
    provideKey();
    ByteArray ciphertext;
    runCipher(ENCRYPT_MODE, content, ciphertext);

    // The IV travels DER-encoded as the algorithm's parameters, where `useKey` reads it back.
    EncryptedContentInfo info(contentType_,
                              {cipher_, encodeDer<IVData_PDU>(kLog, iv_.view()).view()});
    carried_.reset();
    detached_ = {};
    if (include) {
        // The empty field only marks the place; the bytes go to `carried_`. The two are set
        // together, because `encode` writes a content only where `carried_` has a value.
        info.set_encryptedContent({});
        carried_.emplace(std::move(ciphertext));
    }
    record_.set_encryptedContentInfo(std::move(info));
}

// The content key is wrapped at once, so it must not change afterwards: a key set later would
// encrypt the content but not match this recipient's copy.
void CMSEV_impl::addRecipient(const ByteArray& certificate) {
    provideKey();
    X509Certificate recipient;
    RSAPublicKey publicKey;
    recipient.decode(certificate, &publicKey);
    RecipientInfo info;
    info.set_ktri({identifyByKeyId_ ? CMSVersion_values::v2 : CMSVersion_values::v0,
                   identifierOf(kLog, recipient, identifyByKeyId_), rsaAlgorithm(),
                   transportKey(ENCRYPT_MODE, publicKey, key_).view()});
    // Prepending reverses the order: recipients added as A, then B, are written as B, A.
    record_.get_recipientInfos().prepend(std::move(info));
}

// Both encoders call this just before writing, so modes changed after the recipients were added
// still count. The password mode wins over the identifier flag.
void CMSEV_impl::settleVersion() {
    const int byIdentifier = identifyByKeyId_ ? CMSVersion_values::v2 : CMSVersion_values::v0;
    record_.set_version(recipientInfoMode_ == CMSEnvelopedData::kPassword ? CMSVersion_values::v3
                                                                          : byIdentifier);
}

// The address matters, not just the value: the encoder finds the field to fill by this pointer, so
// it must point into `record_` itself and not into a copy.
const OssString* CMSEV_impl::encryptedContent() const {
    return record_.get_encryptedContentInfo().get_encryptedContent();
}

ByteArray CMSEV_impl::encode(bool inContentInfo) {
    settleVersion();
    return asDecodingFailure(kLog, [&] {
        return completeMessage<EnvelopedData_PDU>(kLog, record_, encryptedContent(), carried_,
                                                  inContentInfo ? &oid::id_envelopedData : nullptr);
    });
}

// The empty field is set here without any ciphertext, since `encodeAround` needs it as the place
// to split the DER. The caller encrypts later with the key and IV fixed here.
void CMSEV_impl::encryptLater(const OssEncOID& type) {
    if (type != oid::id_data) {
        contentType_ = type;
    }
    provideKey();
    EncryptedContentInfo info(contentType_,
                              {cipher_, encodeDer<IVData_PDU>(kLog, iv_.view()).view()});
    info.set_encryptedContent({});
    carried_.reset();
    detached_ = {};
    record_.set_encryptedContentInfo(std::move(info));
}

// The cipher is created just for its block size. With 16-byte blocks, 20 bytes of content give (1
// + 1) * 16 = 32, 32 give (2 + 1) * 16 = 48, and none give 16. The size must be exact, since the
// DER lengths in the head depend on it.
Surrounding CMSEV_impl::encodeAround(bool inContentInfo, uint64_t contentSize) {
    const std::unique_ptr<Cipher> cipher(
        Cipher::getInstance(instanceName(cipher_, &ContentCipher::transformation)));
    const auto block = static_cast<uint64_t>(cipher->getBlockSize());
    // PKCS #5 padding adds a whole block to a content that fills its last one.
    const uint64_t ciphertextSize = (contentSize / block + 1) * block;
    settleVersion();
    return asDecodingFailure(kLog, [&] {
        return messageAround<EnvelopedData_PDU>(kLog, record_, encryptedContent(), ciphertextSize,
                                                inContentInfo ? &oid::id_envelopedData : nullptr);
    });
}

void CMSEV_impl::decode(platform::ByteView message) {
    record_ = decodeDer<EnvelopedData_PDU>(
        kLog, withoutContentInfo(kLog, message, oid::id_envelopedData));
    // A message without the field leaves `carried_` without a value, and `decrypt` then turns to
    // `detached_`.
    carried_ = takeContent(record_.get_encryptedContentInfo().get_encryptedContent());
}

// The first matching key transport entry decides, and its algorithm is checked only after the
// match, so another recipient's algorithm cannot fail the search. Key agreement entries are passed
// over in either mode. With `Refused`, a password entry stops the search if it stands before the
// match, but is not reached after it.
std::optional<ByteArray> CMSEV_impl::encryptedKeyFor(const ByteArray& certificate,
                                                     OtherRecipients others) const {
    X509Certificate recipient;
    recipient.decode(certificate);
    for (const RecipientInfo& info : record_.get_recipientInfos()) {
        if (const KeyTransRecipientInfo* transport = info.get_ktri()) {
            if (identifies(transport->get_rid(), recipient)) {
                requireRsaKeyTransport(*transport);
                return ByteArray(transport->get_encryptedKey().bytes());
            }
        } else if (info.get_kari() == nullptr && others == OtherRecipients::Refused) {
            kLog.fail<NotYetImplementationException>(
                kNotSupported, "지원되지 않는 RecipientInfo:: 형식(%d)입니다.."_ko,
                info.get_selection());
        }
    }
    return std::nullopt;
}

// `recoverKey` writes nothing when no recipient matches, so clearing beforehand makes a miss show
// as an empty key rather than as the previous one.
void CMSEV_impl::forgetKey() {
    key_.clear();
    iv_.clear();
}

void CMSEV_impl::recoverKey(const ByteArray& certificate, const RSAPrivateKey& privateKey) {
    const auto encryptedKey = encryptedKeyFor(certificate, OtherRecipients::Refused);
    if (encryptedKey) {
        useKey(transportKey(DECRYPT_MODE, privateKey, *encryptedKey));
    }
}

void CMSEV_impl::useKey(const ByteArray& contentKey) {
    if (contentKey.isEmpty()) {
        return;
    }
    const auto& algorithm = record_.get_encryptedContentInfo().get_contentEncryptionAlgorithm();
    // Without parameters, the cipher and IV set earlier stay. The key is assigned last, so an IV
    // that does not decode leaves the old key in place.
    if (const OssString* parameters = algorithm.get_parameters()) {
        cipher_ = algorithm.get_algorithm();
        iv_.assign(decodeDer<IVData_PDU>(kLog, parameters->bytes()).bytes());
    }
    key_ = contentKey;
}

void CMSEV_impl::decrypt(ByteArray& out) const {
    if (key_.isEmpty() || iv_.isEmpty()) {
        kLog.fail<NullPointerException>(kNullArgument,
                                        "Content Encryption Key 가 설정되지 않았습니다."_ko);
    }
    // A carried ciphertext wins over a detached one even when it is empty, and then the check
    // below fails; `detached_` counts only where the message had no field at all.
    const Content ciphertext = carried_.value_or(detached_);
    if (ciphertext.empty()) {
        kLog.fail<NullPointerException>(kEncryptedContentMissing,
                                        "복호화할 Content가 설정되지 않았습니다."_ko);
    }
    withPlainFailure(kLog, [&] { runCipher(DECRYPT_MODE, ciphertext.bytes(), out); });
}

// Fills in just what is missing, so a key that was set keeps its value when only the IV has to be
// drawn. Later calls find both and change nothing.
void CMSEV_impl::provideKey() {
    if (!key_.isEmpty() && !iv_.isEmpty()) {
        return;
    }
    const KeyAndIv drawn = drawKeyAndIv(cipher_);
    if (key_.isEmpty()) {
        key_ = drawn.key;
    }
    if (iv_.isEmpty()) {
        iv_ = drawn.iv;
    }
}

// Created on first use, so a message without originator certificates or CRLs omits the optional
// field.
OriginatorInfo& CMSEV_impl::originatorInfo() {
    if (!record_.originatorInfo_is_present()) {
        record_.set_originatorInfo({});
    }
    return *record_.get_originatorInfo();
}

void CMSEV_impl::runCipher(CIPHER_MODE direction, platform::ByteView input, ByteArray& out) const {
    const std::unique_ptr<Cipher> cipher(
        Cipher::getInstance(instanceName(cipher_, &ContentCipher::transformation)));
    cipher->init(direction, SecretKey(key_), iv_);
    cipher->doFinal(input.data(), static_cast<int>(input.size()), &out);
}
