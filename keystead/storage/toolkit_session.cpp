#include "keystead/storage/toolkit_session.h"

#include <array>
#include <system_error>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/crypt.h"
#include "keystead/cltk/media/store.h"
#include "keystead/cltk/prikey.h"
#include "keystead/cltk/util.h"
#include "keystead/storage/display_names.h"
#include "keystead/support/text_helpers.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using namespace storage;
using cltk::Input;
using cltk::Into;

constexpr int kMessageSize = 2048;
constexpr int kNameSize = 512;
constexpr int kLongTextSize = 1024;
constexpr int kUsageSize = 128;
constexpr int kShortTextSize = 64;

// A blank in the buffer asks for blanks between the arcs, the form of the display-name tables.
int getPolicyWithBlanks(CLTK_API_CTX* ctx, int size, char* buffer) {
    buffer[0] = ' ';
    return CLTK_CERT_GetCertPolicy(ctx, size, buffer);
}

}  // namespace

CToolkitSession::CToolkitSession() = default;

CToolkitSession::~CToolkitSession() = default;

void CToolkitSession::SetErrorInfo(int code, int detail, std::string_view text) {
    error_ = context_.errorRecord(code, text, detail, kMessageSize);
}

int CToolkitSession::fail(int code, int detail) {
    lastResult_ = detail;
    SetErrorInfo(code, detail, textOf(code));
    return code;
}

int CToolkitSession::check(int toolkitResult, int code, Detail detail) {
    if (toolkitResult == cltk::kOk) {
        lastResult_ = cltk::kOk;
        return kSuccess;
    }
    return fail(code, detail == Detail::Plain ? 1 : toolkitResult);
}

int CToolkitSession::SetConfFile(const std::string& path) {
    if (context_ == nullptr) {
        if (const int result = check(context_.init(path), kInitFailed)) {
            return result;
        }
    }
    return check(CLTK_API_SetConfFile(context_, path.c_str()), kConfigFileNotSet);
}

int CToolkitSession::LoadCert(ByteView certificate) {
    return check(CLTK_CERT_Load(context_, Input(certificate)), kMalformedCert);
}

int CToolkitSession::FreeCert() {
    lastResult_ = CLTK_CERT_Unload(context_);
    return kSuccess;
}

int CToolkitSession::GetSubjectName(std::string& dn) {
    return check(context_.readText(CLTK_CERT_GetSubjectName, kNameSize, dn), kNoSubject);
}

int CToolkitSession::GetIssuerName(std::string& dn) {
    return check(context_.readText(CLTK_CERT_GetIssuerName, kNameSize, dn), kNoIssuer);
}

int CToolkitSession::GetSubjectAltName(std::string& name) {
    return check(context_.readText(CLTK_CERT_GetSubjectAltName, kNameSize, name), kNoSubject);
}

int CToolkitSession::GetCertPolicy(std::string& text) {
    return check(context_.readText(getPolicyWithBlanks, kLongTextSize, text), kNoPolicy);
}

int CToolkitSession::GetPolicyID(std::string& oids) {
    return check(context_.readText(CLTK_CERT_GetCertPolicy_PolicyID, kLongTextSize, oids),
                 kNoPolicy);
}

int CToolkitSession::GetVersion(int& version) {
    return check(CLTK_CERT_GetVersion(context_, &version), kNoVersion);
}

int CToolkitSession::GetSerialNum(std::string& serial) {
    return check(context_.readText(CLTK_CERT_GetSerialNum, kShortTextSize, serial),
                 kNoSerialNumber);
}

int CToolkitSession::GetSignatureAlgorithm(std::string& name) {
    return check(context_.readText(CLTK_CERT_GetSignatureAlgorithm, kShortTextSize, name),
                 kNoSignatureAlgorithm);
}

int CToolkitSession::GetValidity(std::string& notBefore, std::string& notAfter) {
    return check(context_.readValidity(notBefore, notAfter), kNoValidity);
}

int CToolkitSession::GetPubKey(std::string& algorithm, std::string& key) {
    constexpr size_t kAlgorithmSize = 50;
    std::array<char, kAlgorithmSize> name{};
    std::array<char, kLongTextSize> digits{};
    const int result = check(
        CLTK_CERT_GetPubKey(context_, name.data(), kLongTextSize, digits.data()), kNoPublicKey);
    if (result == kSuccess) {
        algorithm = name.data();
        key = digits.data();
    }
    return result;
}

int CToolkitSession::GetCRLDP(std::string& text) {
    return check(context_.readText(CLTK_CERT_GetCRLDP, kLongTextSize, text),
                 kNoCrlDistributionPoint);
}

int CToolkitSession::GetKeyUsage(std::string& text) {
    return check(context_.readText(CLTK_CERT_GetKeyUsage, kUsageSize, text), kNoKeyUsage);
}

int CToolkitSession::GetExtKeyUsage(std::string& text) {
    return check(context_.readText(CLTK_CERT_GetExtKeyUsage, kUsageSize, text), kNoKeyUsage);
}

int CToolkitSession::matchIssuer(int caMask, bool& selected) {
    std::string issuer;
    if (const int result = GetIssuerName(issuer)) {
        return result;
    }
    std::string commonName;
    std::string organisation;
    if (GetCNFromDN(issuer, commonName) != 0 || GetOFromDN(issuer, organisation) != 0) {
        return fail(kNoCommonName, 1);
    }
    selected = caMask == kAllCas ||
               (caMask == kOwnCa && platform::equalsIgnoringCase(organisation, kOwnCaName));
    return kSuccess;
}

int CToolkitSession::ViewCert(ByteView certificate, std::string& text) {
    // An ordinary certificate's text is several kilobytes long.
    constexpr int kDisplaySize = 64 << 10;
    std::vector<char> buffer(kDisplaySize);
    const int result =
        check(CLTK_UNI_ViewCert(context_, Input(certificate), kDisplaySize, buffer.data()),
              kMalformedCert, Detail::ToolkitCode);
    if (result == kSuccess) {
        text = buffer.data();
    }
    return result;
}

int CToolkitSession::Hash(int algorithm, ByteView data, ByteString& digest) {
    return check(CLTK_CRYPT_Hash(context_, algorithm, Input(data), Into(digest)), kHashFailed);
}

int CToolkitSession::GetVIDRandom(ByteView key, ByteString& random) {
    return check(CLTK_VID_GetRandomFromPriKey(context_, Input(key), Into(random)), kKeyNotRead,
                 Detail::ToolkitCode);
}

int CToolkitSession::EncryptPriKey(int cipher, const ByteString& password, ByteView key,
                                   ByteString& encrypted) {
    return check(
        CLTK_PRIKEY_Encrypt(context_, cipher, password.c_str(), Input(key), Into(encrypted)),
        kKeyNotEncrypted, Detail::ToolkitCode);
}

int CToolkitSession::DecryptPriKey(const ByteString& password, ByteView encrypted,
                                   ByteString& key) {
    return check(CLTK_PRIKEY_Decrypt(context_, password.c_str(), Input(encrypted), Into(key)),
                 kKeyNotDecrypted, Detail::ToolkitCode);
}

int CToolkitSession::GetWinStoreCertCount(const std::string& issuerCn) {
    int count = 0;
    lastResult_ = context_.run(cltk::operation::kMediaWinsGetCertCnt, [&](CLTK_API_CTX& context) {
        count = cltk::listStoreCerts(context, issuerCn.c_str());
    });
    return count;
}

std::string FormatSystemError(int code) {
    if (code == 0) {
        return {};
    }
    const std::string text = std::generic_category().message(code);
    return platform::printfFormat("Error[%d]%s", code,
                                  text.starts_with("Unknown error") ? "System Message is not found."
                                                                    : platform::fromUtf8(text));
}

}  // namespace keystead
