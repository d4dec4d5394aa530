#pragma once

// The JSON keys of the toolkit module's parameters, options and answers. Some are misspelt, and
// pages depend on them so.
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

}  // namespace ToolkitKey
