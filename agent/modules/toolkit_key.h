#pragma once

// The JSON keys of the toolkit module's parameters, options and answers, the one spelling of each
// in the module. Some are misspelt, and pages depend on them so. Each is a literal, so that an
// answer builds no key text per request.
namespace ToolkitKey {

constexpr const char* content() {
    return "content";
}
constexpr const char* signerInfo() {
    return "signerInfo";
}
constexpr const char* subjectDN() {
    return "subjectDN";
}
constexpr const char* signingTime() {
    return "signingTime";
}
constexpr const char* certValidation() {
    return "certValidation";
}
constexpr const char* certRevokedTime() {
    return "certRevokedTime";
}
constexpr const char* siteName() {
    return "siteName";
}
constexpr const char* ldapInfo() {
    return "ldapInfo";
}
constexpr const char* ctlInfo() {
    return "ctlInfo";
}
constexpr const char* initPolicies() {
    return "initPolicies";
}
constexpr const char* includeCertPath() {
    return "includeCertPath";
}
constexpr const char* includeSigningTime() {
    return "includeSigningTime";
}
constexpr const char* includeCRL() {
    return "includeCRL";
}
constexpr const char* includeContent() {
    return "includeContent";
}
constexpr const char* crlCheckOption() {
    return "crlCheckOption";
}
constexpr const char* arlCheckOption() {
    return "arlCheckOption";
}
constexpr const char* selectCertFirstButton() {
    return "selectCertFirstButton";
}
constexpr const char* bannerUrl() {
    return "bannerUrl";
}
constexpr const char* phoneUrl() {
    return "phoneUrl";
}
constexpr const char* phoneVersion() {
    return "phoneVersion";
}
constexpr const char* phoneParam() {
    return "phoneParam";
}
constexpr const char* loadKmCert() {
    return "loadKmCert";
}
constexpr const char* tsaHashAlg() {
    return "tsaHashAlg";
}
constexpr const char* tsaUrl() {
    return "tsaUrl";
}
constexpr const char* tsaId() {
    return "tsaId";
}
constexpr const char* tsaPassword() {
    return "tsaPassword";
}
constexpr const char* iv() {
    return "iv";
}
constexpr const char* password() {
    return "password";
}
constexpr const char* key() {
    return "key";
}
constexpr const char* ssn() {
    return "ssn";
}
constexpr const char* dataType() {
    return "dataType";
}
constexpr const char* signature() {
    return "signature";
}
constexpr const char* signedData() {
    return "signedData";
}
constexpr const char* dataFile() {
    return "dataFile";
}
constexpr const char* signedFile() {
    return "signedFile";
}
constexpr const char* signedDataFile() {
    return "signedDataFile";
}
constexpr const char* encrpytionAlgorithm() {
    return "encrpytionAlgorithm";
}
constexpr const char* defaultMediaType() {
    return "defaultMediaType";
}
constexpr const char* certInfo() {
    return "certInfo";
}
constexpr const char* loginData() {
    return "loginData";
}
constexpr const char* data() {
    return "data";
}
constexpr const char* cert() {
    return "cert";
}
constexpr const char* kmCert() {
    return "kmCert";
}
constexpr const char* kmCertInfo() {
    return "kmCertInfo";
}
constexpr const char* algorithm() {
    return "algorithm";
}
constexpr const char* length() {
    return "length";
}
constexpr const char* url() {
    return "url";
}
constexpr const char* r() {
    return "r";
}
constexpr const char* sessionId() {
    return "sessionId";
}
constexpr const char* userInfo() {
    return "userInfo";
}
constexpr const char* fileName() {
    return "fileName";
}
constexpr const char* lastModificationTime() {
    return "lastModificationTime";
}
constexpr const char* lastModifyTime() {
    return "lastModifyTime";
}
constexpr const char* contentFile() {
    return "contentFile";
}
constexpr const char* contentFilePath() {
    return "contentFilePath";
}
constexpr const char* contentFolderPath() {
    return "contentFolderPath";
}
constexpr const char* sigData() {
    return "sigData";
}
constexpr const char* sigFile() {
    return "sigFile";
}
constexpr const char* sigFilePath() {
    return "sigFilePath";
}
constexpr const char* newSigFilePath() {
    return "newSigFilePath";
}
constexpr const char* encryptedDataFile() {
    return "encryptedDataFile";
}
constexpr const char* envelopedData() {
    return "envelopedData";
}
constexpr const char* envelopedDataFile() {
    return "envelopedDataFile";
}
constexpr const char* addedSignedDataFile() {
    return "addedSignedDataFile";
}
constexpr const char* requireBase64Encode() {
    return "requireBase64Encode";
}
constexpr const char* requireBase64Decode() {
    return "requireBase64Decode";
}
constexpr const char* loginDataKmCert() {
    return "loginDataKmCert";
}
constexpr const char* infovine() {
    return "infovine";
}
constexpr const char* result() {
    return "result";
}
constexpr const char* keyInfo() {
    return "keyInfo";
}
constexpr const char* timeStampTokenInfo() {
    return "timeStampTokenInfo";
}
constexpr const char* serverDN() {
    return "serverDN";
}
constexpr const char* genTime() {
    return "genTime";
}
constexpr const char* serialNumber() {
    return "serialNumber";
}
constexpr const char* signCert() {
    return "signCert";
}
constexpr const char* signKey() {
    return "signKey";
}
constexpr const char* kmKey() {
    return "kmKey";
}
constexpr const char* serialNumberHex() {
    return "serialNumberHex";
}
constexpr const char* serialNumberDec() {
    return "serialNumberDec";
}
constexpr const char* storageType() {
    return "storageType";
}
constexpr const char* certPath() {
    return "certPath";
}

}  // namespace ToolkitKey
