// A toolkit context that lives as long as this object. When it could not be made it is null, and
// every toolkit call on it gives kErrNoContext.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cert.h"
#include "keystead/cltk/context.h"
#include "keystead/cltk/operation_names.h"
#include "keystead/cltk/pkcs11/token_info.h"
#include "keystead/cltk/validation.h"
#include "keystead/support/error_info.h"

namespace keystead {

struct TokenSlot {
    uint32_t id = 0;
    TokenInfo info{};
    // The toolkit's code and text when the token did not tell about itself.
    int failure = 0;
    std::string failureText;
};

// A text of the loaded certificate, with the names of its flat getter and of that getter's buffer,
// which a failure's text names.
struct CertField {
    const char* operation;
    const char* buffer;
    std::string (*read)(const CLTK_API_CTX&);
    // The flat getter asks for room for a ", " behind a text that is not empty.
    bool roomForSeparator = false;
};

namespace cert_fields {
inline constexpr CertField kSubjectName{cltk::operation::kCertGetSubjectName, "pszSubjectName",
                                        cltk::loadedSubjectName};
inline constexpr CertField kIssuerName{cltk::operation::kCertGetIssuerName, "pszIssuerName",
                                       cltk::loadedIssuerName};
inline constexpr CertField kSubjectAltName{cltk::operation::kCertGetSubjectAltName, "pszSubAltName",
                                           cltk::loadedSubjectAltName};
// With blanks between the arcs, the form of the display-name tables.
inline constexpr CertField kPolicies{
    cltk::operation::kCertGetCertPolicy, "pszCertPolicy",
    [](const CLTK_API_CTX& ctx) { return cltk::loadedPolicies(ctx, ' '); }};
inline constexpr CertField kPolicyIds{cltk::operation::kCertGetCertPolicyPolicyID, "pszPolicyID",
                                      cltk::loadedPolicyIds};
inline constexpr CertField kSerialNumber{cltk::operation::kCertGetSerialNum, "pszSerialNum",
                                         cltk::loadedSerialNumber};
inline constexpr CertField kSignatureAlgorithm{cltk::operation::kCertGetSignatureAlgorithm,
                                               "pszSignAlg", cltk::loadedSignatureAlgorithm};
inline constexpr CertField kCrlDistributionPoints{cltk::operation::kCertGetCRLDP, "pszCRLDP",
                                                  cltk::loadedCrlDistributionPoints};
inline constexpr CertField kKeyUsage{cltk::operation::kCertGetKeyUsage, "pszKeyUsage",
                                     cltk::loadedKeyUsage, true};
inline constexpr CertField kExtendedKeyUsage{cltk::operation::kCertGetExtKeyUsage, "pszExtKeyUsage",
                                             cltk::loadedExtendedKeyUsage};
inline constexpr CertField kAuthorityKeyId{cltk::operation::kCertGetAuthKeyID, "pszAKI",
                                           cltk::loadedAuthorityKeyId};
inline constexpr CertField kSubjectKeyId{cltk::operation::kCertGetSubKeyID, "pszSKI",
                                         cltk::loadedSubjectKeyId};
}  // namespace cert_fields

// Fails as the flat functions do when a buffer of `size` bytes has no room for the text, its
// terminator and `spare`; `buffer` names the buffer in the text.
void requireRoom(std::string_view text, size_t size, const char* buffer, size_t spare = 0);

// For a failure of a step of `operation` that was thrown past any context to its caller's guard:
// its text as ToolkitContext::errorText() gives it after run(), and the record that
// ToolkitContext::errorRecord() makes of it.
std::string failureText(const cltk::ApiError& cause, const char* operation, int bufferSize = 1024);
ErrorInfo failureRecord(int code, std::string_view text, const cltk::ApiError& cause,
                        const char* operation, int bufferSize = 1024);

class ToolkitContext {
public:
    explicit ToolkitContext(const std::string& homeFolder) { init(homeFolder); }
    ~ToolkitContext() { release(); }
    ToolkitContext(const ToolkitContext&) = delete;
    ToolkitContext& operator=(const ToolkitContext&) = delete;

    int init(const std::string& homeFolder);
    int release() {
        delete context_;
        context_ = nullptr;
        return cltk::kOk;
    }

    operator CLTK_API_CTX*() const { return context_; }

    // Runs a step of the toolkit's C++ on the context as the flat function `operation` runs it:
    // a failure comes back as its code, and its text, behind that name, stays for errorText()
    // until the next step. On a null context the step does not run. The storage layer and the
    // manager's flows turn an ApiError into a code here, except for the reading of a chosen row's
    // key and the token log-in of a choice, which throw it on to the certificate choice.
    template <class Step>
    int run(const char* operation, Step&& step) const;

    // The text of the last call's failure, as a buffer of that size takes it; empty after a
    // success.
    std::string errorText(int bufferSize = 1024) const;

    // A whole record, whose detail message is that text.
    ErrorInfo errorRecord(int code, std::string_view text, int detail, int bufferSize = 1024) const;

    // Loads a card library or a token driver, in place of one that is still loaded.
    int loadLibrary(const std::string& path) const;
    // Loads that library only when none is loaded.
    int loadMedia(const std::string& path) const;
    int unloadLibrary() const;

    // The loaded driver's slots. Blank tokens are left out as long as there is another.
    int listSlots(std::vector<TokenSlot>& slots) const;
    int openSession(const TokenSlot& slot, const ByteString& pin,
                    const std::string& driverPath) const;

    // The steps that several of the manager's classes take.
    int setConfigFile(const std::string& path) const;
    int loadCertificate(ByteView certificate) const;
    int unloadCertificate() const;
    int hash(int algorithm, ByteView data, ByteString& digest) const;
    // Without a certificate: the root of the last validation.
    int rootCertificate(ByteView certificate, ByteString& root) const;
    int addTrustedRoot(ByteView root) const;
    int setValidationScope(int scope, int revocationMode) const;
    // Without policies, and with an unsigned OCSP request.
    int verify(ByteView certificate, int type) const;

    // Reads a field as its flat getter with a buffer of that size did: a text that the buffer
    // would not hold fails there, and a failure leaves `text` alone.
    int readText(const CertField& field, int bufferSize, std::string& text) const;
    int readValidity(std::string& notBefore, std::string& notAfter) const;

    int readCertificate(const std::string& path, ByteString& certificate) const;

private:
    CLTK_API_CTX* context_ = nullptr;
};

template <class Step>
int ToolkitContext::run(const char* operation, Step&& step) const {
    if (!context_) {
        return cltk::kErrNoContext;
    }
    cltk::clearApiError(*context_);
    try {
        step(*context_);
        return cltk::kOk;
    } catch (const cltk::ValidationVerdict& verdict) {
        cltk::setApiError(*context_, verdict.responderText() ? nullptr : operation, verdict);
        return verdict.code();
    } catch (const std::exception&) {
        return cltk::storeCurrentException(*context_, operation);
    }
}

}  // namespace keystead
