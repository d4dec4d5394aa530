/*
 * Decides whether a root certificate may be trusted because an already trusted root names it in a
 * signed certificate trust list. Both entry points find the trusted root's directory location in
 * the configuration file, fetch its lists and judge them with checkTrustList. isVouchedFor walks
 * several trusted roots, traces each check and goes on past silent later lists; isListedBy asks
 * one root and lets the first sound list after the first settle the matter. No state is kept
 * between calls.
 */
#include "keystead/cltk/validation/trust_lists.h"

#include <algorithm>

#include "keystead/cltk/config_file.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/trace.h"
#include "keystead/cltk/validation/list_times.h"
#include "keystead/kit/trust_list.h"

namespace keystead::cltk {
namespace {

using kit::Certificate;
using kit::Digest;

constexpr kit::Oid kSubjectUsage = "1.2.410.200004.8.1.1.1";

// All lists at the location, from one fetch.
std::vector<ByteString> fetchTrustLists(const CLTK_API_CTX& ctx, const std::string& rootDn) {
    writeTrace(ctx, {"  +- CTL 획득"_ko, "   +- 환경파일을 이용하여 CTL 획득"_ko});
    const ConfigFile file = ConfigFile::of(ctx);
    const auto section = file.caSection(rootDn);
    if (!section) {
        throw ApiError::filled(kErrNoDirectoryForIssuer, rootDn);
    }
    std::string location = file.requiredText(*section, "DIR_URL");
    location += "/" + file.requiredText(*section, "CTL_DN");
    writeTrace(ctx, "    +- 획득할 CTL 위치 :%s?%s"_ko, location, kTrustListAttribute);
    const DirectoryUrl url = parseDirURL(location);
    const Stopwatch stopwatch;
    auto lists = getDataByUrl(ctx, url, kTrustListAttribute);
    writeTrace(ctx, "   +- 성공 ... (소요시간 : %-2.4fs)\n"_ko, stopwatch.seconds());
    return lists;
}

// Finds the digest kind whose OID the list declares for its subjects. With none of these four the
// root cannot be compared at all, so the list counts as unsound, not as silent.
Digest subjectDigest(const kit::TrustList& list) {
    for (const Digest kind : {Digest::Sha1, Digest::Md5, Digest::Has160, Digest::Sha256}) {
        if (list.subjectAlgorithm == kit::digestOid(kind)) {
            return kind;
        }
    }
    throw ApiError(kErrUnsupportedDigest);
}

// Whether the list, which must be the trusted root's and current, names the root.
bool checkTrustList(const CLTK_API_CTX& ctx, ByteView encoding, ByteView root,
                    const Certificate& trustedRoot) {
    const auto list = kitStep(kErrBadTrustList, "잘못된 신뢰 인증서 목록입니다."_ko,
                              [&] { return kit::TrustList::decode(encoding, trustedRoot); });
    ensure(std::ranges::count(list.usages, kSubjectUsage) > 0, kErrBadTrustList);
    requireCurrent(ctx, list.thisUpdate, list.nextUpdate, kErrTrustListNotYetValid,
                   kErrTrustListExpired);
    // Tested apart from the signer check below: an empty optional would compare unequal there too,
    // but give kErrTrustListNotFromRoot, the one code that listsVouch passes over in later lists.
    ensure(list.firstCertificate.has_value(), kErrNoTrustListSigner);
    const Digest kind = subjectDigest(list);
    ensure(list.firstCertificate == trustedRoot && list.signedByRoot, kErrTrustListNotFromRoot);
    // The list holds digests, so the root's whole encoding is hashed with the list's own
    // algorithm. False means a sound list that is silent about the root; an unsound one has thrown
    // by now.
    return std::ranges::count(list.subjects, kit::digest(kind, root)) > 0;
}

bool tracedCheck(const CLTK_API_CTX& ctx, ByteView list, const Certificate& root,
                 const Certificate& trustedRoot) {
    writeTrace(ctx, "  +- CTL 검증"_ko);
    const bool listed = checkTrustList(ctx, list, root.encoding(), trustedRoot);
    writeTrace(ctx, listed
                        ? "   +- 성공 ..."_ko
                        : "   +- 실패 ... (원인 : 해당 최상위 인증기관 인증서를 신뢰하지 않음)"_ko);
    return listed;
}

// Further lists are looked at only when the first one is unsound.
bool listsVouch(const CLTK_API_CTX& ctx, std::span<const ByteString> lists, const Certificate& root,
                const Certificate& trustedRoot) {
    try {
        return tracedCheck(ctx, lists.front(), root, trustedRoot);
    } catch (const ApiError& error) {
        writeTrace(ctx, "   +- 실패 ... (원인 : %s)"_ko, error.what());
        if (lists.size() == 1) {
            throw;
        }
    }
    // Looks for the first later list that names the root. With an expired first list, a silent
    // second and a third that names the root, this gives true; isListedBy would stop at the second
    // with false.
    return std::ranges::any_of(lists.subspan(1), [&](const ByteString& list) {
        try {
            return tracedCheck(ctx, list, root, trustedRoot);
        } catch (const ApiError& error) {
            if (error.code() != kErrTrustListNotFromRoot) {
                writeTrace(ctx, "   +- 실패 ..."_ko);
                // Any other error in a later list also ends the search through the remaining
                // trusted roots, since isVouchedFor calls listsVouch outside its try block.
                throw;
            }
            writeTrace(ctx,
                       "   +- 실패 ... (원인 : 신뢰하는 최상위 인증기관에서 발급한 CTL이 아님)"_ko);
            return false;
        }
    });
}

}  // namespace

bool isVouchedFor(const CLTK_API_CTX& ctx, const Certificate& root,
                  std::span<const ByteString> trustedRoots) {
    writeTrace(ctx, " +- CTL을 이용한 신뢰여부 확인"_ko);
    return std::ranges::any_of(trustedRoots, [&](const ByteString& encoding) {
        const Certificate trustedRoot = kitStep(
            kErrBadCertificateInSet,
            "지정된 신뢰하는 최상위 인증기관 인증서 중에 잘못된 형식의 인증서가 있습니다."_ko,
            [&] { return Certificate(encoding); });
        std::vector<ByteString> lists;
        try {
            lists = fetchTrustLists(ctx, trustedRoot.subjectText());
        } catch (const ApiError& error) {
            writeTrace(ctx, "    +- 실패 ... (원인 : %s)"_ko, error.what());
            return false;
        }
        return listsVouch(ctx, lists, root, trustedRoot);
    });
}

bool isListedBy(const CLTK_API_CTX& ctx, ByteView root, const Certificate& trustedRoot) {
    const auto lists = fetchTrustLists(ctx, trustedRoot.subjectText());
    // Needs no bound, because the last list either returns or rethrows. An error in an earlier
    // list leads on to the next whatever its code. If the first list is silent and the others all
    // fail, the last error is thrown instead of false being returned.
    for (size_t index = 0;; ++index) {
        try {
            // When the first list is silent about the root, the next one decides.
            const bool listed = checkTrustList(ctx, lists[index], root, trustedRoot);
            if (listed || index > 0 || lists.size() == 1) {
                return listed;
            }
        } catch (const ApiError&) {
            if (index + 1 == lists.size()) {
                throw;
            }
        }
    }
}

}  // namespace keystead::cltk
