#pragma once

#include <utility>

#include "agent/modules/component_wrapper.h"
#include "components/toolkit/qm_toolkit.h"

namespace jxobject {

/// The methods of the signing toolkit component that the agent uses, each logged with its secrets
/// masked. A status is the component's, widened; the product of a call is fetched with getOutData.
class QMToolkitObjectWraper : public ComponentWrapper<components::IQMToolkit> {
    using Toolkit = components::IQMToolkit;
    using Text = const std::string&;

public:
    QMToolkitObjectWraper()
        : ComponentWrapper("QMToolkitObjectWraper", platform::class_id::kToolkit) {}

    /// The product of the call just made on this thread. Keys, the key's random value and
    /// decrypted texts reach the log only as their masks.
    std::string getOutData() {
        return std::exchange(secretProduct(), false) ? callForSecret(__func__, &Toolkit::getOutData)
                                                     : call(__func__, &Toolkit::getOutData);
    }
    int Base64EncodeData(std::string_view data) {
        return note(call(__func__, &Toolkit::Base64EncodeData, data));
    }
    int Base64DecodeData(std::string_view data) {
        return note(call(__func__, &Toolkit::Base64DecodeData, data));
    }
    int HashData(int32_t algorithm, std::string_view data) {
        return note(call(__func__, &Toolkit::HashData, algorithm, data));
    }
    int HashFile(int32_t algorithm, Text dataFile) {
        return note(call(__func__, &Toolkit::HashFile, algorithm, dataFile));
    }
    int SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode) {
        return note(call(__func__, &Toolkit::SetEncryptionAlgoAndMode, algorithm, mode));
    }
    int GetEncryptionAlgorithm() { return note(call(__func__, &Toolkit::GetEncryptionAlgorithm)); }
    int GetEncryptionMode() { return note(call(__func__, &Toolkit::GetEncryptionMode)); }
    std::string GetErrorMessage() {
        secretProduct() = false;
        return call(__func__, &Toolkit::GetErrorMessage);
    }
    int EncryptData(Text data, Text key) {
        return note(call(__func__, &Toolkit::EncryptData, Masked{data}, Masked{key}));
    }
    int QMEncryptFile(Text dataFile, Text encryptedFile, Text key) {
        return note(call(__func__, &Toolkit::QMEncryptFile, dataFile, encryptedFile, Masked{key}));
    }
    int DecryptData(Text data, Text key) {
        return note(call(__func__, &Toolkit::DecryptData, data, Masked{key}), true);
    }
    /// The component takes the two paths the other way round.
    int QMDecryptFile(Text encryptedFile, Text dataFile, Text key) {
        return note(call(__func__, &Toolkit::QMDecryptFile, dataFile, encryptedFile, Masked{key}));
    }
    int SignData(Text data) { return note(call(__func__, &Toolkit::SignData, data)); }
    int SignFile(Text dataFile, Text signedFile) {
        return note(call(__func__, &Toolkit::SignFile, dataFile, signedFile));
    }
    int VerifySignedData(Text signedData, Text content) {
        return note(call(__func__, &Toolkit::VerifySignedData, signedData, content));
    }
    int VerifySignedFile(Text signedFile, Text dataFile, Text contentFile) {
        return note(call(__func__, &Toolkit::VerifySignedFile, signedFile, dataFile, contentFile));
    }
    int GetSignerCount() { return note(call(__func__, &Toolkit::GetSignerCount)); }
    int GetSignerDN(int32_t signer) { return note(call(__func__, &Toolkit::GetSignerDN, signer)); }
    int GetSignerCert(int32_t signer) {
        return note(call(__func__, &Toolkit::GetSignerCert, signer));
    }
    int GetSigningTime(int32_t signer) {
        return note(call(__func__, &Toolkit::GetSigningTime, signer));
    }
    int SetPeerCertificate(Text certificate) {
        return note(call(__func__, &Toolkit::SetPeerCertificate, certificate));
    }
    int EnvelopData(Text data) { return note(call(__func__, &Toolkit::EnvelopData, Masked{data})); }
    int EnvelopFile(Text dataFile, Text envelopedFile) {
        return note(call(__func__, &Toolkit::EnvelopFile, dataFile, envelopedFile));
    }
    int DecryptEnvelopedData(Text envelopedData) {
        return note(call(__func__, &Toolkit::DecryptEnvelopedData, envelopedData), true);
    }
    int DecryptEnvelopedFile(Text envelopedFile, Text dataFile) {
        return note(call(__func__, &Toolkit::DecryptEnvelopedFile, envelopedFile, dataFile));
    }
    int LoginData(Text sessionId, Text identityNumber, Text userInfo) {
        return note(
            call(__func__, &Toolkit::LoginData, sessionId, Masked{identityNumber}, userInfo));
    }
    int GenerateRandomNumber(int32_t length) {
        return note(call(__func__, &Toolkit::GenerateRandomNumber, length));
    }
    int GenerateSymmetricKey(Text keyText) {
        return note(call(__func__, &Toolkit::GenerateSymmetricKey, Masked{keyText}), true);
    }
    int CertificateValidation(Text certificate) {
        return note(call(__func__, &Toolkit::CertificateValidation, certificate));
    }
    int GetCertificatePropertyFromID(Text certificate, int32_t property) {
        return note(call(__func__, &Toolkit::GetCertificatePropertyFromID, certificate, property));
    }
    int VerifyVID(Text identityNumber) {
        return note(call(__func__, &Toolkit::VerifyVID, Masked{identityNumber}));
    }
    int GetCertificate(int32_t pair) {
        return note(call(__func__, &Toolkit::GetCertificate, pair, 0));
    }
    int SelectCertificate(int32_t medium, int32_t selector, Text selection) {
        return note(
            selector == components::kSelectBySubject
                ? call(__func__, &Toolkit::SelectCertificate, medium, selector, selection)
                : call(__func__, &Toolkit::SelectCertificate, medium, selector, Masked{selection}));
    }
    int GetDataFromLDAP(Text url, int32_t dataType) {
        return note(call(__func__, &Toolkit::GetDataFromLDAP, url, dataType));
    }
    int SetConfig(Text siteName, Text ldapInfo, Text ctlInfo, Text initPolicies,
                  bool includeCertPath, bool includeSigningTime, bool includeCrl,
                  bool includeContent, bool crlCheck, bool arlCheck) {
        return note(call(__func__, &Toolkit::SetConfig, siteName, ldapInfo, ctlInfo, initPolicies,
                         includeCertPath, includeSigningTime, includeCrl, includeContent, crlCheck,
                         arlCheck));
    }
    int getOutDataNum() {
        secretProduct() = false;
        return call(__func__, &Toolkit::getOutDataNum);
    }
    int AddSignInSignedFile(Text signedFile, Text addedSignedFile) {
        return note(call(__func__, &Toolkit::AddSignInSignedFile, signedFile, addedSignedFile));
    }
    void ClearMemory() { note(call(__func__, &Toolkit::ClearMemory)); }
    int GenSignature(int32_t dataType, Text data) {
        return note(call(__func__, &Toolkit::GenSignature, dataType, data));
    }
    int VerifySignature(int32_t dataType, Text data, Text signature, Text certificate) {
        return note(
            call(__func__, &Toolkit::VerifySignature, dataType, data, signature, certificate));
    }
    int GetSymmetricIV() { return note(call(__func__, &Toolkit::GetSymmetricIV)); }
    int GetSymmetricKey() { return note(call(__func__, &Toolkit::GetSymmetricKey), true); }
    void ClearMemory2() { note(call(__func__, &Toolkit::ClearMemory2, 0)); }
    int GetRandomInKey() { return note(call(__func__, &Toolkit::GetRandomInKey), true); }
    int SetSymmetricKeyAndIV(Text key, Text iv) {
        return note(call(__func__, &Toolkit::SetSymmetricKeyAndIV, Masked{key}, iv));
    }
    int VerifyVID2(Text certificate, Text identityNumber, Text random) {
        return note(call(__func__, &Toolkit::VerifyVID2, certificate, Masked{identityNumber},
                         Masked{random}));
    }
    int SetEachConfig(Text name, Text value) {
        return note(name == "TSA_PASSWORD"
                        ? call(__func__, &Toolkit::SetEachConfig, name, Masked{value})
                        : call(__func__, &Toolkit::SetEachConfig, name, value));
    }
    int AddSignInSignedData(Text signedData) {
        return note(call(__func__, &Toolkit::AddSignInSignedData, signedData));
    }
    int GetSelectedCertInfo(int32_t item) {
        return note(call(__func__, &Toolkit::GetSelectedCertInfo, item));
    }
    int MakeSigFile(Text contentFile, Text sigFile) {
        return note(call(__func__, &Toolkit::MakeSigFile, contentFile, sigFile));
    }
    int AddSignInSigFile(Text sigFile, Text newSigFile) {
        return note(call(__func__, &Toolkit::AddSignInSigFile, sigFile, newSigFile));
    }
    int VerifySigFile(Text sigFile, Text contentFolder) {
        return note(call(__func__, &Toolkit::VerifySigFile, sigFile, contentFolder));
    }
    int MakeSigData(Text content, Text fileName, Text lastModificationTime) {
        return note(call(__func__, &Toolkit::MakeSigData, content, fileName, lastModificationTime));
    }
    int AddSignInSigData(Text sigData) {
        return note(call(__func__, &Toolkit::AddSignInSigData, sigData));
    }
    int VerifySigData(Text sigData, Text contentFolder) {
        return note(call(__func__, &Toolkit::VerifySigData, sigData, contentFolder));
    }
    int GetSigInfo(int32_t item) { return note(call(__func__, &Toolkit::GetSigInfo, item)); }
    int SignDataWithTimeStampToken(Text data) {
        return note(call(__func__, &Toolkit::SignDataWithTimeStampToken, data));
    }
    int GetTimeStampServerDN(int32_t signer) {
        return note(call(__func__, &Toolkit::GetTimeStampServerDN, signer));
    }
    int GetTimeStampTokenGenTime(int32_t signer) {
        return note(call(__func__, &Toolkit::GetTimeStampTokenGenTime, signer));
    }
    int GetTimeStampTokenSerialNumber(int32_t signer) {
        return note(call(__func__, &Toolkit::GetTimeStampTokenSerialNumber, signer));
    }
    /// The log lists the data alone.
    int GetEnvelopedPriKey(int32_t pair, Text data) {
        return note(call(__func__, &Toolkit::GetEnvelopedPriKey, Untraced{pair}, data));
    }

private:
    /// Whether the product of the last call on this thread may not reach the log. Each thread
    /// fetches its product right after its call, so the note needs no lock.
    static bool& secretProduct() {
        thread_local bool secret = false;
        return secret;
    }

    static int note(int status, bool secret = false) {
        secretProduct() = secret;
        return status;
    }
};

}  // namespace jxobject
