#include "pkitoolkit/src/asn1/modules/pkcs5.h"
#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12_impl.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"

using namespace pkitoolkit;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"PKCS12_Impl"};

constexpr int kSaltSize = 8;
constexpr int kMacIterations = 1024;
constexpr int kCertificateIterations = 2000;
constexpr unsigned kKeyIdSize = 4;

ByteArray randomBytes(int count) {
    ByteArray bytes;
    SecureRandom::generateRandom(count, bytes);
    return bytes;
}

// Readers pair a key with a certificate by their localKeyId. Where no usage gives one, the end of
// the RSA modulus does, or for other keys chance. Its last byte is odd, unlike that of a usage.
template <class ModulusReader>
ByteArray localKeyId(PKCS12_KEYUSAGE usage, ModulusReader readModulus) {
    if (ByteArray ofUsage = PKCS12_Impl::localKeyIdOf(usage); !ofUsage.isEmpty()) {
        return ofUsage;
    }
    ByteArray modulus;
    try {
        readModulus(modulus);
    } catch (const PKIException&) {
        modulus.clear();
    }
    ByteArray id = modulus.size() >= kKeyIdSize ? ByteArray(modulus.view().last(kKeyIdSize))
                                                : randomBytes(kKeyIdSize);
    id.set(kKeyIdSize - 1, id.at(kKeyIdSize - 1) | 1U);
    return id;
}

ByteArray idOfKey(const ByteArray& keyInfo, PKCS12_KEYUSAGE usage) {
    return localKeyId(usage, [&](ByteArray& modulus) {
        RSAPrivateKey key;
        key.decode(keyInfo);
        key.getModulus(&modulus);
    });
}

ByteArray idOfCertificate(const X509Certificate& certificate, PKCS12_KEYUSAGE usage) {
    return localKeyId(usage, [&](ByteArray& modulus) {
        RSAPublicKey key;
        certificate.getSubjectPublicKey(&key);
        ByteArray exponent;
        key.getPublicKeyRaw(&modulus, &exponent);
    });
}

SafeBag makeBag(const OssEncOID& type, OssOpen value, const ByteArray& keyId) {
    const PKCS12Attribute attribute(oid::localKeyId,
                                    {OssOpen::of<LocalKeyId_WITH_SYNTAX_PDU>(keyId.view())});
    return {type, std::move(value), {attribute}};
}

ByteArray encodeSafeContents(const SafeContents& bags) {
    return withFailure<ASN1EncodingException>(
        kLog, kEncodingFailed, "P12 파일 생성 실패(SafeContents 인코딩 에러)"_ko,
        [&] { return encodeDer<SafeContents_PDU>(kLog, bags); });
}

ContentInfo encodeCMS_Data(const ByteArray& data) {
    return {oid::id_data, encodeDer<CMS_Data_PDU>(kLog, data.view()).view()};
}

}  // namespace

PKCS12_Impl::PKCS12_Impl() : LogUtil(kLog) {}

ByteArray PKCS12_Impl::localKeyIdOf(PKCS12_KEYUSAGE usage) {
    ByteArray id;
    if (usage == kUsageSigning || usage == kUsageKeyManagement) {
        id.resize(kKeyIdSize);
        id.set(0, static_cast<unsigned>(usage));
    }
    return id;
}

void PKCS12_Impl::setMacData() {
    macData_.emplace(PKCS12_DigestInfo(withNullParameters(oid::id_sha1), {}),
                     randomBytes(kSaltSize).view(), kMacIterations);
}

void PKCS12_Impl::setMacIteration(int iterations) {
    if (macData_) {
        macData_->set_iterations(iterations);
    }
}

void PKCS12_Impl::setKeyBag(const ByteArray& keyInfo, PKCS12_KEYUSAGE usage) {
    withFailure<InvalidParameterException>(kLog, kInvalidArgument,
                                           "KeyBag 입력 data가 잘못된 형식입니다."_ko,
                                           [&] { decodeDer<KeyBag_PDU>(kLog, keyInfo); });
    keyBags_.push_back(makeBag(oid::keyBag, OssOpen(keyInfo), idOfKey(keyInfo, usage)));
}

void PKCS12_Impl::setShroudedKeyBag(const ByteArray& encryptedKey, PKCS12_KEYUSAGE usage,
                                    const char* password) {
    requireGiven(kLog, password, "입력 파라미터 password가 NULL입니다."_ko);
    const auto refuse = [](const PKIException& failure) {
        // Which of the two a wrong password gives depends on the padding that comes out.
        if (failure.getErrorCode() == kInvalidPrivateKey ||
            failure.getErrorCode() == kEncryptionFailed) {
            kLog.fail<PKIException>(kWrongPfxPassword, "PFX 암호가 일치하지 않습니다."_ko);
        }
        kLog.fail<InvalidParameterException>(kInvalidArgument,
                                             "ShroudedKeyBag 입력 data가 잘못된 형식입니다."_ko);
    };
    const auto openKey = [&] { return openKeyFile(encryptedKey, password); };
    const ByteArray keyInfo = guarded(kLog, openKey, refuse);
    shroudedKeyBags_.push_back(
        makeBag(oid::pkcs8ShroudedKeyBag, OssOpen(shroud(keyInfo)), idOfKey(keyInfo, usage)));
}

void PKCS12_Impl::setCertBag(const ByteArray& certificate, PKCS12_KEYUSAGE usage) {
    X509Certificate decoded;
    decoded.decode(certificate);
    const CertBag bag(oid::x509Certificate,
                      OssOpen::of<X509Certificate_octetString_PDU>(certificate.view()));
    certBags_.push_back(
        makeBag(oid::certBag, OssOpen::of<CertBag_PDU>(bag), idOfCertificate(decoded, usage)));
}

PFX PKCS12_Impl::makePfx(PKCS12_CERTBAG_CMS_TYPE type) const {
    const ByteArray safes = encodeDer<AuthenticatedSafe_PDU>(kLog, makeAuthenticatedSafe(type));
    PFX file(version_, encodeCMS_Data(safes));
    if (macData_) {
        MacData macData = *macData_;
        macData.get_mac().set_digest(macOf(safes, macData).view());
        file.set_macData(std::move(macData));
    }
    return file;
}

AuthenticatedSafe PKCS12_Impl::makeAuthenticatedSafe(PKCS12_CERTBAG_CMS_TYPE type) const {
    AuthenticatedSafe safes;
    for (const SafeContents* bags : {&keyBags_, &shroudedKeyBags_}) {
        if (!bags->empty()) {
            safes.push_back(encodeCMS_Data(encodeSafeContents(*bags)));
        }
    }
    if (certBags_.empty()) {
        return safes;
    }
    if (type != kCertBagsPlain && type != kCertBagsEncrypted) {
        kLog.fail<NotYetImplementationException>(kNotSupported, "지원하지 않는 알고리즘입니다."_ko);
    }
    const ByteArray certificates = encodeSafeContents(certBags_);
    safes.push_back(type == kCertBagsPlain ? encodeCMS_Data(certificates)
                                           : encryptSafe(certificates));
    return safes;
}

ContentInfo PKCS12_Impl::encryptSafe(const ByteArray& safeContents) const {
    const PBEParameter parameters(randomBytes(kSaltSize).view(), kCertificateIterations);
    const AlgorithmIdentifier algorithm(Util::find_oid_by_type(kCertificateScheme),
                                        encodeDer<PBEParameter_PDU>(kLog, parameters).view());
    const ByteArray ciphertext = processRC2encryption(ENCRYPT_MODE, parameters, safeContents);
    const CMS_EncryptedData data(CMSVersion_values::v0,
                                 {oid::id_data, algorithm, ciphertext.view()});
    return {oid::id_encryptedData, encodeDer<CMS_EncryptedData_PDU>(kLog, data).view()};
}
