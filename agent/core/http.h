// HTTP messages as the endpoint sees them, free of the web server's own types.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace agent {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target;  ///< Path and query, as sent.
    HttpHeaders headers;
    std::string body;
    /// The head or the body did not fit the memory budget and was left unread; a request whose
    /// head was left unread is a bare "GET /".
    bool overBudget = false;
    /// Its share of the memory budget, which the request's holders keep until its answer.
    std::shared_ptr<void> share{};
    std::size_t sharedBytes = 0;

    /// The decoded path without the query.
    [[nodiscard]] std::string uri() const;
    /// Empty when absent.
    [[nodiscard]] std::string getHeader(std::string_view name) const;
    /// A decoded form variable of the query, else of the body. Empty when absent.
    [[nodiscard]] std::string getVar(std::string_view name) const;
    /// getVar(), which may take the body's bytes for the value, leaving no body: so that a large
    /// request is not copied.
    std::string takeVar(std::string_view name);
};

struct HttpReply {
    std::string_view status = "200 OK";
    HttpHeaders headers{};
    std::string body{};
    std::chrono::seconds delay{0};  ///< Holds back this reply only.
    std::shared_ptr<void> hold{};   ///< Kept until the reply has been written.
};

}  // namespace agent
