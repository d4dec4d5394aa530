// The names of the flat functions, which their failures carry in the context's error text. A caller
// of a function's C++ form runs it under its name, so that its error records read as the flat
// function's do.
#pragma once

namespace keystead::cltk::operation {

inline constexpr const char* kApiSetConfFile = "CLTK_API_SetConfFile";
inline constexpr const char* kCertAddTrustedCert = "CLTK_CERT_AddTrustedCert";
inline constexpr const char* kCertGetAuthKeyID = "CLTK_CERT_GetAuthKeyID";
inline constexpr const char* kCertGetCRLDP = "CLTK_CERT_GetCRLDP";
inline constexpr const char* kCertGetCertPolicy = "CLTK_CERT_GetCertPolicy";
inline constexpr const char* kCertGetCertPolicyPolicyID = "CLTK_CERT_GetCertPolicy_PolicyID";
inline constexpr const char* kCertGetExtKeyUsage = "CLTK_CERT_GetExtKeyUsage";
inline constexpr const char* kCertGetIssuerName = "CLTK_CERT_GetIssuerName";
inline constexpr const char* kCertGetKeyUsage = "CLTK_CERT_GetKeyUsage";
inline constexpr const char* kCertGetPubKey = "CLTK_CERT_GetPubKey";
inline constexpr const char* kCertGetSerialNum = "CLTK_CERT_GetSerialNum";
inline constexpr const char* kCertGetSignatureAlgorithm = "CLTK_CERT_GetSignatureAlgorithm";
inline constexpr const char* kCertGetSubKeyID = "CLTK_CERT_GetSubKeyID";
inline constexpr const char* kCertGetSubjectAltName = "CLTK_CERT_GetSubjectAltName";
inline constexpr const char* kCertGetSubjectName = "CLTK_CERT_GetSubjectName";
inline constexpr const char* kCertGetValidity = "CLTK_CERT_GetValidity";
inline constexpr const char* kCertGetVersion = "CLTK_CERT_GetVersion";
inline constexpr const char* kCertLoad = "CLTK_CERT_Load";
inline constexpr const char* kCertSetVerifyEnv1 = "CLTK_CERT_SetVerifyEnv1";
inline constexpr const char* kCertUnload = "CLTK_CERT_Unload";
inline constexpr const char* kCertVerify = "CLTK_CERT_Verify";
inline constexpr const char* kCmpCertRequest2 = "CLTK_CMP_CertRequest2";
inline constexpr const char* kCmpCertRevoke2 = "CLTK_CMP_CertRevoke2";
inline constexpr const char* kCmpCertUpdate2 = "CLTK_CMP_CertUpdate2";
inline constexpr const char* kCmpSetProtocol = "CLTK_CMP_SetProtocol";
inline constexpr const char* kCmsSignData = "CLTK_CMS_SignData";
inline constexpr const char* kCryptHash = "CLTK_CRYPT_Hash";
inline constexpr const char* kDsapGetDataByURL = "CLTK_DSAP_GetDataByURL";
inline constexpr const char* kMediaCardDeleteCert = "CLTK_MEDIA_CARD_DeleteCert";
inline constexpr const char* kMediaCardDeletePriKey = "CLTK_MEDIA_CARD_DeletePriKey";
inline constexpr const char* kMediaCardReadCert = "CLTK_MEDIA_CARD_ReadCert";
inline constexpr const char* kMediaCardReadPriKey = "CLTK_MEDIA_CARD_ReadPriKey";
inline constexpr const char* kMediaCardWriteCert = "CLTK_MEDIA_CARD_WriteCert";
inline constexpr const char* kMediaCardWritePriKey = "CLTK_MEDIA_CARD_WritePriKey";
inline constexpr const char* kMediaDiskReadCert = "CLTK_MEDIA_DISK_ReadCert";
inline constexpr const char* kMediaDiskReadFile = "CLTK_MEDIA_DISK_ReadFile";
inline constexpr const char* kMediaDiskReadPriKey = "CLTK_MEDIA_DISK_ReadPriKey";
inline constexpr const char* kMediaDiskWriteCert = "CLTK_MEDIA_DISK_WriteCert";
inline constexpr const char* kMediaDiskWriteFile = "CLTK_MEDIA_DISK_WriteFile";
inline constexpr const char* kMediaDiskWritePriKey = "CLTK_MEDIA_DISK_WritePriKey";
inline constexpr const char* kMediaLoad = "CLTK_MEDIA_Load";
inline constexpr const char* kMediaUnload = "CLTK_MEDIA_Unload";
inline constexpr const char* kMediaWinsGetCertCnt = "CLTK_MEDIA_WINS_GetCertCnt";
inline constexpr const char* kMediaWinsWriteCert = "CLTK_MEDIA_WINS_WriteCert";
inline constexpr const char* kMediaWinsWriteCertAndPriKey = "CLTK_MEDIA_WINS_WriteCertAndPriKey";
inline constexpr const char* kPfxExportMultiPair = "CLTK_PFX_ExportMultiPair";
inline constexpr const char* kPfxImportMultiPair = "CLTK_PFX_ImportMultiPair";
inline constexpr const char* kPkcs11CloseSession = "CLTK_PKCS11_CloseSession";
inline constexpr const char* kPkcs11CmpCertRequest = "CLTK_PKCS11_CMP_CertRequest";
inline constexpr const char* kPkcs11CmpCertRevoke = "CLTK_PKCS11_CMP_CertRevoke";
inline constexpr const char* kPkcs11CmpCertUpdate = "CLTK_PKCS11_CMP_CertUpdate";
inline constexpr const char* kPkcs11DeleteCertAndPriKey = "CLTK_PKCS11_DeleteCertAndPriKey";
inline constexpr const char* kPkcs11GetCertCnt = "CLTK_PKCS11_GetCertCnt";
inline constexpr const char* kPkcs11GetCertInfo = "CLTK_PKCS11_GetCertInfo";
inline constexpr const char* kPkcs11GetSlotList = "CLTK_PKCS11_GetSlotList";
inline constexpr const char* kPkcs11GetTokenInfo = "CLTK_PKCS11_GetTokenInfo";
inline constexpr const char* kPkcs11OpenSession = "CLTK_PKCS11_OpenSession";
inline constexpr const char* kPkcs11OpenSessionWithSlotID = "CLTK_PKCS11_OpenSessionWithSlotID";
inline constexpr const char* kPkcs11ReadCert = "CLTK_PKCS11_ReadCert";
inline constexpr const char* kPkcs11ReadRandomForVID = "CLTK_PKCS11_ReadRandomForVID";
inline constexpr const char* kPkcs11VerifySignatureValue = "CLTK_PKCS11_VerifySignatureValue";
inline constexpr const char* kPkcs11WriteCertAndPriKey = "CLTK_PKCS11_WriteCertAndPriKey";
inline constexpr const char* kPrikeyDecrypt = "CLTK_PRIKEY_Decrypt";
inline constexpr const char* kPrikeyEncrypt = "CLTK_PRIKEY_Encrypt";
inline constexpr const char* kUniViewCert = "CLTK_UNI_ViewCert";
inline constexpr const char* kUtilCompareDN = "CLTK_UTIL_CompareDN";
inline constexpr const char* kUtilGetObject = "CLTK_UTIL_GetObject";
inline constexpr const char* kUtilGetRootCert = "CLTK_UTIL_GetRootCert";
inline constexpr const char* kUtilIsTrustCert = "CLTK_UTIL_IsTrustCert";
inline constexpr const char* kVidGetRandomFromPriKey = "CLTK_VID_GetRandomFromPriKey";
inline constexpr const char* kVidVerify = "CLTK_VID_Verify";

}  // namespace keystead::cltk::operation
