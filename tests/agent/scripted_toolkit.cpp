#include "tests/agent/scripted_toolkit.h"

#include "components/toolkit/qm_toolkit.h"
#include "platform/component_server.h"

namespace {

using components::IQMToolkit;
using platform::HResult;

test::ToolkitScript script_;

std::string text(std::string_view value) {
    return std::string(value);
}

std::string text(int32_t value) {
    return std::to_string(value);
}

class Toolkit final : public platform::Component<components::QMToolkitReserved> {
public:
    HResult getOutData(std::string* product) override {
        script_.calls.emplace_back("getOutData()");
        *product = script_.products[script_.last];
        return platform::kOk;
    }
    HResult Base64EncodeData(Text data, Status* status) override {
        return record("Base64EncodeData", status, data);
    }
    HResult Base64DecodeData(Text data, Status* status) override {
        return record("Base64DecodeData", status, data);
    }
    HResult HashData(int32_t algorithm, Text data, Status* status) override {
        return record("HashData", status, algorithm, data);
    }
    HResult HashFile(int32_t algorithm, Text dataFile, Status* status) override {
        return record("HashFile", status, algorithm, dataFile);
    }
    HResult SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) override {
        return record("SetEncryptionAlgoAndMode", status, algorithm, mode);
    }
    HResult GetEncryptionAlgorithm(Status* status) override {
        return record("GetEncryptionAlgorithm", status);
    }
    HResult GetEncryptionMode(Status* status) override {
        return record("GetEncryptionMode", status);
    }
    HResult GetErrorMessage(std::string* text) override {
        script_.calls.emplace_back("GetErrorMessage()");
        *text = "error of " + script_.last;
        return platform::kOk;
    }
    HResult EncryptData(Text data, Text key, Status* status) override {
        return record("EncryptData", status, data, key);
    }
    HResult QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return record("QMEncryptFile", status, dataFile, encryptedFile, key);
    }
    HResult DecryptData(Text data, Text key, Status* status) override {
        return record("DecryptData", status, data, key);
    }
    HResult QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return record("QMDecryptFile", status, dataFile, encryptedFile, key);
    }
    HResult SignData(Text data, Status* status) override {
        return record("SignData", status, data);
    }
    HResult SignFile(Text dataFile, Text signedFile, Status* status) override {
        return record("SignFile", status, dataFile, signedFile);
    }
    HResult VerifySignedData(Text signedData, Text content, Status* status) override {
        return record("VerifySignedData", status, signedData, content);
    }
    HResult VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                             Status* status) override {
        return record("VerifySignedFile", status, signedFile, dataFile, contentFile);
    }
    HResult GetSignerCount(Status* status) override { return record("GetSignerCount", status); }
    HResult GetSignerDN(int32_t signer, Status* status) override {
        return record("GetSignerDN", status, signer);
    }
    HResult GetSignerCert(int32_t signer, Status* status) override {
        return record("GetSignerCert", status, signer);
    }
    HResult GetSigningTime(int32_t signer, Status* status) override {
        return record("GetSigningTime", status, signer);
    }
    HResult SetPeerCertificate(Text certificate, Status* status) override {
        return record("SetPeerCertificate", status, certificate);
    }
    HResult EnvelopData(Text data, Status* status) override {
        return record("EnvelopData", status, data);
    }
    HResult EnvelopFile(Text dataFile, Text envelopedFile, Status* status) override {
        return record("EnvelopFile", status, dataFile, envelopedFile);
    }
    HResult DecryptEnvelopedData(Text envelopedData, Status* status) override {
        return record("DecryptEnvelopedData", status, envelopedData);
    }
    HResult DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) override {
        return record("DecryptEnvelopedFile", status, envelopedFile, dataFile);
    }
    HResult LoginData(Text sessionId, Text identityNumber, Text userInfo, Status* status) override {
        return record("LoginData", status, sessionId, identityNumber, userInfo);
    }
    HResult GenerateRandomNumber(int32_t length, Status* status) override {
        return record("GenerateRandomNumber", status, length);
    }
    HResult GenerateSymmetricKey(Text keyText, Status* status) override {
        return record("GenerateSymmetricKey", status, keyText);
    }
    HResult CertificateValidation(Text certificate, Status* status) override {
        return record("CertificateValidation", status, certificate);
    }
    HResult GetCertificatePropertyFromID(Text certificate, int32_t property,
                                         Status* status) override {
        return record("GetCertificatePropertyFromID", status, certificate, property);
    }
    HResult VerifyVID(Text identityNumber, Status* status) override {
        return record("VerifyVID", status, identityNumber);
    }
    HResult GetCertificate(int32_t pair, int32_t reserved, Status* status) override {
        return record("GetCertificate", status, pair, reserved);
    }
    HResult SelectCertificate(int32_t medium, int32_t selector, Text selection,
                              Status* status) override {
        return record("SelectCertificate", status, medium, selector, selection);
    }
    HResult GetDataFromLDAP(Text url, int32_t dataType, Status* status) override {
        return record("GetDataFromLDAP", status, url, dataType);
    }
    HResult SetConfig(Text siteName, Text ldapInfo, Text ctlInfo, Text initPolicies,
                      int32_t includeCertPath, int32_t includeSigningTime, int32_t includeCrl,
                      int32_t includeContent, int32_t crlCheck, int32_t arlCheck,
                      Status* status) override {
        return record("SetConfig", status, siteName, ldapInfo, ctlInfo, initPolicies,
                      includeCertPath, includeSigningTime, includeCrl, includeContent, crlCheck,
                      arlCheck);
    }
    HResult getOutDataNum(int32_t* product) override {
        script_.calls.emplace_back("getOutDataNum()");
        *product = script_.numbers[script_.last];
        return platform::kOk;
    }
    HResult AddSignInSignedFile(Text signedFile, Text addedSignedFile, Status* status) override {
        return record("AddSignInSignedFile", status, signedFile, addedSignedFile);
    }
    HResult ClearMemory(Status* status) override { return record("ClearMemory", status); }
    HResult GenSignature(int32_t dataType, Text data, Status* status) override {
        return record("GenSignature", status, dataType, data);
    }
    HResult VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                            Status* status) override {
        return record("VerifySignature", status, dataType, data, signature, certificate);
    }
    HResult GetSymmetricIV(Status* status) override { return record("GetSymmetricIV", status); }
    HResult GetSymmetricKey(Status* status) override { return record("GetSymmetricKey", status); }
    HResult ClearMemory2(int32_t reserved, Status* status) override {
        return record("ClearMemory2", status, reserved);
    }
    HResult GetRandomInKey(Status* status) override { return record("GetRandomInKey", status); }
    HResult SetSymmetricKeyAndIV(Text key, Text iv, Status* status) override {
        return record("SetSymmetricKeyAndIV", status, key, iv);
    }
    HResult VerifyVID2(Text certificate, Text identityNumber, Text random,
                       Status* status) override {
        return record("VerifyVID2", status, certificate, identityNumber, random);
    }
    HResult SetEachConfig(Text name, Text value, Status* status) override {
        return record("SetEachConfig", status, name, value);
    }
    HResult AddSignInSignedData(Text signedData, Status* status) override {
        return record("AddSignInSignedData", status, signedData);
    }
    HResult GetSelectedCertInfo(int32_t item, Status* status) override {
        return record("GetSelectedCertInfo", status, item);
    }
    HResult MakeSigFile(Text contentFile, Text sigFile, Status* status) override {
        return record("MakeSigFile", status, contentFile, sigFile);
    }
    HResult AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) override {
        return record("AddSignInSigFile", status, sigFile, newSigFile);
    }
    HResult VerifySigFile(Text sigFile, Text contentFolder, Status* status) override {
        return record("VerifySigFile", status, sigFile, contentFolder);
    }
    HResult MakeSigData(Text content, Text fileName, Text lastModificationTime,
                        Status* status) override {
        return record("MakeSigData", status, content, fileName, lastModificationTime);
    }
    HResult AddSignInSigData(Text sigData, Status* status) override {
        return record("AddSignInSigData", status, sigData);
    }
    HResult VerifySigData(Text sigData, Text contentFolder, Status* status) override {
        return record("VerifySigData", status, sigData, contentFolder);
    }
    HResult GetSigInfo(int32_t item, Status* status) override {
        return record("GetSigInfo", status, item);
    }
    HResult SignDataWithTimeStampToken(Text data, Status* status) override {
        return record("SignDataWithTimeStampToken", status, data);
    }
    HResult GetTimeStampServerDN(int32_t signer, Status* status) override {
        return record("GetTimeStampServerDN", status, signer);
    }
    HResult GetTimeStampTokenGenTime(int32_t signer, Status* status) override {
        return record("GetTimeStampTokenGenTime", status, signer);
    }
    HResult GetTimeStampTokenSerialNumber(int32_t signer, Status* status) override {
        return record("GetTimeStampTokenSerialNumber", status, signer);
    }
    HResult GetEnvelopedPriKey(int32_t pair, Text data, Status* status) override {
        return record("GetEnvelopedPriKey", status, pair, data);
    }

private:
    template <typename... Arguments>
    static HResult record(const char* name, Status* status, const Arguments&... arguments) {
        std::string call = std::string(name) + "(";
        [[maybe_unused]] const char* separator = "";
        ((call += separator + text(arguments), separator = ","), ...);
        script_.calls.push_back(call + ")");
        script_.last = name;
        const auto scripted = script_.statuses.find(name);
        *status = scripted != script_.statuses.end() ? scripted->second : 0;
        return platform::kOk;
    }
};

}  // namespace

extern "C" [[gnu::visibility("default")]] test::ToolkitScript* ScriptedToolkit() {
    return &script_;
}

extern "C" [[gnu::visibility("default")]] HResult DllGetClassObject(const char* classId,
                                                                    const char* interfaceId,
                                                                    void** object) {
    return platform::getClassObject<Toolkit>(platform::class_id::kToolkit, classId, interfaceId,
                                             object);
}
