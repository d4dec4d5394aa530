#include "keystead/cltk/net/http_cmp.h"

#include "keystead/kit/digest.h"
#include "keystead/kit/error.h"
#include "keystead/support/text_helpers.h"
#include "platform/format.h"

namespace keystead {
namespace {

using platform::Bytes;

constexpr int kNoRandom = 1;
constexpr int kRequestFailed = 3;
constexpr int kBadReply = 4;

constexpr size_t kIndexSize = 16;
constexpr size_t kCodeOffset = 5;
constexpr size_t kPayloadOffset = 15;
constexpr std::string_view kSuccessCode = "0000";

}  // namespace

void CHttpCmp::SetServer(std::string host, int port) {
    host_ = std::move(host);
    port_ = port;
}

int CHttpCmp::SendCmpMessage(const std::string& path, uint8_t& ucMsgType, platform::ByteView der,
                             std::string& index, Bytes* reply) {
    if (index.empty() &&
        !kit::succeeds([&] { index = platform::toHex(kit::randomBytes(kIndexSize)); })) {
        return fail(kNoRandom, "Unable to make random.");
    }
    Bytes typed = {ucMsgType};
    typed.insert(typed.end(), der.begin(), der.end());
    const int result =
        request(path, "INDEX=" + index + "&BODY=" + URLEncode(platform::toBase64(typed)));
    return result != 0 ? result : ParseReply(client_.body(), ucMsgType, reply);
}

int CHttpCmp::GetData(const std::string& path, Bytes& body) {
    const int result = request(path, CHttpClient::kNone);
    if (result == 0) {
        body = platform::toBytes(client_.body());
    }
    return result;
}

int CHttpCmp::ParseReply(std::string_view body, uint8_t& ucMsgType, Bytes* reply) {
    if (body.size() < kPayloadOffset) {
        return fail(kBadReply, "The reply is too short.");
    }
    const std::string_view code = body.substr(kCodeOffset, kSuccessCode.size());
    const auto payload = platform::fromBase64(UrlDecode(body.substr(kPayloadOffset)));
    if (!payload) {
        return fail(kBadReply, "BASE64 decoding failed.");
    }
    if (code != kSuccessCode) {
        return fail(kBadReply,
                    platform::printfFormat(
                        "certificate management request result is failed (code : %s, message : %s)",
                        code, platform::asText(*payload)));
    }
    if (reply) {
        if (payload->empty()) {
            return fail(kBadReply, "The reply holds no message.");
        }
        ucMsgType = payload->front();
        reply->assign(payload->begin() + 1, payload->end());
    }
    return 0;
}

std::string CHttpCmp::UrlDecode(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
        } else if (const auto byte = platform::fromHex(text.substr(i + 1, 2));
                   byte && !byte->empty()) {
            decoded += static_cast<char>(byte->front());
            i += 2;
        }
    }
    return decoded;
}

int CHttpCmp::request(const std::string& path, std::string_view body) {
    if (client_.SendRequest(host_, port_, path, CHttpClient::kNone, body) != 0) {
        return fail(
            kRequestFailed,
            platform::printfFormat("proxy related message send/receive is failed (reason : %s)",
                                   client_.body()));
    }
    return 0;
}

int CHttpCmp::fail(int result, std::string text) {
    errorText_ = std::move(text);
    return result;
}

}  // namespace keystead
