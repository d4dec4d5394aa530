/*
 * Fetches certificates, revocation lists and trust lists from the places where CAs publish them.
 * getDirectoryData parses a location and goes either to HTTP, which yields the object as it is, or
 * to LDAP, where the type selects an attribute and, for user certificates, the key usage selects
 * one of its values. CLTK_DSAP_GetCRLByCert takes its locations from the certificate's own
 * distribution points instead. The context goes along with each fetch and also collects the errors
 * of certificates passed over.
 */
#include "keystead/cltk/directory.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/operation_names.h"
#include "keystead/cltk/trace.h"
#include "keystead/kit/locations.h"
#include "platform/code_table.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

// Signing and key management certificates share one attribute, so the attribute alone cannot tell
// them apart; getLdapObject goes on to look at their key usage. A number without a row, such as 4,
// is refused.
const char* attributeOf(int type) {
    constexpr auto kAttributes = platform::partialCodeTable<platform::CodeText<int>>({
        {CLTK_DSAP_CA_CERT, kCaCertificateAttribute},
        {CLTK_DSAP_SIGN_CERT, kUserCertificateAttribute},
        {CLTK_DSAP_KM_CERT, kUserCertificateAttribute},
        {CLTK_DSAP_ARL, kArlAttribute},
        {CLTK_DSAP_CRL, kCrlAttribute},
        {CLTK_DSAP_DELTA_CRL, kDeltaCrlAttribute},
        {CLTK_DSAP_CTL, kTrustListAttribute},
    });
    if (const auto* row = kAttributes.find(type)) {
        return row->utf8;
    }
    throw ApiError(kErrUnsupportedKind);
}

// The last value when none fits. A misfit's error stays in the context although the call succeeds.
ByteString firstFor(CLTK_API_CTX& ctx, const char* operation, KeyUse use,
                    const std::vector<ByteString>& certificates) {
    for (const ByteString& certificate : certificates) {
        try {
            checkKeyUsage(use, certificate);
            return certificate;
        } catch (const ApiError& error) {
            setApiError(ctx, operation, error);
        }
    }
    // The list must not be empty, as back() has no meaning then.
    return certificates.back();
}

ByteString getLdapObject(CLTK_API_CTX& ctx, const char* operation, const DirectoryUrl& url,
                         int type) {
    const char* attribute = attributeOf(type);
    writeTrace(ctx, "debug - CLTK_DSAP_GetDataByURL 2");
    const auto values = getDataByLdap(ctx, url, attribute);
    if (type != CLTK_DSAP_SIGN_CERT && type != CLTK_DSAP_KM_CERT) {
        return values.front();
    }
    return firstFor(ctx, operation,
                    type == CLTK_DSAP_SIGN_CERT ? KeyUse::Signing : KeyUse::Encryption, values);
}

}  // namespace

ByteString cltk::getDirectoryData(CLTK_API_CTX& ctx, int type, std::string_view location) {
    if (location.empty()) {
        throw ApiError(kErrBadArgument, "획득할 데이터의 게시 위치를 지정해 주세요."_ko);
    }
    writeTrace(ctx, "debug - CLTK_DSAP_GetDataByURL 1");
    const DirectoryUrl url = parseDirURL(location);
    // The type is checked only on the LDAP path, by attributeOf; with an HTTP location an unknown
    // type is not refused.
    return url.protocol == DirectoryUrl::Http
               ? getDataByHttp(ctx, url)
               : getLdapObject(ctx, operation::kDsapGetDataByURL, url, type);
}

int CLTK_DSAP_GetDataByURL(CLTK_API_CTX* ctx, int nType, const char* pszURL, CLTK_BINSTR* pData) {
    // The shared constant rather than __func__, so that errors recorded by firstFor for C++
    // callers bear the same name.
    return apiCall(ctx, operation::kDsapGetDataByURL, [&] {
        const auto text = requireText(pszURL, "획득할 데이터의 게시 위치를 지정해 주세요."_ko);
        requireOutput(pData, "pData");
        setOutput(pData, getDirectoryData(*ctx, nType, text).view(), "data");
    });
}

int CLTK_DSAP_GetCRLByCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, CLTK_BINSTR* pCRL) {
    return apiCall(ctx, __func__, [&] {
        const ByteView encoding = requireCertificate(pCert);
        requireOutput(pCRL, "pCRL");
        kitStep(kErrBadCertificate, [&] {
            const kit::Certificate certificate(encoding);
            const bool isCa = certificate.basicConstraints().value_or(kit::BasicConstraints()).ca;
            const auto extension = certificate.extension(kit::oids::kCrlDistributionPoints);
            if (!extension) {
                throw ApiError(kErrNoCrlDistributionPoint);
            }
            // A step of its own, so that a malformed extension is told apart from a malformed
            // certificate.
            const auto points = kitStep(kErrBadCrlDistributionPoint, [&] {
                return kit::DistributionPoints::decode(*extension, certificate);
            });
            const char* attribute = isCa ? kArlAttribute : kCrlAttribute;
            setOutput(pCRL, getCRLFromDP(*ctx, attribute, points.locations).encoding, "pCRL");
        });
    });
}
