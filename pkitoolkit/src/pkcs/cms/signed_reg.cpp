#include "pkitoolkit/src/pkcs/cms/signed_reg.h"

#include "pkitoolkit/src/asn1/modules/messages.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/cms/signed_data_impl.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/crl.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

struct SignedReg::State {
    ByteArray storedForm() const;
    // The signatures that a further signer of the present content joins.
    void continueFrom(CMSSD_impl& message) const;

    // Its contentFile is empty: the bytes are `content`.
    SignedRegistration record;
    Content content;
    // The SignedData that was made or decoded last, and the content at that time.
    ByteArray signatures;
    Content signedContent;
};

namespace {

constinit const Logger kLog{"SignedReg"};

void require(bool condition, CodeAt code, const std::string& message) {
    if (!condition) {
        kLog.fail<SignedRegistrationException>(code, message);
    }
}

bool holdsBytes(const ByteArray* array) {
    return array != nullptr && !array->isEmpty();
}

void requireContent(const Content& content, Site site = Site::current()) {
    require(!content.empty(), {kContentMissing, site}, "설정된 원본 데이터가 없습니다."_ko);
}

void requireFileName(const SignedRegistration& record, Site site = Site::current()) {
    require(!record.get_contentFileName().empty(), {kFileNameMissing, site},
            "설정된 원본 데이터 파일 이름이 없습니다."_ko);
}

void requireValidNow(const X509Certificate& certificate) {
    DateTime notBefore;
    DateTime notAfter;
    DateTime now;
    notBefore.setTime(certificate.getNotBefore());
    notAfter.setTime(certificate.getNotAfter());
    now.getCurrentTime();
    if (now.getTime() > notAfter.getTime()) {
        kLog.fail<SignedRegistrationException>(
            kOutsideValidity,
            "만료된 인증서는 서명에 사용될 수 없습니다. 유효기간 만료(%s), 현재시간(%s)"_ko,
            notAfter.toString(true), now.toString(true));
    }
    if (now.getTime() < notBefore.getTime()) {
        kLog.fail<SignedRegistrationException>(
            kOutsideValidity,
            "인증서 유효기간 시작이 현재시간보다 이후입니다. 유효기간 시작(%s), 현재시간(%s)"_ko,
            notBefore.toString(true), now.toString(true));
    }
}

void applyOptions(CMSSD_impl& message, SignedReg::Options options, const X509Certificate& signer) {
    if (options.signingTime) {
        message.setSigningTime(nullptr);
    }
    if (options.caCertificates) {
        message.addAllCACertificate(signer, kSameCertAdded);
    }
    if (options.crl) {
        X509CRL crl;
        ByteArray der;
        signer.fetchCRL(&crl, &der, false);
        message.addCrl(der);
    }
}

template <class Body>
decltype(auto) whileMaking(Body&& body, Site site = Site::current()) {
    return withFailure<SignedRegistrationException>(
        kLog, {kRegistrationFailed, site}, "SignedRegistration 생성에 실패하였습니다. \n%s"_ko,
        body);
}

void requireValidSignature(CMSSD_impl& message, const Content& content, int signer) {
    const ByteArray certificate = message.signerCertificate(signer);
    require(!certificate.isEmpty(), kSignerCertificateMissing,
            "서명데이타에 서명자 인증서가 없습니다."_ko);
    // A content inside the SignedData would be verified in place of the file's.
    const std::optional<Content>& carried = message.carriedContent();
    require((!carried || carried->equals(content.bytes())) &&
                message.verify(content, certificate, signer),
            kSignatureInvalid, "서명데이타 검증에 실패하였습니다."_ko);
}

}  // namespace

ByteArray SignedReg::State::storedForm() const {
    const platform::ByteView bytes = content.bytes();
    return joined(asDecodingFailure(kLog,
                                    [&] {
                                        return encodeDerAround<SignedRegistration_PDU>(
                                            kLog, record, &record.get_contentFile(), bytes.size(),
                                            Coding::Fields);
                                    }),
                  bytes);
}

void SignedReg::State::continueFrom(CMSSD_impl& message) const {
    if (!signatures.isEmpty() && signedContent.equals(content.bytes())) {
        message.decode(signatures);
    }
}

SignedReg::SignedReg() : SignedReg(Options()) {}

SignedReg::SignedReg(Options options)
    : LogUtil(kLog), options_(options), state_(std::make_unique<State>()) {}

SignedReg::~SignedReg() = default;

ByteArray* SignedReg::sign(const ByteArray* certificate, const ByteArray* password,
                           const ByteArray* encryptedKey, const ByteArray* contentPath) {
    whileMaking([&] {
        if (contentPath != nullptr) {
            loadContentFile(*contentPath);
        }
        require(holdsBytes(certificate), kSignerCertificateMissing,
                "서명용 인증서가 설정되어 있지 않습니다."_ko);
        require(holdsBytes(encryptedKey), kSignerMissing,
                "서명용 개인키가 설정되어 있지 않습니다."_ko);
        require(holdsBytes(password), kPasswordMissing,
                "서명용 개인키의 암호가 설정되어 있지 않습니다."_ko);
        requireContent(state_->content);
        requireFileName(state_->record);
        require(!state_->record.get_genTime().empty(), kFileTimeMissing,
                "설정된 파일 생성 시각이 없습니다."_ko);
        X509Certificate signer;
        signer.decode(*certificate);
        requireValidNow(signer);

        CMSSD_impl message;
        state_->continueFrom(message);
        message.addSigner(*certificate, *encryptedKey, password->c_str(), kSameCertAdded);
        message.setContent(state_->content, oid::id_data, false);
        applyOptions(message, options_, signer);
        message.sign();
        state_->signatures = message.encode(true);
        state_->signedContent = state_->content;
        setSignedData(&state_->signatures);
    });
    return new ByteArray(state_->storedForm());
}

bool SignedReg::verify() const {
    return withFailure<SignedRegistrationException>(
        kLog, kRegistrationFailed, "SignedRegistration 검증에 실패하였습니다. \n%s"_ko, [&] {
            requireContent(state_->content);
            CMSSD_impl message;
            if (!state_->signatures.isEmpty()) {
                message.decode(state_->signatures);
            }
            const auto signers = static_cast<int>(message.record().get_signerInfos().size());
            for (int signer = 0; signer < signers; ++signer) {
                requireValidSignature(message, state_->content, signer);
            }
            return signers > 0;
        });
}

void SignedReg::decode(const ByteArray& stored) {
    if (stored.isEmpty()) {
        kLog.fail<InvalidParameterException>(kInvalidArgument, "입력된 데이타가 없습니다."_ko);
    }
    auto decoded = std::make_unique<State>();
    decoded->record = decodeDer<SignedRegistration_PDU>(kLog, stored, Coding::Fields);
    decoded->content = Content::takenFrom(decoded->record.get_contentFile());
    decoded->signatures = encodeDer<ContentInfo_PDU>(kLog, decoded->record.get_signedData());
    CMSSD_impl signedData;
    signedData.decode(decoded->signatures);  // So that a bad SignedData is refused now.
    // A content that the SignedData carries is the one that its signatures are over.
    decoded->signedContent = signedData.carriedContent().value_or(decoded->content);
    state_ = std::move(decoded);
}

void SignedReg::decodeFile(const char* path) {
    withPlainFailure(kLog, [&] { decode(loadFile(path)); });
}

ByteArray* SignedReg::encode() const {
    whileMaking([&] {
        require(!state_->record.get_signedData().get_content().empty(), kSignedDataMissing,
                "설정된 SignedData가 없습니다."_ko);
        requireFileName(state_->record);
        require(!state_->record.get_genTime().empty(), kFileTimeMissing,
                "설정된 서명 생성 시각이 없습니다."_ko);
        requireContent(state_->content);
    });
    return new ByteArray(state_->storedForm());
}

void SignedReg::encodeFile(const char* path) const {
    withPlainFailure(kLog, [&] {
        const std::unique_ptr<ByteArray> stored(encode());
        FileUtil::save(path, *stored, true);
    });
}

ByteArray* SignedReg::getSignedData() const {
    return new ByteArray(asDecodingFailure(
        kLog, [&] { return encodeDer<ContentInfo_PDU>(kLog, state_->record.get_signedData()); }));
}

void SignedReg::setSignedData(const ByteArray* der) {
    withPlainFailure(kLog, [&] { requireGiven(kLog, der); });
    state_->record.set_signedData(decodeDer<ContentInfo_PDU>(kLog, *der));
}

ByteArray* SignedReg::getContentFileName() const {
    return withFailure<SignedRegistrationException>(
        kLog, kFileNameMissing, "getContentFileName exception : \n%s", [&] {
            ByteArray name;
            Util::fromUtf8String(&state_->record.get_contentFileName(), &name);
            return new ByteArray(std::move(name));
        });
}

void SignedReg::setContentFileName(const char* name) {
    withFailure<SignedRegistrationException>(
        kLog, kFileNameMissing, "setContentFileName exception : \n%s", [&] {
            OssString utf8;
            Util::toUtf8String(&requireGiven(kLog, name), &utf8);
            state_->record.set_contentFileName(std::move(utf8));
        });
}

ByteArray* SignedReg::getGenTime() const {
    return withPlainFailure(kLog, [&] {
        if (state_->record.get_genTime().empty()) {
            return new ByteArray;
        }
        DateTime moment;
        moment.fromASN1Time(&state_->record.get_genTime());
        return new ByteArray(moment.toString(true));
    });
}

void SignedReg::setGenTime(const ByteArray* time) {
    withPlainFailure(kLog, [&] {
        DateTime moment;
        moment.setTime(requireGiven(kLog, time).c_str());
        moment.toASN1Time(&state_->record.get_genTime());
    });
}

ByteArray* SignedReg::getContent() const {
    return new ByteArray(state_->content.bytes());
}

void SignedReg::setContent(const ByteArray* bytes) {
    withPlainFailure(kLog, [&] { state_->content = Content(requireGiven(kLog, bytes)); });
}

void SignedReg::loadContentFile(const ByteArray& path) {
    require(!path.isEmpty(), kInvalidArgument, "설정된 원본 데이터 파일 경로가 없습니다."_ko);
    state_->content = Content(loadFile(path.c_str()));
    setContentFileName(path.c_str() + (path.text().find_last_of("/\\") + 1));
    ByteArray modified;
    FileUtil::getLastModificationTime(path.c_str(), &modified);
    setGenTime(&modified);
}
