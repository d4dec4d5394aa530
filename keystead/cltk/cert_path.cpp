/*
 * Finds the chain of issuers above a certificate, or above the name of a CRL issuer, and stores it
 * on disk for later calls. acquireCertPath tries three sources in turn: the list set in the
 * context, the cache file named after the issuer, and a walk over the network. IssuerWalk does
 * that walk, carrying the issuer's name, the certificate below and the location from step to step
 * until a self-issued certificate ends it.
 */
#include "keystead/cltk/cert_path.h"

#include <algorithm>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/trace.h"
#include "keystead/cltk/validation.h"
#include "keystead/kit/certification_path.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/locations.h"
#include "keystead/kit/names.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

using kit::Certificate;
using platform::printfFormat;

// Counts calls of step, not certificates. Falling back on the configuration file uses up one step,
// and happens at most once in a walk, leaving five fetches to reach the root.
constexpr int kMostSteps = 6;
// For callers who name no type; cacheKey then reports a bad certificate with the standard text.
constexpr int kNoType = 0;

// Climbs from issuer to issuer, by the certificates' own locations or by the configuration file.
// Throws kit::Error too, for a certificate that cannot be read.
class IssuerWalk {
public:
    // IssuersOnly keeps just the values that issued the certificate below. It therefore needs a
    // walk begun with above: from alone sets no certificate to compare with, and keep would reject
    // everything.
    enum class Keep { Everything, IssuersOnly };

    IssuerWalk(const CLTK_API_CTX& ctx, Keep keep) : ctx_(ctx), keep_(keep) {
        // Demanded even when the certificate names its own location, because a failed fetch from
        // there falls back on this file.
        ensure(!ctx.pszConfFilePath.empty(), kErrNoConfigFile);
    }

    // Root first.
    std::vector<Certificate> above(ByteView certificate) {
        writeTrace(ctx_, " +- AIA를 이용하여 경로 획득"_ko);
        below_.emplace(certificate);
        accessUrl_ = kit::accessLocation(*below_, kit::oids::kCaIssuers);
        if (accessUrl_.empty()) {
            writeTrace(ctx_, "  +- 실패 ... (원인 : AIA 정보 없음)"_ko);
            writeTrace(ctx_, " +- 환경파일을 이용하여 경로 획득"_ko);
        }
        return from(below_->issuerText());
    }

    std::vector<Certificate> from(std::string issuer) {
        issuer_ = std::move(issuer);
        for (int count = 0; count < kMostSteps; ++count) {
            if (step()) {
                // kept_ grows upwards, so it is turned round: a CA and then its root come out as
                // root, CA. It is not cleared, so one object serves one walk.
                return {kept_.rbegin(), kept_.rend()};
            }
        }
        throw ApiError(kErrIssuerPathNotFound);
    }

private:
    // Whether the root has been reached.
    bool step() {
        writeTrace(ctx_, "  +- 발급자 \"%s\"의 인증서 획득하기"_ko, issuer_);
        const std::string location = accessUrl_.empty() ? configuredLocation() : accessUrl_;
        const DirectoryUrl url = urlOfIssuer(location);
        const Stopwatch stopwatch;
        const auto values = fetch(url);
        if (values.empty()) {
            return false;
        }
        const Certificate top = keep(values, location);
        // Equal names mark the top of the chain. That certificate must verify with its own key, or
        // the walk ends in an error.
        if (kit::sameDn(top.subjectText(), top.issuerText())) {
            if (!kit::succeeds([&] { top.verifySignature(top.publicKey()); })) {
                throw ApiError(kErrNoIssuerCertificate,
                               "Root 인증서의 서명 검증에 실패하였습니다."_ko);
            }
            writeTrace(ctx_, "    +- Root 인증서 획득 성공 ... (소요시간 : %-2.4fs)"_ko,
                       stopwatch.seconds());
            return true;
        }
        writeTrace(ctx_, "    +- CA 인증서 획득 성공 ... (소요시간 : %-2.4fs)"_ko,
                   stopwatch.seconds());
        // Sets up the next step: below_ feeds the issuer test in keep, issuer_ the section lookup
        // and the directory path.
        below_ = top;
        issuer_ = top.issuerText();
        // A directory holds the whole hierarchy, an HTTP location one certificate.
        if (!accessUrl_.empty() && url.protocol == DirectoryUrl::Http) {
            // Empty when `top` names no location; the remaining steps then go by the configuration
            // file, since accessUrl_ is not filled again.
            accessUrl_ = kit::accessLocation(top, kit::oids::kCaIssuers);
        }
        return false;
    }

    std::string configuredLocation() const {
        const ConfigFile file = ConfigFile::of(ctx_);
        const auto section = file.caSection(issuer_);
        if (!section) {
            throw ApiError::filled(kErrNoDirectoryForIssuer, issuer_);
        }
        return file.requiredText(*section, "DIR_URL");
    }

    DirectoryUrl urlOfIssuer(const std::string& location) const {
        DirectoryUrl url = parseDirURL(location);
        if (url.protocol == DirectoryUrl::Http) {
            writeTrace(ctx_, "   +- 획득할 인증서 위치 :http://%s:%d/%s"_ko, url.host, url.port,
                       url.path);
        } else {
            // The path of a directory location is replaced by the issuer's name, which lets one
            // URL serve each step of the climb.
            url.path = issuer_;
            writeTrace(ctx_, "   +- 획득할 인증서 위치 :ldap://%s:%d/%s?%s"_ko, url.host, url.port,
                       url.path, kCaCertificateAttribute);
        }
        return url;
    }

    // Nothing when the certificate's own location fails: the configuration file is left to try.
    std::vector<ByteString> fetch(const DirectoryUrl& url) {
        try {
            return getDataByUrl(ctx_, url, kCaCertificateAttribute);
        } catch (const ApiError&) {
            // An empty accessUrl_ means that the configured location itself failed and nothing is
            // left to try. Otherwise it is cleared, and the next step asks the configuration file
            // for the same issuer_.
            if (accessUrl_.empty()) {
                throw;
            }
            writeTrace(ctx_, "    +- AIA 정보를 이용하여 인증서 획득 실패하여 환경 파일 이용."_ko);
            accessUrl_.clear();
            return {};
        }
    }

    // The last one kept.
    Certificate keep(const std::vector<ByteString>& values, const std::string& location) {
        const size_t before = kept_.size();
        for (const ByteString& value : values) {
            Certificate certificate(value);
            if (keep_ == Keep::Everything || (below_ && kit::isIssuerOf(certificate, *below_))) {
                kept_.push_back(std::move(certificate));
            }
        }
        // kept_ also holds the finds of earlier steps, so only the old size shows that this one
        // added nothing: 2 before and 2 after throws. back() is thus always from this step.
        if (kept_.size() == before) {
            throw ApiError(
                kErrNoIssuerCertificate,
                printfFormat("%s/%s의 속성 cacertificate에 유효한 발급자 인증서가 없습니다."_ko,
                             location, issuer_));
        }
        return kept_.back();
    }

    const CLTK_API_CTX& ctx_;
    Keep keep_;
    std::optional<Certificate> below_;
    std::string issuer_;
    std::string accessUrl_;  // Empty: the configuration file names the location.
    std::vector<Certificate> kept_;
};

// A CRL issuer is given as the name itself, while a certificate is parsed for its issuer.
// Certificates of one issuer therefore share a cache file.
std::string cacheKey(int type, ByteView subject) {
    if (type == kCrlIssuerType) {
        return std::string(platform::asText(subject));
    }
    const std::string text = type == kNoType ? standardText(kErrBadCertificate)
                             : type == CLTK_CERT_OCSP_SERVER
                                 ? "잘못된 형식의 OCSP 인증서 입니다."_ko
                                 : "검증하고자 하는 인증서의 형식이 잘못되었습니다."_ko;
    return kitStep(kErrBadCertificate, text, [&] { return Certificate(subject).issuerText(); });
}

ByteString fetchIssuerPath(const CLTK_API_CTX& ctx, int type, ByteView subject) {
    try {
        return kitStep(kErrBadCertificate, [&] {
            IssuerWalk walk(ctx, IssuerWalk::Keep::Everything);
            return kit::makeCaList(type == kCrlIssuerType ? walk.from(cacheKey(type, subject))
                                                          : walk.above(subject));
        });
    } catch (const ApiError& error) {
        writeTrace(ctx, "  +- 실패 ..."_ko);
        const std::string whose = type == kCrlIssuerType          ? "CRL 발급자 "_ko
                                  : type == CLTK_CERT_OCSP_SERVER ? "OCSP "
                                                                  : "";
        // The code stays and only the text gains a prefix. kitStep lies inside the try, so
        // failures of the kit get it too.
        throw ApiError(error.code(), whose + "인증서 경로 구축 실패 - "_ko + error.what());
    }
}

}  // namespace

AcquiredPath acquireCertPath(const CLTK_API_CTX& ctx, int type, ByteView subject, CacheUse use) {
    writeTrace(ctx, "- 인증서 경로 획득"_ko);
    // A list set in the context wins outright: type, subject and use are not looked at.
    if (ctx.pCaPubs) {
        return {*ctx.pCaPubs, false};
    }
    const std::string cacheFile =
        printfFormat("/cache/CaPubs/%s.cpb", platform::fileNameForDn(cacheKey(type, subject)));
    // Any other use skips only the reading; the path found below is still handed to the cache.
    if (use == CacheUse::Read) {
        writeTrace(ctx, " +- Cache에서 획득하기 (획득 위치 : %s)"_ko, ctx.pszHomeDir + cacheFile);
        const auto cached = platform::readFile(platform::nativePath(ctx.pszHomeDir + cacheFile));
        writeTrace(ctx, cached ? "  +- 성공 ..."_ko : "  +- 실패 ..."_ko);
        if (cached) {
            return {ByteString(ByteView(*cached)), true};
        }
    }
    ByteString caList = fetchIssuerPath(ctx, type, subject);
    storeInHome(ctx, cacheFile, caList);
    return {std::move(caList), false};
}

ByteString acquireCertPath(const CLTK_API_CTX& ctx, ByteView certificate) {
    return acquireCertPath(ctx, kNoType, certificate, CacheUse::Read).caList;
}

Certificate fetchRoot(const CLTK_API_CTX& ctx, ByteView certificate) {
    return kitStep(kErrBadCertificate, [&] {
        // The walk returns root first, and only after keeping a certificate, so front() exists and
        // is the root. Neither the context's list nor the cache takes part.
        return IssuerWalk(ctx, IssuerWalk::Keep::IssuersOnly).above(certificate).front();
    });
}

void storeInHome(const CLTK_API_CTX& ctx, const std::string& relativePath, ByteView content) {
    // The two parts are simply joined, so relativePath brings its own leading slash.
    const platform::Path file = platform::nativePath(ctx.pszHomeDir + relativePath);
    if (!platform::createFolders(file.parent_path())) {
        // The result is dropped: a failed write costs a later walk, not the current call.
        std::ignore = platform::writeFile(file, content);
    }
}

}  // namespace keystead::cltk
