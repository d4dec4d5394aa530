#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "keystead/cltk/net/http_client.h"
#include "platform/bytes.h"

namespace keystead {

/// Carries CMP messages to the CA as HTTP forms, and fetches directory objects. Each operation
/// returns 0, or a small code and leaves its text in GetErrorText().
class CHttpCmp {
public:
    void SetServer(std::string host, int port);
    void SetTimeOut(int seconds) { client_.SetTimeOut(seconds); }

    /// An empty index is filled: pass the same one for all messages of an exchange. With a reply
    /// output, `ucMsgType` becomes the reply's type.
    int SendCmpMessage(const std::string& path, uint8_t& ucMsgType, platform::ByteView der,
                       std::string& index, platform::Bytes* reply);

    int GetData(const std::string& path, platform::Bytes& body);

    const std::string& GetErrorText() const { return errorText_; }

    int ParseReply(std::string_view body, uint8_t& ucMsgType, platform::Bytes* reply);
    static std::string UrlDecode(std::string_view text);

private:
    int request(const std::string& path, std::string_view body);
    int fail(int result, std::string text);

    CHttpClient client_;
    std::string host_;
    int port_ = 0;
    std::string errorText_;
};

}  // namespace keystead
