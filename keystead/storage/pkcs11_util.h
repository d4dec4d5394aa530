// The certificate manager's own handle on one token driver: it owns the module and the session on
// it. An operation returns 0 or a code, and a failure stays in the error record until the next one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/kit/certificate.h"
#include "keystead/storage/toolkit_session.h"
#include "keystead/support/error_info.h"

namespace platform {
class SharedLibrary;
}

namespace keystead {

class CCryptoki;

namespace cltk::pkcs11 {
struct RequestKeys;
}
namespace kit::cmp {
struct CaEnvironment;
}

class CPKCS11Util {
public:
    // Reports by its result alone. A failed load keeps the present driver.
    int LoadDriver(std::string_view path);
    int UnloadDriver();
    const ErrorInfo& GetErrorInfo() const { return m_ErrorInfo; }

    // To lend the session to an API context as its `pCryptoki`. Null after CloseSession().
    const std::shared_ptr<CCryptoki>& cryptoki() const { return m_pCryptoki; }
    // Where OpenSession() with a driver kind found a token.
    uint32_t slotId() const { return m_nSlotID; }

    // These do what the CLTK_PKCS11_ functions of the same names do. After CloseSession() the
    // driver must be loaded again.
    int InitToken(const char* pszSoPIN, const char* pszUserPIN);
    int GetSlotList(uint32_t* pSlotList, int* pCount);
    int OpenSession(const char* pszUserPIN);
    int OpenSession_Kind(const char* pszUserPIN, int TokenName);
    int InitTokenWithSlotID(uint32_t nSlotID, const char* pszSoPIN, const char* pszUserPIN,
                            const char* pszLabel);
    int GetTokenInfo(uint32_t nSlotID, TokenInfo* pTokenInfo);
    int OpenSessionWithSlotID(uint32_t nSlotID, const char* pszUserPIN, int nDriverKind);
    int Login(const char* pszUserPIN);
    int LogOut();
    int CloseSession();
    int ChangePIN(const char* pszOldPIN, const char* pszNewPIN);
    int GetCertCnt(int* pCount);
    int GetCertInfo(int nIndex, int* pKind, CLTK_BINSTR* pCertDN, CLTK_BINSTR* pKeyID);
    int ReadCert(const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pCert);
    int ReadRandomForVID(const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pRandom);
    int DeleteCertAndPriKey(const CLTK_BINSTR* pKeyID);
    int GenKeyPair(int nAlgorithm, int nKind, CLTK_BINSTR* pKeyID);
    int Sign(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData, CLTK_BINSTR* pSignature);
    int Verify(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData, const CLTK_BINSTR* pSignature);
    int Encrypt(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pPlainText, CLTK_BINSTR* pCipherText);
    int Decrypt(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pCipherText, CLTK_BINSTR* pPlainText);
    int SignData_NoContent(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                           CLTK_BINSTR* pSignedData);
    int DecryptData(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pEnvelopedData,
                    CLTK_BINSTR* pPlainText);
    int VerifySignatureValue(const char* pszLibPaths, const CLTK_BINSTR* pSignerCert,
                             const CLTK_BINSTR* pSignatureToken);

    // On the first slot that opens.
    int OpenSession(const char* pszUserPIN, int nDriverKind);
    int CountCerts(int* pCount) { return GetCertCnt(pCount); }
    // Unlike the API's, this SignedData comes inside a ContentInfo.
    int SignData(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData, CLTK_BINSTR* pSignedData);

    // The same with byte strings.
    int GetCertInfo(int index, int* kind, ByteString* dn, ByteString* keyId);
    int ReadCert(ByteView keyId, ByteString* certificate);
    int ReadRandomForVID(ByteView keyId, ByteString* random);
    int WriteCertAndPriKey(ByteView certificate, ByteView key);
    int DeleteCertAndPriKey(ByteView keyId);
    int SignData(ByteView keyId, ByteView data, ByteString* signedData);

    // The steps of cltk/pkcs11/request_keys.h. A failure is recorded under the caller's name.
    int generateKeyPairByToken(const char* function, const kit::cmp::CaEnvironment& environment,
                               cltk::pkcs11::RequestKeys& keys);
    int makePOPByToken(const char* function, cltk::pkcs11::RequestKeys& keys);
    void DeleteKeyPairInToken(const cltk::pkcs11::RequestKeys& keys);

    // The rest return the manager's result codes, with the token's code as the record's detail.

    // Judges by the certificate's last policy.
    int CheckCorpGeneralCert(ByteView certificate, int* corporate);
    // A corporate general-purpose certificate may be copied only with its key-management one.
    int CheckCertToPKCS11(ByteView signCert, ByteView kmCert);
    // The signing pair stays when the key-management pair, which is optional, cannot be written.
    int CertToPKCS11(ByteView signCert, ByteView signKey, ByteView kmCert, ByteView kmKey);
    int CertToPKCS11Bin(const CLTK_BINSTR* signCert, const CLTK_BINSTR* signKey,
                        const CLTK_BINSTR* kmCert, const CLTK_BINSTR* kmKey);
    // A failure on the second pair returns the token's own code, or -1 for a failed login.
    int DeleteCertPKCS11(ByteView signKeyId, ByteView kmKeyId);
    // `count` is the number of rows there are, and then the number filled. A CA mask of 255 takes
    // every certificate, 128 the own authority's, any other none.
    int ReadCertFromPKCS11(TokenCertInfo* rows, int caMask, int* count);

    struct CertInfos {
        std::string serialNumber;
        std::string notBefore;
        std::string notAfter;
        std::string issuerDn;
        std::string issuerCn;
        std::string issuerO;
    };
    int GetCertInfos(ByteView certificate, CertInfos* infos);

private:
    // Runs a token operation and records its failure.
    int run(const char* operation, const std::function<void()>& body);
    int runFor(const char* function, const std::function<void()>& body);
    int SetErrorInfo(int code, const char* operation, std::string_view text, int detail = 0,
                     std::string_view detailText = {});
    // Records a manager's code for the failure that run() has just recorded.
    int restate(int code, const char* operation, int cause);
    int recordKitFailure(int code, const char* operation, const std::string& text, int kitCode,
                         std::string_view kitText);
    std::optional<kit::Certificate> parse(const char* operation, ByteView certificate);
    int readRow(int index, TokenCertInfo& row, std::string& issuerO);
    CCryptoki& loadedToken(const char* name) const;

    ErrorInfo m_ErrorInfo;
    std::shared_ptr<platform::SharedLibrary> m_hModule;
    std::shared_ptr<CCryptoki> m_pCryptoki;
    uint32_t m_nSlotID = 0;
    std::string m_strLastError;  // The last failure's text, without the operation's name.
};

}  // namespace keystead
