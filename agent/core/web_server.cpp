#include "agent/core/web_server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>

#include "agent/core/log.h"
#include "agent/core/memory_budget.h"
#include "agent/core/reply_forms.h"
#include "common/json.h"
#include "common/strings.h"

namespace agent {
namespace {

using Util::String::EqualsNoCase;

constexpr std::chrono::seconds kWaitDelay{10};

HttpReply handlePreflight(const HttpRequest& request) {
    HttpReply reply{.headers = commonHeaders(request, "json")};
    reply.headers.emplace_back("Allow", "GET,POST");
    reply.headers.emplace_back("Server", std::string("JXQMServer-") + handler::kAgentVersion);
    return reply;
}

HttpReply handleWait() {
    return {.body = "haha", .delay = kWaitDelay};
}

std::optional<HttpReply> handleRedirect(const HttpRequest& request) {
    const std::string url = request.getVar("url");
    // A line break would let the caller write headers and a body of its own.
    const auto isControl = [](unsigned char c) { return c < ' ' || c == '\x7F'; };
    if (url.empty() || std::ranges::any_of(url, isControl)) {
        return std::nullopt;
    }
    return HttpReply{.status = "302 Found", .headers = {{"Location", url}}};
}

// A client that does not read keeps its reply in the agent, so a reply must fit the budget. The
// room of the results in it is the reply's already: those bytes are in memory anyway.
void holdReply(HttpReply& reply, std::shared_ptr<void> carried, std::size_t carriedBytes,
               const std::function<std::string()>& refusal) {
    constexpr std::size_t kFraming = 1024;
    const std::size_t size = reply.body.size() + kFraming;
    auto extra = memoryBudget().tryReserve(size > carriedBytes ? size - carriedBytes : 0);
    if (!extra && carried) {
        extra = memoryBudget().reserveAnyway(size - carriedBytes);
    } else if (!extra) {
        reply.body = refusal();
        extra = memoryBudget().tryReserve(reply.body.size() + kFraming);
    }
    reply.hold = std::make_shared<std::pair<std::shared_ptr<void>, MemoryBudget::Share>>(
        std::move(carried), extra ? std::move(*extra) : MemoryBudget::Share());
}

// What the answer to one request needs. A command's answer is copied on its way to the command;
// each copy shares one of these instead of copying the headers and texts again. An answer is made
// at most once, so it may take the headers.
struct Answering {
    int rid;
    std::string replyType;
    std::string callback;
    HttpHeaders headers;
    HttpsServer::Reply reply;
};

void answer(Answering& answering, handler::Response response) {
    response.set(JsonKey::rid(), answering.rid);
    const auto text = [&](const handler::Response& answered) {
        return makeReplyText(answering.replyType, answering.callback,
                             Util::String::TakeAnsiToUtf8(answered.toString()));
    };
    HttpReply json{.headers = std::move(answering.headers), .body = text(response)};
    auto carried = response.carried();
    const std::size_t carriedBytes = response.carriedBytes();
    {
        // Its text is all that the reply needs of it. Moved out, it goes without a new answer
        // being built in its place.
        const handler::Response spent = std::move(response);
    }
    holdReply(json, std::move(carried), carriedBytes, [&] {
        handler::Response refusal(handler::kModuleFailure, BudgetExceeded().what());
        refusal.set(JsonKey::rid(), answering.rid);
        return text(refusal);
    });
    answering.reply(std::move(json));
}

}  // namespace

WebServer::WebServer(handler::RequestHandler& dispatcher, IdleTimeChecker& idleClock)
    : dispatcher_(dispatcher),
      idleClock_(idleClock),
      server_([this](HttpRequest request, HttpsServer::Reply reply) {
          processRequest(std::move(request), std::move(reply));
      }) {}

void WebServer::useServerCertificate(const common::TlsCredentials& credentials) {
    if (SSL_CTX_use_cert_and_key(&server_.tlsContext(), credentials.certificate.get(),
                                 credentials.key.get(), credentials.authorities.get(), 1) != 1) {
        throw std::runtime_error("the TLS certificate and its key are not usable");
    }
    // A write that must wait may be retried from a reply buffer that has moved since.
    SSL_CTX_set_mode(&server_.tlsContext(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    caCertificate_ = credentials.rootPem();
}

bool WebServer::create(std::uint16_t port) {
    const std::error_code error = server_.listen(port);
    // The record keeps the name and the text that readers of the log look for.
    LogRecord record(LogLevel::Debug, "Mongoose::create");
    if (error) {
        record << "Mongoose Start Listen Fail Port  : " << port << "Cannot bind to port";
        return false;
    }
    record << server_.port();
    return true;
}

void WebServer::processRequest(HttpRequest request, HttpsServer::Reply reply) {
    processRequest(
        std::move(request), [this](std::function<void()> work) { server_.post(std::move(work)); },
        std::move(reply));
}

HttpReply WebServer::processRequest(HttpRequest request) {
    std::promise<HttpReply> answered;
    processRequest(
        std::move(request), [](const std::function<void()>& work) { work(); },
        [&answered](HttpReply reply) { answered.set_value(std::move(reply)); });
    return answered.get_future().get();
}

void WebServer::processRequest(HttpRequest request, const Resume& resume,
                               HttpsServer::Reply reply) {
    if (EqualsNoCase(request.method, "OPTIONS")) {
        reply(handlePreflight(request));
        return;
    }
    idleClock_.noteRequest();

    const std::string uri = request.uri();
    if (EqualsNoCase(uri, "/wait")) {
        reply(handleWait());
        return;
    }
    if (EqualsNoCase(uri, "/cacert") || EqualsNoCase(uri, "/cacert.cer")) {
        reply(handleCaCert());
        return;
    }
    if (EqualsNoCase(uri, "/redirect")) {
        if (auto redirect = handleRedirect(request)) {
            reply(std::move(*redirect));
            return;
        }
    }
    // Noted before the page can have the answer, and so before anything it does next.
    handleJson(std::move(request), EqualsNoCase(uri, "/sc"), resume,
               [this, reply = std::move(reply)](HttpReply json) {
                   idleClock_.noteResponse();
                   reply(std::move(json));
               });
}

HttpReply WebServer::handleCaCert() const {
    return {.headers = {{"Access-Control-Allow-Origin", "*"},
                        {"Content-Type", "application/x-x509-ca-cert"}},
            .body = caCertificate_};
}

void WebServer::handleJson(HttpRequest http, bool secureChannelPath, const Resume& resume,
                           HttpsServer::Reply reply) {
    std::string callback = http.getVar("callback");
    handler::Request request(http.takeVar("data"), http.getHeader("Referer"),
                             http.getHeader("User-Agent"), http.getHeader("Origin"));
    request.keepShare(std::move(http.share), http.sharedBytes);
    const int rid = request.getRid();
    const std::string& replyType = request.getReplyType();
    Answering answering{rid, replyType, std::move(callback), commonHeaders(http, replyType),
                        std::move(reply)};
    if (http.overBudget) {
        answer(answering, handler::Response(handler::kModuleFailure, BudgetExceeded().what()));
    } else if (secureChannelPath) {
        answer(answering, dispatcher_.exec_sc(request));
    } else {
        dispatcher_.exec(std::move(request), resume,
                         [state = std::make_shared<Answering>(std::move(answering))](
                             handler::Response response) { answer(*state, std::move(response)); });
    }
}

}  // namespace agent
