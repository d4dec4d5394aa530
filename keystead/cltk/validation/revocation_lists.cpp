/*
 * Decides from a fetched CRL or ARL whether a certificate is listed. checkRevocationList fetches
 * the list, stores a copy and passes it to lookupCrlEntry, which picks the signing issuer, checks
 * the list's dates and searches it; listed() then words the error for an entry found. A
 * certificate that is not listed makes the call return silently.
 */
#include "keystead/cltk/validation/revocation_lists.h"

#include <algorithm>

#include "keystead/cltk/cert_path.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/trace.h"
#include "keystead/cltk/validation/list_times.h"
#include "keystead/kit/revocation_list.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

using platform::printfFormat;

std::optional<kit::Revocation> lookupCrlEntry(const CLTK_API_CTX& ctx, ByteView encoding,
                                              std::span<const kit::Certificate> listIssuers,
                                              const kit::Certificate& certificate) {
    return kitStep(kErrBadCrl, [&] {
        // Certificates of one name but another key, as after a key change: the list's signature
        // tells which, whatever their order.
        const auto signer = std::ranges::find_if(listIssuers, [&](const kit::Certificate& issuer) {
            return kit::RevocationList::isSignedBy(encoding, issuer);
        });
        // With issuers A1 and A2 and a list signed by A2's key, A2 is taken. The fallback needs at
        // least one issuer, as front() of an empty span is undefined.
        const kit::RevocationList list(encoding,
                                       signer != listIssuers.end() ? *signer : listIssuers.front());
        // Checked before the search, so that an outdated list gives an error and not the answer
        // that nothing is listed. The time is the validation's: set to a past moment, it can make
        // a list fetched now count as not yet valid.
        requireCurrent(ctx, list.thisUpdate(), list.nextUpdate(), kErrCrlNotYetValid,
                       kErrCrlExpired);
        return list.find(certificate);
    });
}

ApiError listed(ListKind kind, const kit::Certificate& certificate,
                const kit::Revocation& revocation) {
    const bool held = revocation.reason == kit::kCertificateHold;
    const int code = held ? kErrCertificateOnHold : kErrCertificateRevoked;
    std::string pattern = standardText(code);
    if (kind == ListKind::Arl) {
        pattern =
            held
                ? "효력정지된 인증기관 인증서가 있습니다. (일련번호 : %s, 효력정지 일시 : %s)"_ko
                : "폐지된 인증기관 인증서가 있습니다. (일련번호 : %s, 폐지 일시 : %s, 폐지 사유 : %s)"_ko;
    }
    // Pages know this spelling.
    const std::string_view reason = revocation.reason == kit::kPrivilegeWithdrawn
                                        ? "privilegeWithdreawn"
                                        : kit::reasonName(revocation.reason);
    return {code, printfFormat(pattern, platform::toHex(certificate.serialNumber()),
                               timeText(revocation.time), reason)};
}

}  // namespace

void checkRevocationList(const CLTK_API_CTX& ctx, ListKind kind,
                         const std::vector<std::string>& points,
                         std::span<const kit::Certificate> listIssuers,
                         const kit::Certificate& certificate) {
    const std::string indent = kind == ListKind::Crl ? "   " : "  ";
    writeTrace(ctx, {indent + "+- CRL/ARL 획득하기"_ko, "   +- 디렉토리에서 획득하기"_ko});
    FetchedList list;
    try {
        list = getCRLFromDP(ctx, kind == ListKind::Crl ? kCrlAttribute : kArlAttribute, points);
    } catch (const ApiError&) {
        writeTrace(ctx, indent + "  +- 실패 ..."_ko);
        throw;
    }
    writeTrace(ctx, indent + "+- CRL/ARL 검증"_ko);
    // Stored before the check below, so a copy in the home folder does not tell whether the list
    // passed.
    storeInHome(ctx, printfFormat("/CRL/%s.crl", platform::fileNameForDn(list.cacheKey)),
                list.encoding);
    std::optional<kit::Revocation> revocation;
    try {
        revocation = lookupCrlEntry(ctx, list.encoding, listIssuers, certificate);
    } catch (const ApiError&) {
        writeTrace(ctx, indent + " +- 실패 ..."_ko);
        throw;
    }
    writeTrace(ctx, indent + " +- 성공 ..."_ko);
    // The success traced above is that of the list itself. The throw stands outside the try, so
    // that a revocation is not traced as a failed list.
    if (revocation) {
        throw listed(kind, certificate, *revocation);
    }
}

}  // namespace keystead::cltk
