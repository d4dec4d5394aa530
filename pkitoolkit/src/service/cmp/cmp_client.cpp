#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <string>

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_key_pair_generator.h"
#include "pkitoolkit/src/crypto/signature.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/service/cmp/codes.h"
#include "pkitoolkit/src/service/cmp/oids.h"
#include "pkitoolkit/src/service/cmp/step_failure.h"
#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/secure_random.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/util/windows_util.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/extensions/subject_alt_name.h"
#include "platform/settings.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cmp;
using QMPKI::CMPException;
using QMPKI::PKIException;
using QMPKI::X509Certificate;

namespace {

constinit const Logger kLog{"CMP"};

constexpr int kRandomSize = 20;
constexpr int kSha256FromBits = 2048;

// A toolkit failure inside leaves as `CMPException` with `code` and `text` (step_failure.h).
template <class Body>
decltype(auto) own(int code, const std::string& text, Body&& body, bool passCmp = false,
                   Site site = Site::current()) {
    return asCmpStep(kLog, code, text, std::forward<Body>(body), passCmp, site);
}

// A toolkit failure leaves as `CMPException` with its own code and text.
template <class Body>
decltype(auto) sameCode(Body&& body, Site site = Site::current()) {
    try {
        return body();
    } catch (const CMPException&) {
        throw;
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>({failure.getErrorCode(), site}, "%s", failure.what());
    }
}

// A `CMPException` of a step of a flow leaves with the step's code and its text.
template <class Body>
decltype(auto) flowStep(int code, Body&& body, Site site = Site::current()) {
    try {
        return body();
    } catch (const CMPException& failure) {
        if (code == kCmpAnswerNotParsed && failure.getErrorCode() == kCmpNotDecoded) {
            kLog.fail<CMPException>({code, site},
                                    "서버로부터 받은 메시지가 CMP 메시지가 아닙니다."_ko);
        }
        kLog.fail<CMPException>({code, site}, "%s", failure.what());
    }
}

// The whole flow: a `CMPException` keeps its code, another toolkit failure gets `otherCode`.
template <class Body>
void flow(const std::string& format, int otherCode, Body&& body, Site site = Site::current()) {
    try {
        body();
    } catch (const CMPException& failure) {
        kLog.fail<CMPException>({failure.getErrorCode(), site}, format, failure.what());
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>({otherCode, site}, format, failure.what());
    }
}

constexpr char kTokenKeyPasswordDefault[] = "plovtrek";

[[noreturn]] void missing(const std::string& text, Site site = Site::current()) {
    kLog.fail<CMPException>({kNullArgument, site}, "%s", text.c_str());
}

// The reference number and authorisation code of an issuance.
void requireIssueCodes(const QString& referenceNumber, const QString& authCode,
                       Site site = Site::current()) {
    if (referenceNumber.isEmpty()) {
        missing("인증서 발급시 참조번호가 필요합니다."_ko, site);
    }
    if (authCode.isEmpty()) {
        missing("인증서 발급시 인가코드가 필요합니다."_ko, site);
    }
}

QString simplified(QString text) {
    WindowsUtil::simplicate(&text);
    return text;
}

ByteArray randomValue() {
    ByteArray random;
    SecureRandom::generateRandom(kRandomSize, random);
    return random;
}

ByteArray serialOctetsOf(const X509Certificate& certificate) {
    return ByteArray(certificate.getSerialNumberToHugeInt().bytes());
}

QString subjectOf(const X509Certificate& certificate) {
    return toQString(certificate.getSubjectDN());
}

void save(const char* file, const ByteArray& bytes) {
    FileUtil::save(file, bytes, true);
}

ByteArray encoded(CMPPKIMessage& message) {
    ByteArray der;
    message.encode(&der);
    return der;
}

QString statusText(const QMPKI::PKIStatusInfo& status) {
    return Util::makePKIStatusInfoString(status);
}

[[noreturn]] void failWithStatus(int code, const QMPKI::PKIStatusInfo& status,
                                 Site site = Site::current()) {
    kLog.fail<CMPException>({code, site}, "%s", toNarrow(statusText(status)).c_str());
}

OssEncOID signatureOidOfName(const X509Certificate& certificate) {
    OssEncOID oid;
    if (Util::find_algorithm_info_by_name(certificate.getSignatureAlgorithm(), &oid) == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                                                   certificate.getSignatureAlgorithm());
    }
    return oid;
}

bool sameKey(const X509Certificate& a, const X509Certificate& b) {
    ByteArray first;
    ByteArray second;
    a.getSubjectPublicKey(&first);
    b.getSubjectPublicKey(&second);
    return first == second;
}

// The bits of a public key, as a certificate that holds it has them.
ByteArray keyBits(const RSAPublicKey* key) {
    ByteArray bits;
    if (key != nullptr) {
        key->getSubjectPublicKey(&bits);
    }
    return bits;
}

bool certifiesSign(CMP_GEN_CERT_FLAG flag) {
    return flag == CMP_GEN_SIGN || flag == CMP_GEN_BOTH;
}

bool certifiesKm(CMP_GEN_CERT_FLAG flag) {
    return flag == CMP_GEN_KM || flag == CMP_GEN_BOTH;
}

// Refuses an answer that is an error message or not of one of the expected types.
void requireAnswer(CMPPKIMessage& reply, std::initializer_list<PKIXCMP_MESSAGETYPE> types,
                   const std::string& otherwise, Site site = Site::current()) {
    if (reply.getMessageType() == PKIXCMP_ERROR) {
        failWithStatus(kCmpErrorAnswer, reply.getPKIStatusInfo(0), site);
    }
    if (std::ranges::find(types, reply.getMessageType()) == types.end()) {
        kLog.fail<CMPException>({kCmpWrongMessageType, site}, "%s", otherwise.c_str());
    }
}

// One request of a flow and its answer, each kept in its file; `read` takes the answer in.
template <class Read>
void exchange(CMP& cmp, CMPSender& sender, const ByteArray& request, const char* requestFile,
              int code, const char* answerFile, Read&& read, Site site = Site::current()) {
    save(requestFile, request);
    ByteArray answer;
    const auto send = [&] { cmp.sendPKIMessage(&sender, &request, &answer); };
    flowStep(code, send, site);
    save(answerFile, answer);
    flowStep(
        kCmpAnswerNotParsed,
        [&] {
            CMPPKIMessage reply;
            reply.decode(answer);
            read(reply);
        },
        site);
}

// Protects a message with a signature by the key of `signer`, whose certificate names the
// algorithms.
void protectBySignature(CMP& cmp, CMPPKIMessage& message, const X509Certificate& signer,
                        RSAPrivateKey* key, RSAPublicKey* publicKey, const ByteArray& ckaId) {
    ByteArray signature;
    cmp.makeSignature(cmp.secureToken, message.makeEncodedProtectedPart().get(),
                      signer.getSignatureAlgorithmOID(), signer.getHashAlgorithmOID(), key,
                      publicKey, ckaId, &signature);
    message.makeProtection("", &signature);
}

const ByteArray* unlessEmpty(const ByteArray& bytes) {
    return bytes.isEmpty() ? nullptr : &bytes;
}

}  // namespace

CMP::CMP() : LogUtil(kLog) {}

CMP::~CMP() = default;

int CMP::setSecureTokenUtil(CryptokiUtil* token) {
    token_ = token;
    return 0;
}

void CMP::setCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId) {
    signId_ = signId;
    kmId_ = kmId;
}

void CMP::setOldCertCKAIDInSecureToken(const ByteArray& signId, const ByteArray& kmId) {
    oldSignId_ = signId;
    oldKmId_ = kmId;
}

void CMP::setPrivateKey(Keys& keys, const ByteArray* encryptedKey, const QString& password) {
    if (encryptedKey == nullptr) {
        return;
    }
    sameCode([&] {
        keys.key =
            std::make_unique<RSAPrivateKey>(openKeyFile<RSAPrivateKey>(*encryptedKey, password));
        keys.encryptedKey = std::make_unique<ByteArray>(*encryptedKey);
    });
}

void CMP::setCertificate(Keys& keys, const X509Certificate* certificate) {
    if (certificate == nullptr) {
        return;
    }
    sameCode([&] {
        auto copy = std::make_unique<X509Certificate>(*certificate);
        auto key = std::make_unique<RSAPublicKey>();
        copy->getSubjectPublicKey(key.get());
        keys.certificate = std::move(copy);
        keys.publicKey = std::move(key);
    });
}

void CMP::setCertificate(Keys& keys, const ByteArray* der) {
    if (der != nullptr) {
        const X509Certificate decoded = sameCode([&] { return decodedCertificate(*der); });
        setCertificate(keys, &decoded);
    }
}

void CMP::setSignPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(sign_, key, password);
}
void CMP::setKmPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(km_, key, password);
}
void CMP::setOldSignPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(oldSign_, key, password);
}
void CMP::setOldKmPrivateKey(const ByteArray* key, const QString& password) {
    setPrivateKey(oldKm_, key, password);
}
void CMP::setSignCert(const X509Certificate* certificate) {
    setCertificate(sign_, certificate);
}
void CMP::setSignCert(const ByteArray* der) {
    setCertificate(sign_, der);
}
void CMP::setKmCert(const X509Certificate* certificate) {
    setCertificate(km_, certificate);
}
void CMP::setKmCert(const ByteArray* der) {
    setCertificate(km_, der);
}
void CMP::setOldSignCert(const X509Certificate* certificate) {
    setCertificate(oldSign_, certificate);
}
void CMP::setOldSignCert(const ByteArray* der) {
    setCertificate(oldSign_, der);
}
void CMP::setOldKmCert(const X509Certificate* certificate) {
    setCertificate(oldKm_, certificate);
}
void CMP::setOldKmCert(const ByteArray* der) {
    setCertificate(oldKm_, der);
}

// Shared steps.

int CMP::sendPKIMessage(CMPSender* sender, const ByteArray* request, ByteArray* response) {
    return sameCode([&] {
        if (sender == nullptr || request == nullptr || response == nullptr) {
            kLog.fail<PKIException>(kNullArgument, "입력된 매개변수가 없습니다."_ko);
        }
        if (sender->sendRequest(request) < 0) {
            kLog.fail<CMPException>(kCmpGenmExchangeFailed, "CMP 메시지 전송에 실패하였습니다."_ko);
        }
        const int received = sender->recvResponse(response);
        if (received <= 0) {
            kLog.fail<CMPException>(kCmpGenmExchangeFailed, "CMP 메시지 수신에 실패하였습니다."_ko);
        }
        return received;
    });
}

void CMP::makeSignature(bool onToken, const ByteArray* data, const OssEncOID& signatureAlg,
                        const OssEncOID& hashAlg, RSAPrivateKey* key, RSAPublicKey* publicKey,
                        const ByteArray& ckaId, ByteArray* signature) {
    sameCode([&] {
        const ByteArray& input = requireGiven(kLog, data);
        ByteArray& out = requireGiven(kLog, signature);
        if (onToken) {
            CryptokiUtil& token = requireGiven(kLog, token_);
            const auto handle = token.getObjectHandleByID(CryptokiUtil::OC_RSA_PRIVATE_KEY, ckaId);
            token.sign(handle, ByteArray(&hashAlg), input, &out);
            return;
        }
        const std::unique_ptr<Signature> engine(Signature::getInstanceByOID(&signatureAlg));
        engine->initSign(&requireGiven(kLog, key), publicKey);
        engine->update(input);
        engine->sign(&out);
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeGenm(PKIXCMP_PVNO pvno, const QString& sender,
                                             const QString& recipient,
                                             const X509Certificate* certificate,
                                             const ByteArray& senderKID,
                                             CMP_PROTECTION_ALG_FLAG protection) {
    return own(
        kCmpGenmNotMade, "genm 메시지 생성에 실패하였습니다."_ko,
        [&] {
            auto genm = std::make_unique<CMPPKIMessage>();
            OssEncOID algorithm(kPasswordBasedMac);
            if (protection == CMP_PROTECTION_SIGNATURE) {
                if (certificate == nullptr) {
                    missing("서명 protection을 생성하기 위해서는 사용자 인증서가 필요합니다."_ko);
                }
                algorithm = certificate->getSignatureAlgorithmOID();
            }
            genm->makeHeader(pvno, sender, recipient, senderKID, "", {}, {}, algorithm);
            genm->makeBody4Genm();
            clientNonce_ = genm->getSenderNonce();
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeCertConf(PKIXCMP_PVNO pvno, const QString& sender,
                                                 const QString& recipient,
                                                 const ByteArray& senderKID,
                                                 const X509Certificate* certificate,
                                                 CMP_PROTECTION_ALG_FLAG protection) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        auto conf = std::make_unique<CMPPKIMessage>();
        OssEncOID algorithm(kPasswordBasedMac);
        if (protection == CMP_PROTECTION_SIGNATURE) {
            if (certificate == nullptr) {
                missing("protection을 서명값으로 생성하기 위해서는 인증서가 필요합니다."_ko);
            }
            algorithm = signatureOidOfName(*certificate);
        }
        conf->makeHeader(pvno, sender, recipient, senderKID, transactionId_, clientNonce_,
                         serverNonce_, algorithm);
        conf->makeBody4Conf();
        return conf;
    });
}

// Whether the CA certificate that a signed genp carries may vouch for it.
bool CMP::vouchesForItself(const X509Certificate& carried) const {
    const ToolkitLock lock(kLog);
    if (CAList::isEmpty() || CAList::contains(carried)) {
        return true;
    }
    bool cA = false;
    int pathLength = 0;
    carried.getBasicConstraints(&cA, &pathLength);
    if (cA && hasListedIssuer(carried)) {
        return true;
    }
    return caOperCert_ != nullptr &&
           (sameKey(carried, *caOperCert_) || caOperCert_->verifySignature(&carried));
}

bool CMP::parseGenp(CMPPKIMessage* genp, const QString& authCode) {
    return own(
        kCmpAnswerNotParsed, "genp 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& message = requireGiven(kLog, genp);
            requireAnswer(message, {PKIXCMP_GENP}, "genp 메시지가 아닙니다."_ko);
            // Kept only once it proved itself: it checks the ip or kup that follows.
            caCert_.reset();
            std::unique_ptr<X509Certificate> carried = message.getCaCert();
            if (carried == nullptr) {
                kLog.fail<CMPException>(
                    kCmpPartMissing, "genp 메시지에서 CA 인증서를 가져오는데 실패하였습니다."_ko);
            }
            RSAPublicKey key = rsaKeyOf(*carried);
            const auto* algorithm = message.impl().getProtectionAlg();
            const bool signedGenp =
                algorithm != nullptr && algorithm->get_algorithm() != OssEncOID(kPasswordBasedMac);
            if (!message.verifyProtection(authCode, &key) ||
                (signedGenp && !vouchesForItself(*carried))) {
                kLog.fail<CMPException>(kCmpProtectionRefused,
                                        "genp 메시지의 프로텍션 검증에 실패하였습니다."_ko);
            }
            caCert_ = std::move(carried);
            const QMPKI::PKIFreeText* freeText = message.getHeader()->get_freeText();
            parseFreetext(freeText != nullptr && !freeText->empty()
                              ? QString::fromUtf8(freeText->front().text())
                              : QString());
            if (!message.getTransactionID().isEmpty()) {
                transactionId_ = message.getTransactionID();
            }
            if (!message.getRecipientNonce().isEmpty()) {
                serverNonce_ = message.getRecipientNonce();
            }
            return true;
        },
        true);
}

void CMP::parseFreetext(const QString& text) {
    own(kCmpFreeTextNotParsed, "freetext 분석에 실패하였습니다."_ko, [&] {
        if (text.isEmpty()) {
            kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                                   "입력된 freetext 값이 없습니다."_ko);
        }
        const QStringList parts = text.split(u'$', Qt::SkipEmptyParts);
        if (parts.isEmpty()) {
            kLog.fail<PKIException>(kInvalidArgument, "freetext 값이 잘못되었습니다."_ko);
        }
        for (const QString& part : parts) {
            const qsizetype equals = part.indexOf(u'=');
            const QString key = equals < 0 ? part : part.left(equals);
            const QString value = equals < 0 ? part : part.mid(equals + 1);
            const auto is = [](const QString& a, const char* b) {
                return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
            };
            const auto choose = [&](const char* name, std::initializer_list<const char*> values,
                                    int& out) {
                int index = 0;
                for (const char* each : values) {
                    if (is(value, each)) {
                        out = index;
                        return;
                    }
                    ++index;
                }
                kLog.fail<CMPException>(kCmpFreeTextWrong, "freetext의 %s 값이 잘못되었습니다."_ko,
                                        name);
            };
            int chosen = 0;
            if (is(key, "gen_cert")) {
                choose("gen_cert", {"sign", "km", "both"}, chosen);
                genCert_ = static_cast<CMP_GEN_CERT_FLAG>(chosen);
            } else if (is(key, "cert_type")) {
                choose("cert_type", {"X.509V1", "X.509V2", "X.509V3"}, certType_);
            } else if (is(key, "alg_name")) {
                choose("alg_name", {"RSA", "DSA"}, algName_);
            } else if (is(key, "alg_info")) {
                if (value.isEmpty()) {
                    kLog.fail<CMPException>(kCmpFreeTextWrong,
                                            "freetext의 %s 값이 잘못되었습니다."_ko, "alg_info");
                }
                algInfo_ = value.toInt();
            } else if (is(key, "km_key_gen")) {
                choose("km_key_gen", {"user", "server"}, kmKeyGen_);
            } else if (is(key, "km_key_backup")) {
                choose("km_key_backup", {"user", "server"}, kmKeyBackup_);
            } else {
                kLog.fail<CMPException>(kCmpFreeTextWrong, "freetext 값이 잘못되었습니다."_ko);
            }
        }
    });
}

void CMP::generateKeyPair(const QString& password, const ByteArray* random) {
    if (!secureToken) {
        generateKeyPairWithGenCert(genCert_, password, random);
        return;
    }
    const QString tokenPassword = toQString(platform::Settings::forUser().text(
        "PkiToolkit", "TokenKeyPassword", kTokenKeyPasswordDefault));
    if (certifiesSign(genCert_)) {
        sameCode([&] {
            CryptokiUtil& token = requireGiven(kLog, token_);
            CryptokiUtil::Handle publicHandle = 0;
            ByteArray publicKeyInfo;
            token.genRsaKeyPair(CryptokiUtil::KT_SIGN, static_cast<unsigned long>(algInfo_),
                                &signId_, &publicHandle, &publicKeyInfo);
            sign_.key.reset();
            sign_.encryptedKey.reset();
            sign_.publicKey = std::make_unique<RSAPublicKey>();
            sign_.publicKey->decode(publicKeyInfo);
        });
    }
    if (certifiesKm(genCert_)) {
        generateKeyPairWithGenCert(CMP_GEN_KM, tokenPassword, random);
    }
}

// The new objects go onto the token; then, after an update, the old ones go.
void CMP::storeOnToken(const ByteArray& random, bool replacing) {
    CryptokiUtil& token = requireGiven(kLog, token_);
    if (certifiesSign(genCert_) && sign_.publicKey) {
        token.putCertificateByLabel(CryptokiUtil::KT_SIGN, encodingOf(*sign_.certificate), false,
                                    nullptr, nullptr, nullptr, nullptr);
        token.putRandomValue(random, signId_);
        if (replacing) {
            token.deleteCertAndKey(oldSignId_);
        }
    }
    if (certifiesKm(genCert_) && km_.publicKey) {
        ByteArray keyInfo;
        km_.key->encode(&keyInfo);
        token.putCertNPriKey(encodingOf(*km_.certificate), keyInfo, nullptr, &kmId_);
        keyInfo.fill(0);
        if (replacing) {
            token.deleteCertAndKey(oldKmId_);
        }
    }
}

void CMP::generateKeyPairWithGenCert(CMP_GEN_CERT_FLAG flag, const QString& password,
                                     const ByteArray* random) {
    withPlainFailure(kLog, [&] {
        if (flag != CMP_GEN_SIGN && flag != CMP_GEN_KM && flag != CMP_GEN_BOTH) {
            kLog.fail<CMPException>(kCmpKeyPairNotMade,
                                    "키 쌍 생성 전에 먼저 genp의 freetext를 분석해야 합니다."_ko);
        }
        if (flag != CMP_GEN_KM) {
            generateKeyPairInMemory(algInfo_, sign_, password, random);
        }
        if (flag != CMP_GEN_SIGN) {
            generateKeyPairInMemory(algInfo_, km_, password, nullptr);
        }
    });
}

void CMP::generateKeyPairInMemory(int bits, Keys& keys, const QString& password,
                                  const ByteArray* random) {
    own(kCmpKeyPairNotMade, "키 쌍 생성에 실패하였습니다."_ko, [&] {
        if (password.isEmpty()) {
            missing("키 쌍 생성에 실패하였습니다."_ko);
        }
        RSAKeyPairGenerator generator;
        generator.initialize(bits);
        generator.generateKeyPair();
        RSAPrivateKey* generated = generator.getPrivateKey();
        if (random != nullptr) {
            generated->setRandom(*random);
        }
        ByteArray keyInfo;
        generated->encode(&keyInfo);
        auto key = std::make_unique<RSAPrivateKey>();
        key->decode(keyInfo);
        ByteArray publicInfo;
        generator.getPublicKey()->encode(&publicInfo);
        auto publicKey = std::make_unique<RSAPublicKey>();
        publicKey->decode(publicInfo);
        PBES file;
        file.setPassword(password);
        file.setPBES2(true);
        file.setPriKey(keyInfo);
        auto encryptedKey = std::make_unique<ByteArray>();
        file.encode(encryptedKey.get());
        keyInfo.fill(0);
        keys.key = std::move(key);
        keys.publicKey = std::move(publicKey);
        keys.encryptedKey = std::move(encryptedKey);
    });
}

void CMP::proofsOfPossession(ByteArray& signSignature, ByteArray& kmSignature,
                             QMPKI::AlgorithmIdentifier* popoAlg) {
    const bool sha256 = algInfo_ >= kSha256FromBits;
    const OssEncOID algorithm(sha256 ? kSha256WithRsa : kSha1WithRsa);
    const OssEncOID hash(sha256 ? kSha256 : kSha1);
    popoAlg->set_algorithm(algorithm);
    CMPPKIMessage builder;
    if (certifiesSign(genCert_) && sign_.publicKey != nullptr) {
        const auto input = builder.makeEncodedPOPOSingingKeyInput(sign_.publicKey.get());
        makeSignature(secureToken, input.get(), algorithm, hash, sign_.key.get(),
                      sign_.publicKey.get(), signId_, &signSignature);
    }
    if (certifiesKm(genCert_) && km_.publicKey != nullptr) {
        const auto input = builder.makeEncodedPOPOSingingKeyInput(km_.publicKey.get());
        makeSignature(false, input.get(), algorithm, hash, km_.key.get(), km_.publicKey.get(),
                      ByteArray(), &kmSignature);
    }
}

// A reply that fails any check here leaves the certificates as they were, so that a caller who
// reads them after a failed flow never gets a forged one.
void CMP::takeCertificates(CMPPKIMessage& reply, const char* kind) {
    Keys sign;
    Keys km;
    sign.certificate = std::move(sign_.certificate);
    sign.publicKey = std::move(sign_.publicKey);
    km.certificate = std::move(km_.certificate);
    km.publicKey = std::move(km_.publicKey);
    ByteArray caPubs = std::move(caPubs_);
    try {
        takeCheckedCertificates(reply, kind);
    } catch (...) {
        sign_.certificate = std::move(sign.certificate);
        sign_.publicKey = std::move(sign.publicKey);
        km_.certificate = std::move(km.certificate);
        km_.publicKey = std::move(km.publicKey);
        caPubs_.clear();
        caPubs_ = std::move(caPubs);
        throw;
    }
}

void CMP::takeCheckedCertificates(CMPPKIMessage& reply, const char* kind) {
    const auto userCertMissing = [&] {
        kLog.fail<CMPException>(kCmpUserCertMissing,
                                "%s 메시지에서 사용자 인증서를 가져오는데 실패하였습니다."_ko,
                                kind);
    };
    const auto certificateAt = [&](int id) {
        auto certificate = reply.getUserCert(id);
        if (certificate == nullptr) {
            userCertMissing();
        }
        return certificate;
    };
    switch (genCert_) {
        case CMP_GEN_SIGN:
            setCertificate(sign_, certificateAt(0).get());
            break;
        case CMP_GEN_KM:
            setCertificate(km_, certificateAt(0).get());
            break;
        case CMP_GEN_BOTH:
            for (const int id : {0, 1}) {
                const auto certificate = certificateAt(id);
                int critical = 0;
                const bool* usage = certificate->getKeyUsage(&critical);
                if (usage != nullptr && usage[kDigitalSignature]) {
                    setCertificate(sign_, certificate.get());
                } else if (usage != nullptr && usage[kKeyEncipherment]) {
                    setCertificate(km_, certificate.get());
                } else {
                    kLog.fail<CMPException>(
                        kCmpUserCertMissing,
                        "%s의 사용자 인증서가 서명용 또는 암호키분배용 인증서가 아닙니다."_ko,
                        kind);
                }
            }
            break;
        default:
            userCertMissing();
    }
    const QMPKI::CMPCertificates* caPubs = reply.getCAPubs();
    if (caPubs == nullptr) {
        kLog.fail<CMPException>(kCmpPartMissing,
                                "%s 메시지에 인증기관 인증서(CAPubs)가 포함되어있지 않습니다."_ko,
                                kind);
    }
    QMPKI::CAPubs list;
    for (const QMPKI::CMPCertificate& each : *caPubs) {
        if (const auto* certificate = each.get_x509v3PKCert()) {
            list.push_back(*certificate);
        }
    }
    caPubs_ = encodeDer<QMPKI::CAPubs_PDU>(kLog, list);
    if (caCert_ == nullptr) {
        kLog.fail<CMPException>(kCmpProtectionRefused,
                                "%s 메시지의 프로텍션 검증에는 인증기관 인증서가 필요합니다."_ko,
                                kind);
    }
    RSAPublicKey key = rsaKeyOf(*caCert_);
    if (!reply.verifyProtection("", &key)) {
        kLog.fail<CMPException>(kCmpProtectionRefused,
                                "%s 메시지의 프로텍션 검증에 실패하였습니다."_ko, kind);
    }
}

// Sends the confirmation. Any answer ends the exchange, but an error message is a refusal.
void CMP::confirm(CMPSender& sender, CMPPKIMessage& confirmation, const char* file) {
    const ByteArray der = encoded(confirmation);
    save(file, der);
    flowStep(kCmpConfExchangeFailed, [&] {
        ByteArray answer;
        sendPKIMessage(&sender, &der, &answer);
        CMPPKIMessage reply;
        try {
            reply.decode(answer);
        } catch (const CMPException&) {
            return;
        }
        if (reply.getMessageType() == PKIXCMP_ERROR) {
            failWithStatus(kCmpConfExchangeFailed, reply.getPKIStatusInfo(0));
        }
    });
}

// Issue.

void CMP::issueCert(const QString& caUrl, int port, const X509Certificate* caOperCert,
                    const QString& referenceNumber, const QString& authCode, const QString& ssn,
                    const QString& password) {
    flow("인증서 발급에 실패하였습니다.\n\n%s"_ko, kCmpErrorAnswer, [&] {
        if (caUrl.isEmpty()) {
            missing("인증서 발급시 CA URL 주소가 필요합니다."_ko);
        }
        if (caOperCert == nullptr) {
            missing("인증서 발급시 CA 운영용 인증서가 필요합니다."_ko);
        }
        requireIssueCodes(referenceNumber, authCode);
        if (password.isEmpty() && !secureToken) {
            missing("인증서 발급시 개인키를 암호화할 패스워드가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        caOperCert_ = std::make_unique<X509Certificate>(*caOperCert);

        exchange(*this, *sender, encoded(*makeIssueGenm(referenceNumber, authCode)),
                 "issue_genm.ber", kCmpGenmExchangeFailed, "issue_genp.ber",
                 [&](CMPPKIMessage& genp) { parseGenp(&genp, authCode); });

        const ByteArray random = randomValue();
        generateKeyPair(password, &random);
        exchange(*this, *sender,
                 encoded(*makeIr(caOperCert_.get(), referenceNumber, authCode, ssn, &random)),
                 "issue_ir.ber", kCmpIrExchangeFailed, "issue_ip.ber",
                 [&](CMPPKIMessage& ip) { parseIp(&ip, authCode); });

        confirm(*sender, *makeIssueCertConf(referenceNumber, authCode), "issue_certconf.ber");
        if (secureToken) {
            storeOnToken(random, false);
        }
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeIssueGenm(const QString& referenceNumber,
                                                  const QString& authCode) {
    return own(
        kCmpGenmNotMade, "인증서 발급 gemn 메시지 생성에 실패하였습니다."_ko,
        [&] {
            requireIssueCodes(referenceNumber, authCode);
            auto genm = makeGenm(PKIXCMP_PVNO_1999, "", "", nullptr,
                                 toNarrow(simplified(referenceNumber)), CMP_PROTECTION_PBM);
            genm->makeProtection(simplified(authCode), nullptr);
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeIr(const X509Certificate* caOperCert,
                                           const QString& referenceNumber, const QString& authCode,
                                           const QString& ssn, const ByteArray* random) {
    return own(kCmpIrNotMade, "ir 메시지 생성에 실패하였습니다."_ko, [&] {
        if (caOperCert == nullptr) {
            missing("인증서 발급시 CA 운영용 인증서가 필요합니다."_ko);
        }
        requireIssueCodes(referenceNumber, authCode);
        if (random == nullptr) {
            missing("인증서 발급시 랜덤값이 필요합니다."_ko);
        }
        if ((certifiesSign(genCert_) && !sign_.publicKey) ||
            (certifiesKm(genCert_) && !km_.publicKey)) {
            missing("IR 메시지 생성 전에 키가 먼저 생성되어야 합니다."_ko);
        }
        ByteArray signSignature;
        ByteArray kmSignature;
        QMPKI::AlgorithmIdentifier popoAlg;
        proofsOfPossession(signSignature, kmSignature, &popoAlg);
        auto ir = makeIr(PKIXCMP_PVNO_1999, "", "", caOperCert,
                         toNarrow(simplified(referenceNumber)), ssn, unlessEmpty(signSignature),
                         unlessEmpty(kmSignature), random, CMP_PROTECTION_PBM);
        ir->makeProtection(simplified(authCode), nullptr);
        return ir;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeIr(PKIXCMP_PVNO pvno, const QString& sender,
                                           const QString& recipient,
                                           const X509Certificate* caOperCert,
                                           const ByteArray& senderKID, const QString& ssn,
                                           const ByteArray* signSignature,
                                           const ByteArray* kmSignature, const ByteArray* random,
                                           CMP_PROTECTION_ALG_FLAG protection) {
    return own(kCmpIrNotMade, "ir 메시지 생성에 실패하였습니다."_ko, [&] {
        if (caOperCert == nullptr) {
            missing("ir 메시지 생성시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (signSignature == nullptr && kmSignature == nullptr) {
            missing("ir 메시지 생성시 사용자 개인키 서명값이 필요합니다."_ko);
        }
        if (!sign_.publicKey && !km_.publicKey) {
            missing("ir 메시지 생성시 사용자 공개키가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("ir 메시지 생성시 랜덤값이 필요합니다"_ko);
        }
        if (protection != CMP_PROTECTION_PBM) {
            kLog.fail<QMPKI::NoSuchAlgorithmException>(
                kUnknownAlgorithm, "ir protection 생성에는 passwordBasedMac만 사용가능합니다."_ko);
        }
        PKISubjectAltName identity(false);
        identity.setSsn(toNarrow(ssn.isEmpty() ? QString() : simplified(ssn)));
        identity.setRandom(*random);
        QMPKI::VID vid;
        identity.makeVID(&vid, caOperCert->getSignatureAlgorithm());
        RSAPublicKey caKey = rsaKeyOf(*caOperCert);
        const QMPKI::IssuerAndSerialNumber certId(caOperCert->getIssuerNameToPKIName(),
                                                  caOperCert->getSerialNumberToHugeInt());
        const std::unique_ptr<QMPKI::EncryptedVID> encryptedVid(
            identity.makeEncryptedVID(&vid, &caKey, caOperCert->getSignatureAlgorithm(), &certId));
        QMPKI::AlgorithmIdentifier popoAlg;
        popoAlg.set_algorithm(algInfo_ >= kSha256FromBits ? kSha256WithRsa : kSha1WithRsa);

        auto ir = std::make_unique<CMPPKIMessage>();
        ir->makeHeader(pvno, sender, recipient, senderKID, transactionId_, clientNonce_,
                       serverNonce_, kPasswordBasedMac);
        ir->makeBody4Ir(signSignature, sign_.publicKey.get(), kmSignature, km_.publicKey.get(),
                        encryptedVid.get(), genCert_, &popoAlg, secureToken);
        return ir;
    });
}

bool CMP::parseIp(CMPPKIMessage* ip, const QString& /*unused*/) {
    return own(
        kCmpIpNotParsed, "ip 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, ip);
            requireAnswer(reply, {PKIXCMP_IP}, "ip 메시지가 아닙니다."_ko);
            takeCertificates(reply, "ip");
            return true;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeIssueCertConf(const QString& referenceNumber,
                                                      const QString& authCode) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        requireIssueCodes(referenceNumber, authCode);
        auto conf = makeCertConf(PKIXCMP_PVNO_1999, "", "", toNarrow(simplified(referenceNumber)),
                                 nullptr, CMP_PROTECTION_PBM);
        conf->makeProtection(simplified(authCode), nullptr);
        return conf;
    });
}

// Update.

void CMP::updateCert(const QString& caUrl, int port, const X509Certificate* caOperCert,
                     const QString& password) {
    flow("인증서 갱신에 실패하였습니다.\n\n%s"_ko, kCmpUpdateFailed, [&] {
        if (caUrl.isEmpty()) {
            missing("인증서 갱신시 CA URL 주소가 필요합니다."_ko);
        }
        if (caOperCert == nullptr) {
            missing("인증서 갱신시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (password.isEmpty() && !secureToken) {
            missing("인증서 갱신시 개인키를 암호화할 패스워드가 필요합니다."_ko);
        }
        if (!oldSign_.certificate && !oldKm_.certificate) {
            missing("인증서 갱신시 기존 인증서가 필요합니다."_ko);
        }
        if (!secureToken && !oldSign_.key && !oldKm_.key) {
            missing("인증서 갱신시 보안토큰을 사용하지 않을 경우, 기존 개인키가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        caOperCert_ = std::make_unique<X509Certificate>(*caOperCert);

        Keys& reference = oldSign_.certificate ? oldSign_ : oldKm_;
        RSAPrivateKey* key = secureToken ? nullptr : reference.key.get();
        RSAPublicKey* publicKey = secureToken ? nullptr : reference.publicKey.get();
        X509Certificate* oldCert = reference.certificate.get();

        exchange(*this, *sender, encoded(*makeUpdateGenm(oldCert, key, publicKey)),
                 "update_genm.ber", kCmpGenmExchangeFailed, "update_genp.ber",
                 [&](CMPPKIMessage& genp) { parseGenp(&genp, ""); });

        const ByteArray random = randomValue();
        generateKeyPair(password, &random);
        // Reading the kup puts the certified keys in place of these.
        const ByteArray signAsked = keyBits(sign_.publicKey.get());
        const ByteArray kmAsked = keyBits(km_.publicKey.get());
        exchange(*this, *sender, encoded(*makeKur(oldCert, key, publicKey, &random)),
                 "update_kur.ber", kCmpKurExchangeFailed, "update_kup.ber",
                 [&](CMPPKIMessage& kup) { parseKup(&kup); });

        confirm(
            *sender,
            *makeUpdateCertConf(sign_.certificate.get(), sign_.key.get(), sign_.publicKey.get()),
            "update_certconf.ber");
        if (secureToken) {
            // The old objects go once their successors are stored, so these must work.
            const bool signIsOurs =
                genCert_ == CMP_GEN_KM || keyBits(sign_.publicKey.get()) == signAsked;
            const bool kmIsOurs =
                genCert_ == CMP_GEN_SIGN || keyBits(km_.publicKey.get()) == kmAsked;
            if (!signIsOurs || !kmIsOurs) {
                kLog.fail<CMPException>(
                    kCmpUserCertMissing,
                    "kup 메시지의 사용자 인증서가 요청한 키의 인증서가 아닙니다."_ko);
            }
            storeOnToken(random, true);
        }
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeUpdateGenm(const X509Certificate* oldCert,
                                                   RSAPrivateKey* key, RSAPublicKey* publicKey) {
    return own(
        kCmpGenmNotMade, "인증서 갱신 gemn 메시지 생성에 실패하였습니다."_ko,
        [&] {
            if (oldCert == nullptr) {
                missing("인증서 갱신시 기존 인증서가 필요합니다."_ko);
            }
            auto genm = makeGenm(PKIXCMP_PVNO_1999, subjectOf(*oldCert), "", oldCert,
                                 serialOctetsOf(*oldCert), CMP_PROTECTION_SIGNATURE);
            protectBySignature(*this, *genm, *oldCert, key, publicKey, oldSignId_);
            return genm;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeKur(const X509Certificate* oldCert, RSAPrivateKey* key,
                                            RSAPublicKey* publicKey, const ByteArray* random) {
    return own(kCmpKurNotMade, "kur 메시지 생성에 실패하였습니다."_ko, [&] {
        if (oldCert == nullptr) {
            missing("인증서 갱신시 사용자 인증서가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("인증서 갱신시 랜덤값이 필요합니다."_ko);
        }
        if ((certifiesSign(genCert_) && !sign_.publicKey) ||
            (certifiesKm(genCert_) && !km_.publicKey)) {
            missing("KUR 메시지 생성 전에 키가 먼저 생성되어야 합니다."_ko);
        }
        ByteArray signSignature;
        ByteArray kmSignature;
        QMPKI::AlgorithmIdentifier popoAlg;
        proofsOfPossession(signSignature, kmSignature, &popoAlg);
        auto kur = makeKur(PKIXCMP_PVNO_1999, subjectOf(*oldCert), "", serialOctetsOf(*oldCert),
                           unlessEmpty(signSignature), unlessEmpty(kmSignature), random);
        protectBySignature(*this, *kur, *oldCert, key, publicKey, oldSignId_);
        return kur;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeKur(PKIXCMP_PVNO pvno, const QString& sender,
                                            const QString& recipient, const ByteArray& senderKID,
                                            const ByteArray* signSignature,
                                            const ByteArray* kmSignature, const ByteArray* random) {
    return own(kCmpKurNotMade, "kur 메시지 생성에 실패하였습니다."_ko, [&] {
        if (!oldSign_.certificate && !oldKm_.certificate) {
            missing("kur 메시지 생성시 갱신 전 사용자 인증서가 필요합니다."_ko);
        }
        if (signSignature == nullptr && kmSignature == nullptr) {
            missing("kur 메시지 생성시 새로운 사용자 개인키 서명값이 필요합니다."_ko);
        }
        if (!sign_.publicKey && !km_.publicKey) {
            missing("kur 메시지 생성시 새로운 사용자 공개키가 필요합니다."_ko);
        }
        if (!caOperCert_) {
            missing("kur 메시지 생성시 CA 운영용 인증서가 필요합니다."_ko);
        }
        if (random == nullptr) {
            missing("kur 메시지 생성시 새로운 사용자 개인키의 랜덤값이 필요합니다."_ko);
        }
        const X509Certificate* reference =
            genCert_ == CMP_GEN_KM ? oldKm_.certificate.get() : oldSign_.certificate.get();
        if (reference == nullptr) {
            missing("protection을 서명값으로 생성하기 위해서는 인증서가 필요합니다."_ko);
        }
        QMPKI::AlgorithmIdentifier popoAlg;
        popoAlg.set_algorithm(algInfo_ >= kSha256FromBits ? kSha256WithRsa : kSha1WithRsa);
        const OssEncOID protectionAlg = signatureOidOfName(*reference);

        PKISubjectAltName identity(false);
        identity.setRandom(*random);
        const OssEncOID caSignature = caOperCert_->getSignatureAlgorithmOID();
        const OssEncOID* hash = Util::getHashAlgorithm(&caSignature);
        if (hash == nullptr) {
            kLog.fail<QMPKI::NoSuchAlgorithmException>(
                kUnknownAlgorithm, "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                caOperCert_->getSignatureAlgorithm());
        }
        const QMPKI::VID vid(withNullParameters(*hash), OssString());
        RSAPublicKey caKey = rsaKeyOf(*caOperCert_);
        const QMPKI::IssuerAndSerialNumber certId(caOperCert_->getIssuerNameToPKIName(),
                                                  caOperCert_->getSerialNumberToHugeInt());
        const std::unique_ptr<QMPKI::EncryptedVID> encryptedVid(
            identity.makeEncryptedVID(&vid, &caKey, caOperCert_->getSignatureAlgorithm(), &certId));

        auto kur = std::make_unique<CMPPKIMessage>();
        kur->makeHeader(pvno, sender, recipient, senderKID, "", clientNonce_, serverNonce_,
                        protectionAlg);
        kur->makeBody4Kur(oldSign_.certificate.get(), signSignature, sign_.publicKey.get(),
                          oldKm_.certificate.get(), kmSignature, km_.publicKey.get(),
                          encryptedVid.get(), genCert_, &popoAlg, secureToken);
        return kur;
    });
}

bool CMP::parseKup(CMPPKIMessage* kup) {
    return own(
        kCmpKupNotParsed, "kup 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, kup);
            requireAnswer(reply, {PKIXCMP_KUP, PKIXCMP_IP}, "kup 메시지가 아닙니다."_ko);
            takeCertificates(reply, "kup");
            return true;
        },
        true);
}

std::unique_ptr<CMPPKIMessage> CMP::makeUpdateCertConf(const X509Certificate* newCert,
                                                       RSAPrivateKey* key,
                                                       RSAPublicKey* publicKey) {
    return own(kCmpConfNotMade, "certConf 메시지 생성에 실패하였습니다."_ko, [&] {
        if (newCert == nullptr) {
            missing("인증서 갱신시 사용자 인증서가 필요합니다."_ko);
        }
        auto conf = makeCertConf(PKIXCMP_PVNO_1999, subjectOf(*newCert), "",
                                 serialOctetsOf(*newCert), newCert, CMP_PROTECTION_SIGNATURE);
        protectBySignature(*this, *conf, *newCert, key, publicKey, signId_);
        return conf;
    });
}

// Revocation.

void CMP::revokeCert(const QString& caUrl, int port, PKIXCMP_REVOCATION_REASON reason) {
    try {
        if (caUrl.isEmpty()) {
            missing("인증서 폐지시 CA URL 주소가 필요합니다."_ko);
        }
        if (!sign_.certificate && !km_.certificate) {
            missing("인증서 폐지시 기존 인증서가 필요합니다."_ko);
        }
        const std::unique_ptr<CMPSender> sender(CMPSenderFactory::createCMPSender(protocol_));
        sender->setCMPServer(caUrl, port);
        exchange(*this, *sender,
                 encoded(*makeRr(sign_.certificate.get(), km_.certificate.get(), sign_.key.get(),
                                 sign_.publicKey.get(), reason)),
                 "revoke_rr.ber", kCmpRrExchangeFailed, "revoke_rp.ber",
                 [&](CMPPKIMessage& rp) { parseRp(&rp); });
    } catch (const CMPException& failure) {
        kLog.fail<CMPException>(failure.getErrorCode(), "인증서 폐지에 실패하였습니다.\n\n%s"_ko,
                                failure.what());
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>(kCmpRevocationFailed, "인증서 폐지에 실패하였습니다.\n%s"_ko,
                                failure.what());
    }
}

std::unique_ptr<CMPPKIMessage> CMP::makeRr(const X509Certificate* signCert,
                                           const X509Certificate* kmCert, RSAPrivateKey* key,
                                           RSAPublicKey* publicKey,
                                           PKIXCMP_REVOCATION_REASON reason) {
    return own(kCmpRrNotMade, "rr 메시지 생성에 실패하였습니다."_ko, [&] {
        const X509Certificate* reference =
            signCert != nullptr && sign_.certificate ? sign_.certificate.get()
            : kmCert != nullptr && km_.certificate   ? km_.certificate.get()
                                                     : nullptr;
        if (reference == nullptr) {
            missing("인증서 폐지시 기존 인증서가 필요합니다."_ko);
        }
        auto rr = makeRr(PKIXCMP_PVNO_1999, subjectOf(*reference), "", signCert, kmCert, reason);
        protectBySignature(*this, *rr, *reference, key, publicKey, signId_);
        return rr;
    });
}

std::unique_ptr<CMPPKIMessage> CMP::makeRr(PKIXCMP_PVNO pvno, const QString& sender,
                                           const QString& recipient,
                                           const X509Certificate* signCert,
                                           const X509Certificate* kmCert,
                                           PKIXCMP_REVOCATION_REASON reason) {
    return own(kCmpRrNotMade, "rr 메시지 생성에 실패하였습니다."_ko, [&] {
        const X509Certificate* reference = signCert != nullptr ? signCert : kmCert;
        if (reference == nullptr) {
            missing("rr 메시지 생성시 사용자 인증서가 필요합니다."_ko);
        }
        auto rr = std::make_unique<CMPPKIMessage>();
        rr->makeHeader(pvno, sender, recipient, serialOctetsOf(*reference), transactionId_,
                       clientNonce_, serverNonce_, signatureOidOfName(*reference));
        rr->makeBody4Rr(signCert, kmCert, reason);
        clientNonce_ = rr->getSenderNonce();
        return rr;
    });
}

bool CMP::parseRp(CMPPKIMessage* rp) {
    return own(
        kCmpRpNotParsed, "rp 메시지 분석에 실패하였습니다."_ko,
        [&] {
            CMPPKIMessage& reply = requireGiven(kLog, rp);
            requireAnswer(reply, {PKIXCMP_RP}, "rp 메시지가 아닙니다."_ko);
            if (!reply.getRecipientNonce().isEmpty()) {
                serverNonce_ = reply.getRecipientNonce();
            }
            // Accepted, granted with modifications, or revoked with a warning or notice.
            for (const QMPKI::PKIStatusInfo& status : reply.impl().getRp()->get_status()) {
                const int value = status.get_status();
                if (value != 0 && value != 1 && value != 4 && value != 5) {
                    failWithStatus(kCmpErrorAnswer, status);
                }
            }
            return true;
        },
        true);
}
