/*
 * Wraps the toolkit context in calls that return 0 or a storage code. The field getters read the
 * certificate loaded in the context, so LoadCert must come first, while ViewCert, Hash and the key
 * calls take their bytes as arguments. Results pass through check, directly or by way of guarded,
 * and a failure goes on to fail, which sets the last result and builds the error record. FreeCert
 * and GetWinStoreCertCount instead store the toolkit's result themselves and leave that record
 * alone.
 */
#include "keystead/storage/toolkit_session.h"

#include <system_error>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/media/store.h"
#include "keystead/cltk/prikey.h"
#include "keystead/cltk/util.h"
#include "keystead/storage/display_names.h"
#include "keystead/support/text_helpers.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using namespace storage;
namespace fields = cert_fields;

// Room allowed for a text, handed to readText or requireRoom according to the field; kMessageSize
// goes to the error record instead.
constexpr int kMessageSize = 2048;
constexpr int kNameSize = 512;
constexpr int kLongTextSize = 1024;
constexpr int kUsageSize = 128;
constexpr int kShortTextSize = 64;

}  // namespace

CToolkitSession::CToolkitSession() = default;

CToolkitSession::~CToolkitSession() = default;

// Replaces the record but leaves lastResult_ alone, so a text set by a caller does not change what
// GetLastResult gives.
void CToolkitSession::SetErrorInfo(int code, int detail, std::string_view text) {
    error_ = context_.errorRecord(code, text, detail, kMessageSize);
}

int CToolkitSession::fail(int code, int detail) {
    lastResult_ = detail;
    SetErrorInfo(code, detail, textOf(code));
    return code;
}

// Success resets only lastResult_; the record keeps the previous failure, so it explains a call
// only after a non-zero return. With Detail::Plain a toolkit result of 25 is stored as 1, in the
// record and in lastResult_ alike; Detail::ToolkitCode keeps the 25 in both.
int CToolkitSession::check(int toolkitResult, int code, Detail detail) {
    if (toolkitResult == cltk::kOk) {
        lastResult_ = cltk::kOk;
        return kSuccess;
    }
    return fail(code, detail == Detail::Plain ? 1 : toolkitResult);
}

// The context is initialised only while it is null, so a later call just sets another
// configuration file.
int CToolkitSession::SetConfFile(const std::string& path) {
    if (context_ == nullptr) {
        if (const int result = check(context_.init(path), kInitFailed)) {
            return result;
        }
    }
    return check(context_.setConfigFile(path), kConfigFileNotSet);
}

int CToolkitSession::LoadCert(ByteView certificate) {
    return check(context_.loadCertificate(certificate), kMalformedCert);
}

// Returns success even when the unloading fails; the toolkit's result shows only through
// GetLastResult.
int CToolkitSession::FreeCert() {
    lastResult_ = context_.unloadCertificate();
    return kSuccess;
}

int CToolkitSession::GetSubjectName(std::string& dn) {
    return check(context_.readText(fields::kSubjectName, kNameSize, dn), kNoSubject);
}

int CToolkitSession::GetIssuerName(std::string& dn) {
    return check(context_.readText(fields::kIssuerName, kNameSize, dn), kNoIssuer);
}

// Shares kNoSubject with GetSubjectName, so the code alone does not tell which of the two names
// failed.
int CToolkitSession::GetSubjectAltName(std::string& name) {
    return check(context_.readText(fields::kSubjectAltName, kNameSize, name), kNoSubject);
}

int CToolkitSession::GetCertPolicy(std::string& text) {
    return check(context_.readText(fields::kPolicies, kLongTextSize, text), kNoPolicy);
}

int CToolkitSession::GetPolicyID(std::string& oids) {
    return check(context_.readText(fields::kPolicyIds, kLongTextSize, oids), kNoPolicy);
}

int CToolkitSession::GetVersion(int& version) {
    return guarded(cltk::operation::kCertGetVersion, kNoVersion, Detail::Plain,
                   [&](const CLTK_API_CTX& ctx) { version = cltk::loadedVersion(ctx); });
}

int CToolkitSession::GetSerialNum(std::string& serial) {
    return check(context_.readText(fields::kSerialNumber, kShortTextSize, serial), kNoSerialNumber);
}

int CToolkitSession::GetSignatureAlgorithm(std::string& name) {
    return check(context_.readText(fields::kSignatureAlgorithm, kShortTextSize, name),
                 kNoSignatureAlgorithm);
}

int CToolkitSession::GetValidity(std::string& notBefore, std::string& notAfter) {
    return check(context_.readValidity(notBefore, notAfter), kNoValidity);
}

int CToolkitSession::GetPubKey(std::string& algorithm, std::string& key) {
    // The sizes of the flat getter's fields.
    constexpr size_t kAlgorithmLength = 49;
    return guarded(cltk::operation::kCertGetPubKey, kNoPublicKey, Detail::Plain,
                   [&](const CLTK_API_CTX& ctx) {
                       cltk::PublicKeyTexts read = cltk::loadedPublicKey(ctx);
                       // The key is checked before either output is assigned, so a rejected one
                       // leaves both unchanged. The algorithm's name is cut rather than rejected:
                       // of 60 characters the first 49 stay.
                       requireRoom(read.hex, kLongTextSize, "pszPubKey");
                       algorithm = read.algorithm.substr(0, kAlgorithmLength);
                       key = std::move(read.hex);
                   });
}

int CToolkitSession::GetCRLDP(std::string& text) {
    return check(context_.readText(fields::kCrlDistributionPoints, kLongTextSize, text),
                 kNoCrlDistributionPoint);
}

int CToolkitSession::GetKeyUsage(std::string& text) {
    return check(context_.readText(fields::kKeyUsage, kUsageSize, text), kNoKeyUsage);
}

int CToolkitSession::GetExtKeyUsage(std::string& text) {
    return check(context_.readText(fields::kExtendedKeyUsage, kUsageSize, text), kNoKeyUsage);
}

// Judges the loaded certificate by its issuer, so the right one must be loaded before the call.
// The common name and organisation must both be found, even for kAllCas. The mask is compared as a
// whole, not bit by bit: 0xFF takes every issuer that parses, 0x80 only the own authority, and a
// mix such as 0x90 selects nothing yet still returns success.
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
    // The flat call's buffer, which an ordinary certificate's text of several kilobytes fits.
    constexpr size_t kDisplaySize = 64 << 10;
    return guarded(cltk::operation::kUniViewCert, kMalformedCert, Detail::ToolkitCode,
                   [&](CLTK_API_CTX&) {
                       std::string display = cltk::certificateText(certificate);
                       // Checked on the local text before the move, so a display that is too long
                       // leaves the output as it was.
                       requireRoom(display, kDisplaySize, "pszDisplay");
                       text = std::move(display);
                   });
}

// Uses the algorithm passed in; the number kept by SetHashAlg is not consulted here.
int CToolkitSession::Hash(int algorithm, ByteView data, ByteString& digest) {
    return check(context_.hash(algorithm, data, digest), kHashFailed);
}

int CToolkitSession::GetVIDRandom(ByteView key, ByteString& random) {
    return guarded(cltk::operation::kVidGetRandomFromPriKey, kKeyNotRead, Detail::ToolkitCode,
                   [&](CLTK_API_CTX&) { random = cltk::identityRandomOf(key); });
}

int CToolkitSession::EncryptPriKey(int cipher, const ByteString& password, ByteView key,
                                   ByteString& encrypted) {
    return guarded(
        cltk::operation::kPrikeyEncrypt, kKeyNotEncrypted, Detail::ToolkitCode,
        [&](CLTK_API_CTX&) { encrypted = cltk::encryptPrivateKey(cipher, password.c_str(), key); });
}

int CToolkitSession::DecryptPriKey(const ByteString& password, ByteView encrypted,
                                   ByteString& key) {
    return guarded(
        cltk::operation::kPrikeyDecrypt, kKeyNotDecrypted, Detail::ToolkitCode,
        [&](CLTK_API_CTX&) { key = cltk::decryptPrivateKey(password.c_str(), encrypted); });
}

// Returns a count, not a code, and so does not go through guarded. A failed listing leaves the
// count at 0, the same as an empty store; GetLastResult tells the two apart.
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
    // A known number such as 2 gives "Error[2]No such file or directory". One unknown to the
    // system comes back as a text beginning "Unknown error", which the fixed sentence replaces.
    const std::string text = std::generic_category().message(code);
    return platform::printfFormat("Error[%d]%s", code,
                                  text.starts_with("Unknown error") ? "System Message is not found."
                                                                    : platform::fromUtf8(text));
}

}  // namespace keystead
