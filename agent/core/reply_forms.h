// The forms in which a JSON answer reaches a page: as it is, as JSONP, or as a script that posts it
// from an iframe to the parent window.
#pragma once

#include <string>
#include <string_view>

#include "agent/core/http.h"

namespace agent {

/// The CORS and content-type headers for a reply of that form.
HttpHeaders commonHeaders(const HttpRequest& request, std::string_view replyType);

std::string makeReplyText(std::string_view replyType, const std::string& callback,
                          std::string json);

}  // namespace agent
