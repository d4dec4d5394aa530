// The manager's handle on the toolkit API, with one call for each task of the certificate list and
// the dialogs. A result is 0 or a StorageCode, which the error record explains until the next
// failure; outputs change only on success. Nothing is shown to the user here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/storage/storage_codes.h"
#include "keystead/storage/toolkit_context.h"
#include "keystead/support/error_info.h"
#include "platform/debug_output.h"
#include "platform/format.h"

namespace keystead {

// The bits that select authorities. Cards and tokens know only kOwnCa and kAllCas.
enum CaMask : int {
    kYessignCa = 0x04,
    kSignKoreaCa = 0x08,
    kKicaCa = 0x10,
    kCrossCertCa = 0x20,
    kNcaSignCa = 0x40,
    kOwnCa = 0x80,
    kAllCas = 0xFF,
};

struct TokenCertInfo {
    ByteString certificate;
    ByteString keyId;
    ByteString random;  // Empty when the token holds none, or without a login.
    int kind = 0;       // A cltk::PairKind.
    std::string subjectDn;
    std::string serialNumber;
    std::string notBefore;
    std::string notAfter;
};

class CToolkitSession {
public:
    CToolkitSession();
    CToolkitSession(const CToolkitSession&) = delete;
    CToolkitSession& operator=(const CToolkitSession&) = delete;
    ~CToolkitSession();

    int Final() { return context_.release(); }
    int SetConfFile(const std::string& path);
    void SetHashAlg(int number) { hashAlgorithm_ = number; }
    int hashAlgorithm() const { return hashAlgorithm_; }

    int GetLastResult() const { return lastResult_; }
    void SetErrorInfo(int code, int detail, std::string_view text);
    const ErrorInfo& GetErrorInfo() const { return error_; }

    // The getters read the certificate between these two.
    int LoadCert(ByteView certificate);
    int FreeCert();
    int GetSubjectName(std::string& dn);
    int GetIssuerName(std::string& dn);
    int GetSubjectAltName(std::string& name);
    int GetCertPolicy(std::string& text);
    int GetPolicyID(std::string& oids);
    int GetVersion(int& version);
    int GetSerialNum(std::string& serial);
    int GetSignatureAlgorithm(std::string& name);
    int GetValidity(std::string& notBefore, std::string& notAfter);
    int GetPubKey(std::string& algorithm, std::string& key);
    int GetCRLDP(std::string& text);
    int GetKeyUsage(std::string& text);
    int GetExtKeyUsage(std::string& text);
    // Whether `caMask` takes the certificate when it lies on a card or token.
    int matchIssuer(int caMask, bool& selected);

    int ViewCert(ByteView certificate, std::string& text);
    int Hash(int algorithm, ByteView data, ByteString& digest);
    int GetVIDRandom(ByteView key, ByteString& random);
    int EncryptPriKey(int cipher, const ByteString& password, ByteView key, ByteString& encrypted);
    int DecryptPriKey(const ByteString& password, ByteView encrypted, ByteString& key);

    int ReadDiskCert(const std::string& path, ByteString& certificate);

    // A wrong PIN returns kCertNotRead (kSessionNotOpened on a token); the record tells the cause.
    int ReadCardCert(const std::string& libraryPath, int kind, const ByteString& pin,
                     ByteString& certificate);
    // Returns a code when the card library does not load or unload. A key that the card or its
    // password does not give is thrown as the toolkit's cltk::ApiError, and the library stays.
    int ReadCardPriKey(const std::string& libraryPath, int kind, const ByteString& pin,
                       const ByteString& password, ByteString& key);
    // After a failure `records` holds those that were read before it.
    int ReadTokenCerts(const std::string& driverPath, const ByteString& pin, int caMask,
                       std::vector<TokenCertInfo>& records);

    // The personal store's certificates of the issuer with that common name; all for an empty one.
    int GetWinStoreCertCount(const std::string& issuerCn);

private:
    enum class Detail { Plain, ToolkitCode };

    int check(int toolkitResult, int code, Detail detail = Detail::Plain);
    // Runs a step of the toolkit on the context; its failure becomes `code`.
    template <class Step>
    int guarded(const char* operation, int code, Detail detail, Step&& step) {
        return check(context_.run(operation, step), code, detail);
    }
    int fail(int code, int detail);
    int loadCardLibrary(const std::string& path);
    int unloadLibrary();
    int readSlots(const std::string& driverPath, const ByteString& pin, int caMask,
                  std::vector<TokenCertInfo>& records);
    int openSlot(const TokenSlot& slot, const std::string& driverPath, const ByteString& pin,
                 int& count);
    int readTokenCert(int index, TokenCertInfo& record);

    int lastResult_ = 0;
    ErrorInfo error_;
    int hashAlgorithm_ = 1;
    ToolkitContext context_{"."};
};

template <class... Values>
void DebugLog(const std::string& pattern, const Values&... values) {
    platform::writeDebugOutput("[Log] " + platform::printfFormat(pattern, values...));
}

// The system's text for an errno value, behind its number; empty for 0.
std::string FormatSystemError(int code);

}  // namespace keystead
