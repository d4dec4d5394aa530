#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"

namespace components {

/// Signs, verifies, encrypts, envelopes and hashes for web pages, with the subscriber's certificate
/// on any medium. Products are standard: Base64 of the DER of a CMS ContentInfo, digests and keys
/// in Base64; docs/toolkit-formats.md gives every form and status.
///
/// An operation keeps its product for the calling thread, which fetches it with getOutData() (once:
/// it hands the product over) or getOutDataNum() right after the call; settings, the chosen
/// certificate, the cipher and its key are kept for that thread too, until ClearMemory(). A status
/// other than 0 is a failure, which GetErrorMessage() describes. The order of the methods is part
/// of the binary interface: a reserved place answers kNotImplemented.
class IQMToolkit : public platform::IUnknown {
public:
    using HResult = platform::HResult;
    using Text = std::string_view;
    using Status = int16_t;

    static constexpr const char* kId = "{C80144A9-3C37-4316-B413-4FDC2EBDA3F8}";

    virtual HResult getOutData(std::string* product) = 0;
    virtual HResult Base64EncodeData(Text data, Status* status) = 0;
    virtual HResult Base64DecodeData(Text data, Status* status) = 0;
    virtual HResult HashData(int32_t algorithm, Text data, Status* status) = 0;
    virtual HResult HashFile(int32_t algorithm, Text dataFile, Status* status) = 0;
    virtual HResult SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) = 0;
    virtual HResult GetEncryptionAlgorithm(Status* status) = 0;
    virtual HResult GetEncryptionMode(Status* status) = 0;
    virtual HResult GetErrorMessage(std::string* text) = 0;
    virtual HResult EncryptData(Text data, Text key, Status* status) = 0;
    virtual HResult QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) = 0;
    virtual HResult DecryptData(Text data, Text key, Status* status) = 0;
    virtual HResult QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) = 0;
    virtual HResult SignData(Text data, Status* status) = 0;
    virtual HResult SignFile(Text dataFile, Text signedFile, Status* status) = 0;
    virtual HResult VerifySignedData(Text signedData, Text content, Status* status) = 0;
    virtual HResult VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                                     Status* status) = 0;
    virtual HResult GetSignerCount(Status* status) = 0;
    virtual HResult GetSignerDN(int32_t signer, Status* status) = 0;
    virtual HResult GetSignerCert(int32_t signer, Status* status) = 0;
    virtual HResult GetSigningTime(int32_t signer, Status* status) = 0;
    virtual HResult SetPeerCertificate(Text certificate, Status* status) = 0;
    virtual HResult EnvelopData(Text data, Status* status) = 0;
    virtual HResult EnvelopFile(Text dataFile, Text envelopedFile, Status* status) = 0;
    virtual HResult DecryptEnvelopedData(Text envelopedData, Status* status) = 0;
    virtual HResult DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) = 0;
    virtual HResult LoginData(Text sessionId, Text identityNumber, Text userInfo,
                              Status* status) = 0;
    virtual HResult reserved27() = 0;
    virtual HResult GenerateRandomNumber(int32_t length, Status* status) = 0;
    virtual HResult GenerateSymmetricKey(Text keyText, Status* status) = 0;
    virtual HResult reserved30() = 0;
    virtual HResult CertificateValidation(Text certificate, Status* status) = 0;
    virtual HResult GetCertificatePropertyFromID(Text certificate, int32_t property,
                                                 Status* status) = 0;
    virtual HResult VerifyVID(Text identityNumber, Status* status) = 0;
    virtual HResult GetCertificate(int32_t pair, int32_t reserved, Status* status) = 0;
    virtual HResult SelectCertificate(int32_t medium, int32_t selector, Text selection,
                                      Status* status) = 0;
    virtual HResult GetDataFromLDAP(Text url, int32_t dataType, Status* status) = 0;
    virtual HResult SetConfig(Text siteName, Text ldapInfo, Text ctlInfo, Text initPolicies,
                              int32_t includeCertPath, int32_t includeSigningTime,
                              int32_t includeCrl, int32_t includeContent, int32_t crlCheck,
                              int32_t arlCheck, Status* status) = 0;
    virtual HResult getOutDataNum(int32_t* product) = 0;
    virtual HResult AddSignInSignedFile(Text signedFile, Text addedSignedFile, Status* status) = 0;
    virtual HResult ClearMemory(Status* status) = 0;
    virtual HResult reserved41() = 0;
    virtual HResult reserved42() = 0;
    virtual HResult reserved43() = 0;
    virtual HResult reserved44() = 0;
    virtual HResult reserved45() = 0;
    virtual HResult reserved46() = 0;
    virtual HResult reserved47() = 0;
    virtual HResult reserved48() = 0;
    virtual HResult reserved49() = 0;
    virtual HResult reserved50() = 0;
    virtual HResult reserved51() = 0;
    virtual HResult reserved52() = 0;
    virtual HResult reserved53() = 0;
    virtual HResult reserved54() = 0;
    virtual HResult reserved55() = 0;
    virtual HResult reserved56() = 0;
    virtual HResult GenSignature(int32_t dataType, Text data, Status* status) = 0;
    virtual HResult VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                                    Status* status) = 0;
    virtual HResult reserved59() = 0;
    virtual HResult reserved60() = 0;
    virtual HResult GetSymmetricIV(Status* status) = 0;
    virtual HResult GetSymmetricKey(Status* status) = 0;
    virtual HResult ClearMemory2(int32_t reserved, Status* status) = 0;
    virtual HResult GetRandomInKey(Status* status) = 0;
    virtual HResult SetSymmetricKeyAndIV(Text key, Text iv, Status* status) = 0;
    virtual HResult reserved66() = 0;
    virtual HResult VerifyVID2(Text certificate, Text identityNumber, Text random,
                               Status* status) = 0;
    virtual HResult SetEachConfig(Text name, Text value, Status* status) = 0;
    virtual HResult reserved69() = 0;
    virtual HResult reserved70() = 0;
    virtual HResult reserved71() = 0;
    virtual HResult reserved72() = 0;
    virtual HResult AddSignInSignedData(Text signedData, Status* status) = 0;
    virtual HResult reserved74() = 0;
    virtual HResult reserved75() = 0;
    virtual HResult GetSelectedCertInfo(int32_t item, Status* status) = 0;
    virtual HResult reserved77() = 0;
    virtual HResult reserved78() = 0;
    virtual HResult reserved79() = 0;
    virtual HResult reserved80() = 0;
    virtual HResult reserved81() = 0;
    virtual HResult reserved82() = 0;
    virtual HResult reserved83() = 0;
    virtual HResult MakeSigFile(Text contentFile, Text sigFile, Status* status) = 0;
    virtual HResult AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) = 0;
    virtual HResult VerifySigFile(Text sigFile, Text contentFolder, Status* status) = 0;
    virtual HResult MakeSigData(Text content, Text fileName, Text lastModificationTime,
                                Status* status) = 0;
    virtual HResult AddSignInSigData(Text sigData, Status* status) = 0;
    virtual HResult VerifySigData(Text sigData, Text contentFolder, Status* status) = 0;
    virtual HResult GetSigInfo(int32_t item, Status* status) = 0;
    virtual HResult SignDataWithTimeStampToken(Text data, Status* status) = 0;
    virtual HResult GetTimeStampServerDN(int32_t signer, Status* status) = 0;
    virtual HResult GetTimeStampTokenGenTime(int32_t signer, Status* status) = 0;
    virtual HResult GetTimeStampTokenSerialNumber(int32_t signer, Status* status) = 0;
    virtual HResult reserved95() = 0;
    virtual HResult reserved96() = 0;
    virtual HResult reserved97() = 0;
    virtual HResult GetEnvelopedPriKey(int32_t pair, Text data, Status* status) = 0;

protected:
    ~IQMToolkit() = default;
};

/// The toolkit's reserved places, each answering kNotImplemented, for every implementation to
/// build on.
class QMToolkitReserved : public IQMToolkit {
public:
    HResult reserved27() final { return platform::kNotImplemented; }
    HResult reserved30() final { return platform::kNotImplemented; }
    HResult reserved41() final { return platform::kNotImplemented; }
    HResult reserved42() final { return platform::kNotImplemented; }
    HResult reserved43() final { return platform::kNotImplemented; }
    HResult reserved44() final { return platform::kNotImplemented; }
    HResult reserved45() final { return platform::kNotImplemented; }
    HResult reserved46() final { return platform::kNotImplemented; }
    HResult reserved47() final { return platform::kNotImplemented; }
    HResult reserved48() final { return platform::kNotImplemented; }
    HResult reserved49() final { return platform::kNotImplemented; }
    HResult reserved50() final { return platform::kNotImplemented; }
    HResult reserved51() final { return platform::kNotImplemented; }
    HResult reserved52() final { return platform::kNotImplemented; }
    HResult reserved53() final { return platform::kNotImplemented; }
    HResult reserved54() final { return platform::kNotImplemented; }
    HResult reserved55() final { return platform::kNotImplemented; }
    HResult reserved56() final { return platform::kNotImplemented; }
    HResult reserved59() final { return platform::kNotImplemented; }
    HResult reserved60() final { return platform::kNotImplemented; }
    HResult reserved66() final { return platform::kNotImplemented; }
    HResult reserved69() final { return platform::kNotImplemented; }
    HResult reserved70() final { return platform::kNotImplemented; }
    HResult reserved71() final { return platform::kNotImplemented; }
    HResult reserved72() final { return platform::kNotImplemented; }
    HResult reserved74() final { return platform::kNotImplemented; }
    HResult reserved75() final { return platform::kNotImplemented; }
    HResult reserved77() final { return platform::kNotImplemented; }
    HResult reserved78() final { return platform::kNotImplemented; }
    HResult reserved79() final { return platform::kNotImplemented; }
    HResult reserved80() final { return platform::kNotImplemented; }
    HResult reserved81() final { return platform::kNotImplemented; }
    HResult reserved82() final { return platform::kNotImplemented; }
    HResult reserved83() final { return platform::kNotImplemented; }
    HResult reserved95() final { return platform::kNotImplemented; }
    HResult reserved96() final { return platform::kNotImplemented; }
    HResult reserved97() final { return platform::kNotImplemented; }

protected:
    ~QMToolkitReserved() = default;
};

/// The numbers of the methods' arguments.
enum ToolkitHash : int32_t {
    kHashMd5 = 1,
    kHashRipemd160 = 2,
    kHashSha1 = 3,
    kHashHas160 = 4,
    kHashSha256 = 5,
    kHashSha384 = 6,
    kHashSha512 = 7,
};
enum ToolkitCipher : int32_t { kCipherDes = 1, kCipherTripleDes = 2, kCipherSeed = 3 };
enum ToolkitMode : int32_t { kModeEcb = 1, kModeCbc = 2, kModeCfb = 3, kModeOfb = 4 };
/// How SelectCertificate() reads its text.
enum ToolkitSelector : int32_t {
    kSelectBySubject = 0,   ///< A subject DN, or empty for the dialog.
    kSelectByPassword = 1,  ///< The password; the dialog names the certificate.
    kSelectSilently = 2,    ///< The subject DN, "|" and the password.
};
/// What GetSelectedCertInfo() tells.
enum ToolkitSelectedItem : int32_t {
    kSelectedMedium = 1,
    kSelectedPath = 3,
    kSelectedKeyManagementCertificate = 6,
};
/// What GetSigInfo() tells of a sig document.
enum ToolkitSigItem : int32_t { kSigFileName = 1, kSigModificationTime = 2, kSigContent = 3 };

}  // namespace components
