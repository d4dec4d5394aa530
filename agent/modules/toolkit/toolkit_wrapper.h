#pragma once

#include <tuple>

#include "agent/modules/component_wrapper.h"
#include "components/toolkit/qm_toolkit.h"

namespace jxobject {
namespace toolkit_calls {

using components::IQMToolkit;

/// The methods of the signing toolkit component that the agent uses, and how each is logged.
/// Keys, the key's random value, identity numbers and decrypted texts reach the log only as their
/// masks; so does the product that getOutData hands over after a call whose product is a secret.
inline constexpr auto kTable = std::tuple{
    LoggedCall<&IQMToolkit::getOutData>{.name = "getOutData", .product = Product::Fetch},
    LoggedCall<&IQMToolkit::Base64EncodeData>{"Base64EncodeData"},
    LoggedCall<&IQMToolkit::Base64DecodeData>{"Base64DecodeData"},
    LoggedCall<&IQMToolkit::HashData>{"HashData"},
    LoggedCall<&IQMToolkit::HashFile>{"HashFile"},
    LoggedCall<&IQMToolkit::SetEncryptionAlgoAndMode>{"SetEncryptionAlgoAndMode"},
    LoggedCall<&IQMToolkit::GetEncryptionAlgorithm>{"GetEncryptionAlgorithm"},
    LoggedCall<&IQMToolkit::GetEncryptionMode>{"GetEncryptionMode"},
    LoggedCall<&IQMToolkit::GetErrorMessage>{.name = "GetErrorMessage",
                                             .product = Product::Failure},
    LoggedCall<&IQMToolkit::EncryptData>{.name = "EncryptData", .masked = places(0, 1)},
    LoggedCall<&IQMToolkit::QMEncryptFile>{.name = "QMEncryptFile", .masked = places(2)},
    LoggedCall<&IQMToolkit::DecryptData>{
        .name = "DecryptData", .masked = places(1), .product = Product::Secret},
    // The component takes the data file first; the command names the encrypted file first.
    LoggedCall<&IQMToolkit::QMDecryptFile>{.name = "QMDecryptFile", .masked = places(2)},
    LoggedCall<&IQMToolkit::SignData>{"SignData"},
    LoggedCall<&IQMToolkit::SignFile>{"SignFile"},
    LoggedCall<&IQMToolkit::VerifySignedData>{"VerifySignedData"},
    LoggedCall<&IQMToolkit::VerifySignedFile>{"VerifySignedFile"},
    LoggedCall<&IQMToolkit::GetSignerCount>{"GetSignerCount"},
    LoggedCall<&IQMToolkit::GetSignerDN>{"GetSignerDN"},
    LoggedCall<&IQMToolkit::GetSignerCert>{"GetSignerCert"},
    LoggedCall<&IQMToolkit::GetSigningTime>{"GetSigningTime"},
    LoggedCall<&IQMToolkit::SetPeerCertificate>{"SetPeerCertificate"},
    LoggedCall<&IQMToolkit::EnvelopData>{.name = "EnvelopData", .masked = places(0)},
    LoggedCall<&IQMToolkit::EnvelopFile>{"EnvelopFile"},
    LoggedCall<&IQMToolkit::DecryptEnvelopedData>{.name = "DecryptEnvelopedData",
                                                  .product = Product::Secret},
    LoggedCall<&IQMToolkit::DecryptEnvelopedFile>{"DecryptEnvelopedFile"},
    LoggedCall<&IQMToolkit::LoginData>{.name = "LoginData", .masked = places(1)},
    LoggedCall<&IQMToolkit::GenerateRandomNumber>{"GenerateRandomNumber"},
    LoggedCall<&IQMToolkit::GenerateSymmetricKey>{
        .name = "GenerateSymmetricKey", .masked = places(0), .product = Product::Secret},
    LoggedCall<&IQMToolkit::CertificateValidation>{"CertificateValidation"},
    LoggedCall<&IQMToolkit::GetCertificatePropertyFromID>{"GetCertificatePropertyFromID"},
    LoggedCall<&IQMToolkit::VerifyVID>{.name = "VerifyVID", .masked = places(0)},
    // The second argument is always 0.
    LoggedCall<&IQMToolkit::GetCertificate>{"GetCertificate"},
    // A subject is shown; a password, alone or after the subject, is not.
    LoggedCall<&IQMToolkit::SelectCertificate>{
        .name = "SelectCertificate",
        .maskedBy =
            [](int32_t, int32_t selector, std::string_view) {
                return selector == components::kSelectBySubject ? Places{} : places(2);
            }},
    LoggedCall<&IQMToolkit::GetDataFromLDAP>{"GetDataFromLDAP"},
    LoggedCall<&IQMToolkit::SetConfig>{"SetConfig"},
    LoggedCall<&IQMToolkit::getOutDataNum>{.name = "getOutDataNum", .product = Product::Fetch},
    LoggedCall<&IQMToolkit::AddSignInSignedFile>{"AddSignInSignedFile"},
    LoggedCall<&IQMToolkit::ClearMemory>{"ClearMemory"},
    LoggedCall<&IQMToolkit::GenSignature>{"GenSignature"},
    LoggedCall<&IQMToolkit::VerifySignature>{"VerifySignature"},
    LoggedCall<&IQMToolkit::GetSymmetricIV>{"GetSymmetricIV"},
    LoggedCall<&IQMToolkit::GetSymmetricKey>{.name = "GetSymmetricKey", .product = Product::Secret},
    // Its one argument is always 0.
    LoggedCall<&IQMToolkit::ClearMemory2>{"ClearMemory2"},
    LoggedCall<&IQMToolkit::GetRandomInKey>{.name = "GetRandomInKey", .product = Product::Secret},
    LoggedCall<&IQMToolkit::SetSymmetricKeyAndIV>{.name = "SetSymmetricKeyAndIV",
                                                  .masked = places(0)},
    LoggedCall<&IQMToolkit::VerifyVID2>{.name = "VerifyVID2", .masked = places(1, 2)},
    LoggedCall<&IQMToolkit::SetEachConfig>{
        .name = "SetEachConfig",
        .maskedBy = [](std::string_view name,
                       std::string_view) { return name == "TSA_PASSWORD" ? places(1) : Places{}; }},
    LoggedCall<&IQMToolkit::AddSignInSignedData>{"AddSignInSignedData"},
    LoggedCall<&IQMToolkit::GetSelectedCertInfo>{"GetSelectedCertInfo"},
    LoggedCall<&IQMToolkit::MakeSigFile>{"MakeSigFile"},
    LoggedCall<&IQMToolkit::AddSignInSigFile>{"AddSignInSigFile"},
    LoggedCall<&IQMToolkit::VerifySigFile>{"VerifySigFile"},
    LoggedCall<&IQMToolkit::MakeSigData>{"MakeSigData"},
    LoggedCall<&IQMToolkit::AddSignInSigData>{"AddSignInSigData"},
    LoggedCall<&IQMToolkit::VerifySigData>{"VerifySigData"},
    LoggedCall<&IQMToolkit::GetSigInfo>{"GetSigInfo"},
    LoggedCall<&IQMToolkit::SignDataWithTimeStampToken>{"SignDataWithTimeStampToken"},
    LoggedCall<&IQMToolkit::GetTimeStampServerDN>{"GetTimeStampServerDN"},
    LoggedCall<&IQMToolkit::GetTimeStampTokenGenTime>{"GetTimeStampTokenGenTime"},
    LoggedCall<&IQMToolkit::GetTimeStampTokenSerialNumber>{"GetTimeStampTokenSerialNumber"},
    // The log lists the data alone.
    LoggedCall<&IQMToolkit::GetEnvelopedPriKey>{.name = "GetEnvelopedPriKey",
                                                .untraced = places(0)},
};

}  // namespace toolkit_calls

/// The signing toolkit component, its calls made and logged as its table says. A status is the
/// component's; the product of a call is fetched with getOutData or getOutDataNum.
class QMToolkitObjectWraper
    : public ComponentWrapper<components::IQMToolkit, toolkit_calls::kTable> {
public:
    QMToolkitObjectWraper()
        : ComponentWrapper("QMToolkitObjectWraper", platform::class_id::kToolkit) {}
};

}  // namespace jxobject
