/*
 * Obtains time-stamp tokens from a server, checks a token against its original data and reads out
 * a token's fields. A request is made from the data's hash, the policy and a fresh nonce, signed
 * if asked, and posted; the token that comes back is handed over only when its hash, nonce and
 * policy answer to that request. The helpers report failure by throwing ApiError, and the exported
 * functions run them inside apiCall(), which gives the result code.
 */
#include "keystead/cltk/tsp.h"

#include <algorithm>
#include <utility>

#include "keystead/cltk/algorithms.h"
#include "keystead/cltk/checks.h"
#include "keystead/cltk/net/http_post.h"
#include "keystead/cltk/validation/list_times.h"
#include "keystead/kit/text.h"
#include "keystead/kit/time_stamp.h"

using namespace keystead;
using namespace keystead::cltk;
using kit::tsp::Token;
using platform::printfFormat;

namespace {

constexpr size_t kNonceSize = 16;
// The configuration's time-out is not for time stamps.
constexpr int kTimeOutSeconds = 600;
// The codes stand in the order connect, send, receive; exchanging them would report the wrong
// stage.
constexpr PostErrors kErrors = {kErrTsaConnect, kErrTsaSend, kErrTsaReceive, "TSA Server"};
// Both forms of the call report under this name, so an error does not show which of them was used.
constexpr const char* kGetTokenInfo = "CLTK_TSP_GetTokenInfo";

struct NamedDigest {
    kit::Digest kind;
    const char* name;
};

// Finds the row whose digest has the token's algorithm identifier. Null means another algorithm,
// and the callers treat it differently: CLTK_TSP_VerifyToken() fails, while digestName() gives an
// empty name. The returned pointer stays valid because the table is static.
const NamedDigest* imprintDigest(const Token& token) {
    static constexpr NamedDigest kDigests[] = {
        {kit::Digest::Sha1, "SHA1"}, {kit::Digest::Md5, "MD5"}, {kit::Digest::Has160, "HAS160"}};
    const auto* row = std::ranges::find(kDigests, token.hashAlgorithm, [](const NamedDigest& row) {
        return kit::digestOid(row.kind);
    });
    return row == std::end(kDigests) ? nullptr : row;
}

// Its first byte is one that an INTEGER's shortest encoding keeps.
ByteString newNonce() {
    // The reply's nonce is compared byte for byte with this one. A nonce beginning 00 12 could
    // come back as 15 bytes instead of 16 and fail that comparison, so such a draw is thrown away
    // and repeated.
    for (;;) {
        ByteString nonce = kitStep(kErrRandomFailed, [] { return kit::randomBytes(kNonceSize); });
        if (nonce[0] != 0x00 && nonce[0] != 0xFF) {
            return nonce;
        }
    }
}

// Makes "1 2 410" into "1.2.410" for the request. Each character that is no digit becomes one dot,
// so the arcs must be parted by exactly one character. An empty policy stays empty.
std::string dotted(std::string policy) {
    const auto isNoDigit = [](char letter) { return letter < '0' || letter > '9'; };
    std::ranges::replace_if(policy, isNoDigit, '.');
    return policy;
}

// Needs both the certificate and the key, and the certificate must pass the check for signing use
// before the key is decoded.
ByteString signedRequest(ByteView request, const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey) {
    const ByteView certificate =
        requireInput(pCert, "시점 확인 요청자의 서명용 인증서를 지정해 주세요."_ko);
    const ByteView key =
        requireInput(pPriKey, "시점 확인 요청자의 서명용 개인키를 지정해 주세요."_ko);
    const kit::Certificate signer = checkKeyUsage(KeyUse::Signing, certificate);
    try {
        return kit::tsp::signRequest(request, signer, kit::PrivateKey(key), secondsNow());
    } catch (const kit::Error& error) {
        // ensure() throws when its condition is false, so an unusable key leaves here as
        // kErrBadPrivateKey. Every other reason goes on to the next line and is put down to the
        // certificate.
        ensure(error.reason() != kit::Reason::BadPrivateKey, kErrBadPrivateKey);
        throw ApiError::fromKit(kErrBadCertificate, error);
    }
}

Token requestTimeStamp(const std::string& host, int port, ByteView body) {
    // The length header is taken from the body as it will be sent, so any signing has to be done
    // before this call.
    const Post post = {host,
                       port,
                       kTimeOutSeconds,
                       "/TSAReq",
                       {"Content-Type: application/timestamp-query", "User-Agent: TSAClient/1.0",
                        "Host: " + host, printfFormat("Content-Length: %zu", body.size()),
                        "Connection: Close", "Pragma: no-cache"}};
    const auto reply = postRequest(post, body, kErrors);
    const auto response =
        kitStep(kErrBadTimeStampResponse, [&] { return kit::tsp::Response::decode(reply); });
    // The token is tested as well as the status, because the return below dereferences it.
    if (!response.status.accepted() || !response.token) {
        throw ApiError::filled(kErrTimeStampRefused, response.status.code,
                               kit::joined(response.status.texts, "\r\n"));
    }
    return *response.token;
}

ByteView requireToken(const CLTK_BINSTR* token) {
    return requireInput(token, "시점 확인 토큰을 지정해 주세요."_ko);
}

// Goes through the pointers in the order given, so the first missing one is the one reported.
// Callers run it before decoding, while no output has been written.
void requireOutputs(std::initializer_list<std::pair<const void*, const char*>> outputs) {
    for (const auto& [pointer, name] : outputs) {
        requireOutput(pointer, name);
    }
}

// Serves the two functions that read out fields, which give a token without its signer's
// certificate a code of its own.
Token tokenToShow(ByteView encoding) {
    try {
        return Token::decode(encoding);
    } catch (const kit::Error& error) {
        ensure(error.reason() != kit::Reason::NoSignerCertificate, kErrNoTsaCertificate);
        throw ApiError::fromKit(kErrBadTimeStampToken, error);
    }
}

std::string digestName(const Token& token) {
    const NamedDigest* digest = imprintDigest(token);
    return digest ? digest->name : "";
}

// Adds the fraction of a second to the time without its trailing zeros, and without the dot when
// there is no fraction.
std::string genTimeText(const Token& token) {
    std::string fraction = printfFormat(".%06d", token.microseconds);
    // For ".250000" the last character that is neither dot nor zero is the 5 at index 2, so 3
    // characters stay: ".25". For ".000000" there is none, and npos + 1 wraps to 0, which empties
    // the text.
    fraction.resize(fraction.find_last_not_of(".0") + 1);
    return timeText(token.seconds) + fraction;
}

// Writes all of the texts or none.
void outputTexts(int size, std::initializer_list<std::pair<char*, std::string>> texts) {
    // A text must be shorter than the buffer to leave room for its terminator: 13 characters need
    // a size of 14. The comparison goes by value across signed and unsigned, so a negative size is
    // refused and not taken for a huge one.
    for (const auto& [buffer, text] : texts) {
        if (std::cmp_less_equal(size, text.size())) {
            throw ApiError(kErrBadArgument, "할당한 메모리의 크기가 부족합니다."_ko);
        }
    }
    // Reached only when every text fits, which also means that the size is at least 1 and the cast
    // keeps its value.
    for (const auto& [buffer, text] : texts) {
        fillField(text, buffer, static_cast<size_t>(size));
    }
}

}  // namespace

int CLTK_TSP_TimeStampData(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nHashAlg,
                           const char* pszPolicy, const CLTK_BINSTR* pData, int nSigned,
                           const CLTK_BINSTR* pCert, const CLTK_BINSTR* pPriKey,
                           CLTK_BINSTR* pTimeStampToken) {
    return apiCall(ctx, __func__, [&] {
        requireText(pszIP, "시점 확인서버의 IP를 지정해 주세요."_ko);
        if (nPort == 0) {
            throw ApiError(kErrBadArgument, "시점 확인서버의 Port를 지정해 주세요."_ko);
        }
        const ByteView data = requireInput(pData, "시점 확인을 요청할 메시지를 지정해 주세요."_ko);
        requireOutput(pTimeStampToken, "pTimeStampToken");
        const std::string policy = pszPolicy ? pszPolicy : "";
        const kit::Digest kind = digestByNumber(nHashAlg);
        // Only the hash of the data enters the request, not the data. The request object is kept,
        // because its hash and nonce are what the reply is compared with.
        const kit::tsp::Request request{
            kind, kitStep(kErrDigestFailed, [&] { return kit::digest(kind, data); }),
            dotted(policy), newNonce()};
        const auto bare = kitStep(kErrTimeStampRequestNotBuilt, [&] { return request.encode(); });

        // Any `nSigned` other than 1 sends the bare request, and the certificate and key are then
        // not looked at.
        const Token token = requestTimeStamp(
            pszIP, nPort, nSigned == 1 ? signedRequest(bare, pCert, pPriKey) : bare);
        // The hash ties the token to this data and the nonce ties it to this request, so an
        // earlier token for the same data does not pass. The output is set only after all three
        // checks.
        ensure(token.hash == request.hash, kErrTimeStampMismatch);
        ensure(token.nonce == request.nonce, kErrResponseMismatch);
        // Compares with the policy as the caller wrote it, blanks between the arcs, and not with
        // the dotted form that was sent. Without a policy, whichever one the server chose is
        // accepted.
        ensure(policy.empty() || policy == kit::oidText(token.policy), kErrTimeStampPolicyMismatch);
        setOutput(pTimeStampToken, token.encoding, "TimeStampToken");
    });
}

int CLTK_TSP_VerifyToken(CLTK_API_CTX* ctx, const CLTK_BINSTR* pData, const CLTK_BINSTR* pToken) {
    return apiCall(ctx, __func__, [&] {
        const ByteView data =
            requireInput(pData, "시점 확인 토큰에 대한 원본 메시지를 지정해 주세요."_ko);
        const Token token =
            kitStep(kErrBadTimeStampToken, [&] { return Token::decode(requireToken(pToken)); });
        // The token decides how the data is hashed, so the caller need not know which algorithm
        // was requested.
        const NamedDigest* digest = imprintDigest(token);
        if (!digest) {
            throw ApiError(kErrUnsupportedDigest);
        }
        const auto hash =
            kitStep(kErrDigestFailed, [&] { return kit::digest(digest->kind, data); });
        ensure(hash == token.hash, kErrTimeStampMismatch);
    });
}

int CLTK_TSP_GetTokenInfo(CLTK_API_CTX* ctx, const CLTK_BINSTR* pToken, int nSize, char* pszPolicy,
                          char* pszHashAlg, CLTK_BINSTR* pHashValue, CLTK_BINSTR* pSerialNum,
                          int* pGenTime, int* pMicroseconds, CLTK_BINSTR* pNonce,
                          CLTK_BINSTR* pTSACert) {
    return apiCall(ctx, kGetTokenInfo, [&] {
        const ByteView encoding = requireToken(pToken);
        requireOutputs({{pTSACert, "pTSACert"},
                        {pszPolicy, "pszPolicy"},
                        {pszHashAlg, "pszHashAlg"},
                        {pHashValue, "pHashValue"},
                        {pSerialNum, "pSerialNum"},
                        {pGenTime, "pGenTime"},
                        {pNonce, "pNonce"},
                        {pMicroseconds, "pMicroseconds"}});
        const Token token = tokenToShow(encoding);
        // The texts come first because they can fail on the caller's size; the remaining outputs
        // are then still untouched.
        outputTexts(nSize, {{pszPolicy, token.policy}, {pszHashAlg, digestName(token)}});
        *pGenTime = clampedSeconds(token.seconds);
        *pMicroseconds = token.microseconds;
        setOutput(pHashValue, token.hash, "HashValue");
        setOutput(pSerialNum, token.serialNumber, "SerialNum");
        setOutput(pNonce, token.nonce, "Nonce");
        setOutput(pTSACert, token.signer.encoding(), "TSACert");
    });
}

int CLTK_TSP_GetTokenInfo_Text(CLTK_API_CTX* ctx, const CLTK_BINSTR* pToken, int nSize,
                               char* pszPolicy, char* pszHashAlg, char* pszHashValue,
                               char* pszSerialNum, char* pszGenTime, char* pszNonce,
                               CLTK_BINSTR* pTSACert) {
    return apiCall(ctx, kGetTokenInfo, [&] {
        const ByteView encoding = requireToken(pToken);
        requireOutputs({{pTSACert, "pTSACert"},
                        {pszPolicy, "pszPolicy"},
                        {pszHashAlg, "pszHashAlg"},
                        {pszHashValue, "pszHashValue"},
                        {pszSerialNum, "pszSerialNum"},
                        {pszGenTime, "pszGenTime"},
                        {pszNonce, "pszNonce"}});
        const Token token = tokenToShow(encoding);
        // One size holds for all six buffers, so the longest text decides. The 20 bytes of a SHA-1
        // hash alone take at least 40 hexadecimal digits, which calls for a size of 41 or more.
        outputTexts(nSize, {{pszPolicy, token.policy},
                            {pszHashAlg, digestName(token)},
                            {pszHashValue, platform::toHex(token.hash)},
                            {pszSerialNum, platform::toHex(token.serialNumber)},
                            {pszGenTime, genTimeText(token)},
                            {pszNonce, platform::toHex(token.nonce)}});
        setOutput(pTSACert, token.signer.encoding(), "TSACert");
    });
}
