#include "agent/core/reply_forms.h"

#include "common/strings.h"

namespace agent {
namespace {

bool isIframe(std::string_view replyType) {
    return Util::String::EqualsNoCase(replyType, "iframe");
}

constexpr const char* kAllowedHeaders = "origin, x-requested-with, content-type, accept";

std::string buildAllowHeaders(const std::string& requested) {
    if (requested.empty()) {
        return kAllowedHeaders;  // As every request but a preflight.
    }
    std::vector<std::string> names = {"origin", "x-requested-with", "content-type", "accept"};
    for (std::string& name : Util::String::Split(requested, ',')) {
        if (!Util::String::ContainsNoCase(names, name)) {
            names.push_back(std::move(name));
        }
    }
    std::string list;
    for (const std::string& name : names) {
        list.append(list.empty() ? "" : ", ").append(name);
    }
    return list;
}

// The slash is escaped so that no "</script>" in the answer can end the script.
std::string escapeForScript(std::string_view text) {
    constexpr std::string_view kSpecial = "\b\t\n\f\r\"/\\";
    constexpr std::string_view kEscapes = "btnfr\"/\\";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (const auto index = kSpecial.find(c); index != std::string_view::npos) {
            escaped += {'\\', kEscapes[index]};
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// Built in place: a list of pairs would be copied into the headers, each long text twice.
HttpHeaders commonHeaders(const HttpRequest& request, std::string_view replyType) {
    constexpr std::size_t kMostHeaders = 5;  // A preflight adds two.
    HttpHeaders headers;
    headers.reserve(kMostHeaders);
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Allow-Headers",
                         buildAllowHeaders(request.getHeader("Access-Control-Request-Headers")));
    if (isIframe(replyType)) {
        headers.emplace_back("X-XSS-Protection", "0");
        headers.emplace_back("Content-Type", "text/html; charset=UTF-8");
    } else {
        // Also for JSONP, so a "nosniff" header would make browsers refuse the script.
        headers.emplace_back("Content-Type", "application/json");
    }
    return headers;
}

std::string makeReplyText(std::string_view replyType, const std::string& callback,
                          std::string json) {
    if (isIframe(replyType)) {
        return "<script>window.parent.postMessage(\"" + escapeForScript(json) +
               "\",\"*\");</script>";
    }
    if (!callback.empty()) {
        return callback + "(" + json + ")";
    }
    return json;
}

}  // namespace agent
