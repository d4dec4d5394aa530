/*
 * Asks a responder over HTTP for the status of one certificate and turns the reply into a plain
 * return or an ApiError. checkOcspStatus puts the certificate's id and a nonce into the request,
 * matches the reply against both, and judges the status last. The signer of the reply is handed
 * out before that judgement, so the caller has it even when the status is an error.
 * loadOcspRequester is a separate, earlier step that prepares the certificate and key for a signed
 * request.
 */
#include "keystead/cltk/validation/ocsp_client.h"

#include <algorithm>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/config_file.h"
#include "keystead/cltk/key_steps.h"
#include "keystead/cltk/net/directory_access.h"
#include "keystead/cltk/net/http_post.h"
#include "keystead/cltk/validation/list_times.h"
#include "keystead/kit/ocsp.h"
#include "platform/code_table.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

namespace ocsp = kit::ocsp;
using platform::printfFormat;

constexpr size_t kNonceSize = 8;
constexpr int kDefaultTimeOutSeconds = 600;
// With nextUpdate at second 1000 an answer is taken up to second 1300 of this machine's clock and
// refused from 1301 on.
constexpr int64_t kClockLeewaySeconds = 300;
constexpr PostErrors kErrors = {kErrOcspConnect, kErrOcspSend, kErrOcspReceive, "OCSP Server"};

// Runs inside the caller's kitStep, so a requester certificate or key that does not parse is
// reported as a request that could not be built.
ByteString buildOcspRequest(const ocsp::CertId& id, ByteView nonce,
                            const std::optional<OcspRequester>& requester) {
    std::optional<ocsp::Requester> signer;
    if (requester) {
        signer = {kit::Certificate(requester->certificate), kit::PrivateKey(requester->key)};
    }
    return ocsp::makeRequest(id, nonce, signer);
}

// HTTP ends a header line at a line break, so a control character in the path could cut the
// request line short. Taken as uint8_t, bytes from 0x80 up compare as large numbers and pass the
// test.
platform::Bytes post(const CLTK_API_CTX& ctx, const DirectoryUrl& url, ByteView request) {
    // The path may come from a certificate that nobody has verified.
    ensure(std::ranges::none_of(url.path, [](uint8_t byte) { return byte < ' ' || byte == 0x7F; }),
           kErrOcspRequestNotBuilt);
    int seconds = kDefaultTimeOutSeconds;
    getTimeOutOption(ctx, &seconds);
    const Post post = {url.host,
                       url.port,
                       seconds,
                       (url.path.starts_with('/') ? "" : "/") + url.path,
                       {"Content-Type: application/ocsp-request",
                        printfFormat("Content-Length: %zu", request.size())}};
    return postRequest(post, request, kErrors);
}

std::string refusalText(int status) {
    constexpr auto kTexts = platform::partialCodeTable<platform::CodeText<int>>({
        {1, "잘못된 요청 메시지 형식(malformedRequest)"},
        {2, "OCSP 서버 내부 에러(internalError)"},
        {3, "다음에 다시 요청 요망(tryLater)"},
        {5, "요청메시지에 서명 요망(sigRequired)"},
        {6, "인가된 사용자가 아님(unauthorized)"},
    });
    return platform::fromUtf8(kTexts.textOf(status, "알수없음(Unknown status)"));
}

// Good is the only status that returns. A hold has a code of its own, while the other reasons
// share the one for revoked.
void requireGood(const ocsp::SingleResponse& answer) {
    ensure(answer.status != ocsp::SingleResponse::Unknown, kErrOcspStatusUnknown);
    if (answer.status == ocsp::SingleResponse::Good) {
        return;
    }
    if (answer.revocation.reason == kit::kCertificateHold) {
        throw ApiError(kErrCertificateOnHold, "효력정지된 인증서입니다."_ko);
    }
    const std::string_view reason = kit::reasonName(answer.revocation.reason);
    throw ApiError(kErrCertificateRevoked, printfFormat("폐지된 인증서입니다. (폐지 사유 : %s%s"_ko,
                                                        reason, reason.empty() ? "" : ")"));
}

ByteString readRequesterFile(const std::string& path, int code, const std::string& pattern) {
    const auto content = platform::readSecretFile(platform::nativePath(path));
    if (!content) {
        throw ApiError(code, printfFormat(pattern, path));
    }
    return ByteString(ByteView(*content));
}

}  // namespace

void checkOcspStatus(const CLTK_API_CTX& ctx, std::string_view url, ByteView certificate,
                     const kit::Certificate* issuer, const std::optional<OcspRequester>& requester,
                     std::optional<kit::Certificate>& responder) {
    const DirectoryUrl location = parseDirURL(url);
    const ByteString nonce = kitStep(kErrRandomFailed, [] { return kit::randomBytes(kNonceSize); });
    ocsp::CertId id;
    const ByteString request = kitStep(kErrOcspRequestNotBuilt, [&] {
        id = ocsp::CertId::of(kit::Certificate(certificate));
        return buildOcspRequest(id, nonce, requester);
    });
    const platform::Bytes reply = post(ctx, location, request);

    const auto response = kitStep(kErrOcspStatusMissing, "잘못된 OCSP 응답 메시지 입니다."_ko,
                                  [&] { return ocsp::Response::decode(reply, issuer); });
    // Comes before the nonce check: a refusal has no response body in OCSP and so no nonce, and
    // would otherwise be reported as a mismatch.
    if (response.status != ocsp::Response::kSuccessful) {
        throw ApiError::filled(kErrOcspRefused, refusalText(response.status));
    }
    // A reply made for an earlier request carries another nonce and fails here, as does one that
    // leaves the nonce out.
    ensure(response.nonce == nonce, kErrResponseMismatch);
    // Set before the answer is looked up or judged, so that on an error from here on the caller
    // can still check who signed it. An earlier failure leaves the caller's value untouched.
    responder = response.responder;
    const auto answer = std::ranges::find(response.answers, id, &ocsp::SingleResponse::id);
    ensure(answer != response.answers.end(), kErrOcspStatusMissing);
    // RFC 6960, 3.2: past its nextUpdate the status is one that its responder no longer vouches
    // for. The nonce makes the answer itself fresh, so now is the time, whatever the validation's.
    // Responders may set nextUpdate to thisUpdate, so a clock a little ahead of theirs is allowed.
    ensure(!answer->nextUpdate || *answer->nextUpdate + kClockLeewaySeconds >= secondsNow(),
           kErrOcspStatusMissing);
    requireGood(*answer);
}

OcspRequester loadOcspRequester(const CLTK_API_CTX& ctx, ByteView certificate,
                                std::string_view password) {
    const std::string issuer =
        kitStep(kErrBadCertificate, [&] { return kit::Certificate(certificate).issuerText(); });
    const ConfigFile file = ConfigFile::of(ctx);
    const auto section = file.caSection(issuer);
    // Without a section for this issuer both paths are empty and go to readRequesterFile as they
    // are; there is no separate error for it.
    const std::string certificatePath = section ? file.requiredText(*section, "OCSP_REQ_CERT") : "";
    const std::string keyPath = section ? file.requiredText(*section, "OCSP_REQ_PRIKEY") : "";
    ByteString requester = readRequesterFile(certificatePath, kErrCertificateRead,
                                             "인증서를 읽는데 실패하였습니다. (%s)"_ko);
    const ByteString keyFile =
        readRequesterFile(keyPath, kErrKeyRead, "개인키를 읽는데 실패하였습니다. (%s)"_ko);
    // The password is needed only here: the encoding returned is that of the opened key, which
    // buildOcspRequest parses without one.
    return {std::move(requester), openKey(keyFile, password).key.encoding()};
}

}  // namespace keystead::cltk
