// Loading one certificate into a context and reading its fields, and the display text of a whole
// certificate. Identifiers in the texts have blanks between their arcs; hexadecimal is lower case.
// A getter gives kErrNoSuchExtension for an extension that the certificate lacks.
#pragma once

#include <string>

#include "keystead/cltk/context.h"

// A failed load leaves no certificate loaded.
int CLTK_CERT_Load(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert);
int CLTK_CERT_Unload(CLTK_API_CTX* ctx);

int CLTK_CERT_GetVersion(CLTK_API_CTX* ctx, int* pVersion);
int CLTK_CERT_GetSerialNum_Bin(CLTK_API_CTX* ctx, CLTK_BINSTR* pSerialNum);
int CLTK_CERT_GetSerialNum(CLTK_API_CTX* ctx, int nSize, char* pszSerialNum);
int CLTK_CERT_GetSignatureAlgorithm(CLTK_API_CTX* ctx, int nSize, char* pszSignAlg);
int CLTK_CERT_GetIssuerName(CLTK_API_CTX* ctx, int nSize, char* pszIssuerName);
int CLTK_CERT_GetSubjectName(CLTK_API_CTX* ctx, int nSize, char* pszSubjectName);
int CLTK_CERT_GetSubjectName_DERFormat(CLTK_API_CTX* ctx, CLTK_BINSTR* pSubjectName);
// A time after January 2038 is given as the largest int.
int CLTK_CERT_GetValidity_Time(CLTK_API_CTX* ctx, int* pNotBefore, int* pNotAfter);
// Local time as "2030-12-31 23:59:59".
int CLTK_CERT_GetValidity(CLTK_API_CTX* ctx, char pszNotBefore[20], char pszNotAfter[20]);
int CLTK_CERT_GetPubKey(CLTK_API_CTX* ctx, char pszAlg[50], int nSize, char* pszPubKey);
int CLTK_CERT_GetPubKey_Info(CLTK_API_CTX* ctx, char pszAlg[50], char pszKeySize[20],
                             CLTK_BINSTR* pPubKeyInfo);
int CLTK_CERT_GetSignature_Bin(CLTK_API_CTX* ctx, CLTK_BINSTR* pSignature);
int CLTK_CERT_GetSignature(CLTK_API_CTX* ctx, int nSize, char* pszSignature);

int CLTK_CERT_GetKeyUsage(CLTK_API_CTX* ctx, int nSize, char* pszKeyUsage);
int CLTK_CERT_GetExtKeyUsage(CLTK_API_CTX* ctx, int nSize, char* pszExtKeyUsage);
int CLTK_CERT_GetBasicConstraints(CLTK_API_CTX* ctx, int nSize, char* pszBasicConstraints);
int CLTK_CERT_GetPolicyConstraints(CLTK_API_CTX* ctx, int nSize, char* pszPolicyConstraints);
// The buffer is also read: a text of one character in it replaces "." between the arcs.
int CLTK_CERT_GetCertPolicy(CLTK_API_CTX* ctx, int nSize, char* pszCertPolicy);
int CLTK_CERT_GetCertPolicy_PolicyID(CLTK_API_CTX* ctx, int nSize, char* pszPolicyID);
int CLTK_CERT_GetIssuerAltName(CLTK_API_CTX* ctx, int nSize, char* pszIssAltName);
int CLTK_CERT_GetSubjectAltName(CLTK_API_CTX* ctx, int nSize, char* pszSubAltName);
int CLTK_CERT_GetAuthKeyID(CLTK_API_CTX* ctx, int nSize, char* pszAKI);
int CLTK_CERT_GetSubKeyID(CLTK_API_CTX* ctx, int nSize, char* pszSKI);
int CLTK_CERT_GetCRLDP(CLTK_API_CTX* ctx, int nSize, char* pszCRLDP);
// The URLs, joined by "|".
int CLTK_CERT_GetCRLDP_URL(CLTK_API_CTX* ctx, int nSize, char* pszCRLDPUrl);
int CLTK_CERT_GetAIA(CLTK_API_CTX* ctx, int nSize, char* pszAIA);

// Leaves the loaded certificate alone.
int CLTK_UNI_ViewCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nSize, char* pszDisplay);

// The same in C++: each throws ApiError, with the code and text of the function above. The getters
// read the loaded certificate and fail with kErrNoCertificateLoaded when there is none.
namespace keystead::cltk {

void loadCertificate(CLTK_API_CTX& ctx, ByteView encoding);
void unloadCertificate(CLTK_API_CTX& ctx);
const kit::Certificate& loadedCertificate(const CLTK_API_CTX& ctx);

int loadedVersion(const CLTK_API_CTX& ctx);
std::string loadedSerialNumber(const CLTK_API_CTX& ctx);
std::string loadedSignatureAlgorithm(const CLTK_API_CTX& ctx);
std::string loadedIssuerName(const CLTK_API_CTX& ctx);
std::string loadedSubjectName(const CLTK_API_CTX& ctx);

// Local time as "2030-12-31 23:59:59".
struct ValidityTexts {
    std::string notBefore;
    std::string notAfter;
};
ValidityTexts loadedValidity(const CLTK_API_CTX& ctx);

struct PublicKeyTexts {
    std::string algorithm;
    std::string hex;
};
PublicKeyTexts loadedPublicKey(const CLTK_API_CTX& ctx);

std::string loadedKeyUsage(const CLTK_API_CTX& ctx);
std::string loadedExtendedKeyUsage(const CLTK_API_CTX& ctx);
// `separator` stands between the arcs of the identifiers.
std::string loadedPolicies(const CLTK_API_CTX& ctx, char separator);
std::string loadedPolicyIds(const CLTK_API_CTX& ctx);
std::string loadedSubjectAltName(const CLTK_API_CTX& ctx);
std::string loadedAuthorityKeyId(const CLTK_API_CTX& ctx);
std::string loadedSubjectKeyId(const CLTK_API_CTX& ctx);
std::string loadedCrlDistributionPoints(const CLTK_API_CTX& ctx);

// The display text of a certificate that need not be loaded.
std::string certificateText(ByteView encoding);

}  // namespace keystead::cltk
