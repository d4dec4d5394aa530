// The certificate manager, libKeystead.so: the life cycle of a subscriber's certificates, with its
// own dialogs or from a preset configuration.
//
// Call QM_InitIssueManagement first, and make one call at a time; a host with a Qt application
// calls on its GUI thread. Texts are CP949, and a null input reads as the empty text.
//
// Each output is a record that is empty or was filled by this library. It is written on every path,
// and the caller releases it with CLTK_BINSTR_Delete (keystead::cltk::Output does that itself). A
// null output is skipped. Unless said otherwise, `message` receives the text of a failure.
//
// A result is a keystead::MgmtResultCode, or the code of the storage medium or toolkit that failed.
#pragma once

#include <cstdint>

#include "keystead/cltk/binstr.h"
#include "keystead/kit/byte_string.h"
#include "keystead/manager/result_codes.h"

#pragma GCC visibility push(default)
extern "C" {

// `folderName` names the program folder below the user's data folder. `policies` is a run of
// "OID:display name|" for the own authority. `mode` is the number of configured roots, plus 10 when
// their digests are SHA-256 and not SHA-1. May be called again.
int QM_InitIssueManagement(const keystead::ByteString* folderName,
                           const keystead::ByteString* tcpHost, int tcpPort,
                           const keystead::ByteString* httpHost, int httpPort,
                           const keystead::ByteString* caEncryptionCertificate, int reserved,
                           const keystead::ByteString* policies, int mode);

// For a host that serves several callers, such as pages of different sites: the calls that follow
// serve this caller, in the same turn. Each caller has its own set-up, preset configuration (with
// its password and PIN) and authority filter; a call never finds what another caller set or chose,
// and a caller's set-up is made again when another's came in between. Before the first call of this
// the host is caller 0. Returns 0.
int QM_ServeCaller(uint64_t caller);
// Wipes what the caller left. Any thread may call it, though not during that caller's calls.
// Returns 0.
int QM_ForgetCaller(uint64_t caller);

// These four use the preset configuration when it turns dialogs off, and then reset it. `validity`
// is the end in UTC as year, month, day, hour and second; `medium` is "HARDDISK", "REMOVABLE",
// "SMARTCARD" or "PKCS11". An issuance that could only be written to the backup folder gives 0 and
// a message.
int QM_CertIssue(CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity, CLTK_BINSTR* medium,
                 CLTK_BINSTR* path, CLTK_BINSTR* pin, CLTK_BINSTR* tokenDriver,
                 CLTK_BINSTR* message);
int QM_CertUpdate(const keystead::ByteString* payHost, int payPort,
                  const keystead::ByteString* payPath, CLTK_BINSTR* subjectDn,
                  CLTK_BINSTR* validity, CLTK_BINSTR* medium, CLTK_BINSTR* path, CLTK_BINSTR* pin,
                  CLTK_BINSTR* tokenDriver, CLTK_BINSTR* message);
int QM_CertHold(CLTK_BINSTR* message);
int QM_CertRevoke(CLTK_BINSTR* message);

// The preset configuration. `useUi` turns dialogs off when it begins with "false" in any case.
int QM_SetIssueConfig(const keystead::ByteString* useUi, const keystead::ByteString* secondFlag,
                      const keystead::ByteString* medium,
                      const keystead::ByteString* referenceNumber,
                      const keystead::ByteString* authorizationCode,
                      const keystead::ByteString* password, CLTK_BINSTR* message);
int QM_SetRenewalConfig(const keystead::ByteString* useUi, const keystead::ByteString* secondFlag,
                        const keystead::ByteString* medium, const keystead::ByteString* subjectDn,
                        const keystead::ByteString* password, CLTK_BINSTR* message);
int QM_SetHoldConfig(const keystead::ByteString* useUi, const keystead::ByteString* secondFlag,
                     const keystead::ByteString* medium, const keystead::ByteString* subjectDn,
                     const keystead::ByteString* password, CLTK_BINSTR* message);
// `reason` is "REVOKE_KEY_COMPROMISE", "REVOKE_AFFILIATION_CHANGED" or
// "REVOKE_CESSATION_OF_OPERATION".
int QM_SetRevokeConfig(const keystead::ByteString* useUi, const keystead::ByteString* secondFlag,
                       const keystead::ByteString* medium, const keystead::ByteString* subjectDn,
                       const keystead::ByteString* password, const keystead::ByteString* reason,
                       CLTK_BINSTR* message);
// The PIN serves the token or the smart card. Only a driver of the driver list is ever loaded.
int QM_SetTokenInfo(const keystead::ByteString* pin, const keystead::ByteString* tokenDriver,
                    CLTK_BINSTR* message);
// A root such as "E:\", after the call that set the medium "REMOVABLE".
int QM_SetRemovableDiskInfo(const keystead::ByteString* drive, CLTK_BINSTR* message);

// The authorities whose certificates the next choice lists: 0x80 the own, 255 all.
int QM_SetLoadCertFlag(int caMask);

int QM_CheckVID(CLTK_BINSTR* message);
// 3 is a success too: the certificate ends within 30 days.
int QM_CheckPWD(CLTK_BINSTR* message);
int QM_ChangePWD(CLTK_BINSTR* message);
// Copies a certificate and its keys into the user's certificate store.
int QM_CertSaveWindows(CLTK_BINSTR* message);
int QM_CertDelete(CLTK_BINSTR* message);
int QM_CertExport(CLTK_BINSTR* message);
int QM_CertImport(CLTK_BINSTR* message);
int QM_CertCopy(CLTK_BINSTR* message);
int QM_CertView(CLTK_BINSTR* message);

// `result` receives the answer or the text of a failure. A description is ten fields of the
// certificate, each followed by "|"; a signature is a CMS SignedData in Base64.
int QM_CertPrint(CLTK_BINSTR* result);
int QM_GetCertDN(CLTK_BINSTR* result);
int QM_MakeSign(const keystead::ByteString* data, CLTK_BINSTR* result);
int QM_MakeSignV2(int caMask, const keystead::ByteString* data, CLTK_BINSTR* description,
                  CLTK_BINSTR* result);

// 1 when the clock was set, 0 when it was left alone, -1 when the server gave no time, and 1314
// without the privilege to set it. `message` stays empty.
int QM_SetTimeToUserPC(const keystead::ByteString* host, int port, const keystead::ByteString* path,
                       int allowedSeconds, CLTK_BINSTR* message);

// Not provided: always kMgmtNotSupported, or for QM_VerifySign kMgmtVerifyFailed and "false".
int QM_CTWCertIssue(int32_t, int32_t, int32_t, int32_t, int32_t, CLTK_BINSTR* subjectDn,
                    CLTK_BINSTR* validity, CLTK_BINSTR* message);
int QM_CTWCertUpdate(const keystead::ByteString*, CLTK_BINSTR* subjectDn, CLTK_BINSTR* validity,
                     CLTK_BINSTR* message);
int QM_NKeyPairKeystead(CLTK_BINSTR* message);
int QM_VerifySign(const keystead::ByteString* data, const keystead::ByteString* signedData,
                  CLTK_BINSTR* result);

}  // extern "C"
#pragma GCC visibility pop
