#include "agent/core/https_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <charconv>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#include "agent/core/log.h"
#include "agent/core/memory_budget.h"
#include "agent/core/tls_socket.h"
#include "common/strings.h"
#include "platform/socket_owner.h"

namespace agent {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

constexpr std::uint32_t kMaxHeaderSize = 2U << 20;  // JSONP carries the whole request in its URL.
constexpr std::uint64_t kMaxBodySize = 128U << 20;
// What a connection holds unparsed: a head, or a chunk's line or its trailer, with one read more.
// The body itself is taken out as it is parsed.
constexpr std::size_t kMaxUnparsed = kMaxHeaderSize + (64U << 10);
constexpr std::size_t kBodyStep = 1U << 20;  // A body of unknown length is reserved for so.
constexpr std::size_t kMaxConnections = 256;
constexpr std::size_t kTlsRecordSize = 16384;
constexpr std::size_t kMinRead = 512;  // Less room than this left in the buffer makes it grow.
// What a connection may hold of a head before it counts: the connection limit bounds it.
constexpr std::size_t kUncountedHead = 2 * kTlsRecordSize;
constexpr auto kPatience = 60s;  // For each of handshake, headers, body and reply.
constexpr auto kAcceptRetryPause = 100ms;
constexpr auto kRefusalLinePeriod = 1min;
constexpr int kHttp11 = 11;
constexpr unsigned char kTlsHandshake = 0x16;  // The content type of a TLS record (RFC 8446, 5.1).
// What a client that speaks plain HTTP is told. A page reads from it only that something listens,
// which is how it tells an agent whose root its browser does not trust from no agent at all.
constexpr std::string_view kPlainRefusal =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 30\r\n"
    "Connection: close\r\n\r\nThis agent speaks HTTPS only.\n";

struct Framing {
    bool chunked = true;  // HTTP/1.0 knows no chunks: there the closing ends the body.
    bool withBody = true;
    bool keepAlive = false;
};

// A reply as it is written: what comes before its body, the body, and what comes after it.
struct Serialized {
    std::string head;
    std::string body;
    std::string_view tail;
};

// One buffer, so that a small reply is one TLS record; a large body is written from where it lies.
Serialized serialize(HttpReply reply, const Framing& framing) {
    constexpr std::size_t kCopiedBody = 64U << 10;
    constexpr std::size_t kFraming = 80;      // The start line, the framing and a chunk's own.
    constexpr std::size_t kFieldFraming = 4;  // ": " and "\r\n".
    Serialized text;
    std::size_t size = kFraming + reply.status.size();
    for (const auto& [name, value] : reply.headers) {
        size += name.size() + value.size() + kFieldFraming;
    }
    // Taken at once: grown by its parts, the text would be moved five or six times.
    text.head.reserve(size + (reply.body.size() > kCopiedBody ? 0 : reply.body.size()));
    text.head.append("HTTP/1.1 ").append(reply.status).append("\r\n");
    for (const auto& [name, value] : reply.headers) {
        text.head.append(name).append(": ").append(value).append("\r\n");
    }
    text.head += framing.chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n";
    if (!framing.withBody) {
        return text;
    }
    if (framing.chunked && !reply.body.empty()) {
        std::array<char, 2 * sizeof(std::size_t)> length{};
        const auto end = std::to_chars(length.begin(), length.end(), reply.body.size(), 16).ptr;
        text.head.append(length.begin(), end).append("\r\n");
        text.tail = "\r\n0\r\n\r\n";
    } else if (framing.chunked) {
        text.tail = "0\r\n\r\n";
    }
    if (reply.body.size() > kCopiedBody) {
        text.body = std::move(reply.body);
        return text;
    }
    text.head.append(reply.body).append(text.tail);
    text.tail = {};
    return text;
}

// RFC 9112 6.3: a request's body is framed by chunks only when its last coding is the one
// "chunked"; any other list leaves its length unknown, and the rest of the bytes would be read
// as a request of their own.
bool hasSoundFraming(const http::fields& header) {
    std::vector<std::string> codings;
    const auto [first, last] = header.equal_range(http::field::transfer_encoding);
    for (auto field = first; field != last; ++field) {
        for (const std::string& coding : Util::String::Split(std::string(field->value()), ',')) {
            codings.push_back(Util::String::ToLower(Util::String::Trim(coding)));
        }
    }
    return codings.empty() ||
           (codings.back() == "chunked" && std::ranges::count(codings, "chunked") == 1);
}

HttpRequest toRequest(http::request<http::string_body> message, bool overBudget,
                      std::shared_ptr<void> share, std::size_t bytes) {
    HttpRequest request{std::string(message.method_string()),
                        std::string(message.target()),
                        {},
                        std::move(message.body()),
                        overBudget,
                        std::move(share),
                        bytes};
    request.headers.reserve(
        static_cast<std::size_t>(std::distance(message.begin(), message.end())));
    for (const auto& field : message) {
        request.headers.emplace_back(field.name_string(), field.value());
    }
    return request;
}

// Whether the server's event loop still takes work. A reply dropped on another thread, or while
// the loop's own queue is destroyed, must not post into a loop that is going away.
struct Lifeline {
    std::mutex mutex;
    bool serving = true;
};

// Lives as long as one of its operations is pending.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, SSL_CTX& tls, const HttpsServer::Handler& handler,
               std::shared_ptr<Lifeline> lifeline)
        : stream_(std::move(socket), tls),
          timer_(stream_.get_executor()),
          handler_(handler),
          lifeline_(std::move(lifeline)) {
        buffer_.reserve(kTlsRecordSize);
    }

    void start() {
        renewDeadline();
        stream_.socket().async_receive(asio::buffer(&firstByte_, 1), tcp::socket::message_peek,
                                       then(&Connection::greet));
    }

    void close() {
        error_code ignored;
        static_cast<void>(stream_.socket().close(ignored));
        timer_.cancel();
    }

    [[nodiscard]] bool isOpen() const { return stream_.isOpen(); }
    [[nodiscard]] auto lastProgress() const { return lastProgress_; }
    /// A connection whose request is being worked on is not stalled.
    [[nodiscard]] bool isAwaitingAnswer() const { return awaitingAnswer_; }

private:
    // The Reply of one request: a copyable callable that is called at most once.
    class PendingReply {
    public:
        explicit PendingReply(std::shared_ptr<Connection> connection)
            : state_(std::make_shared<State>(std::move(connection))) {}

        void operator()(HttpReply reply) const {
            if (const auto connection = std::exchange(state_->connection, nullptr)) {
                connection->deliver(std::move(reply));
            }
        }

    private:
        struct State {
            explicit State(std::shared_ptr<Connection> waiting) : connection(std::move(waiting)) {}
            State(const State&) = delete;
            State& operator=(const State&) = delete;
            ~State() {
                if (!connection) {
                    return;
                }
                const auto lifeline = connection->lifeline_;
                const std::scoped_lock lock(lifeline->mutex);
                if (lifeline->serving) {
                    asio::post(connection->stream_.get_executor(),
                               [dropped = std::move(connection)] { dropped->close(); });
                }
            }
            std::shared_ptr<Connection> connection;
        };
        std::shared_ptr<State> state_;
    };

    using Step = void (Connection::*)();

    // One handler type for all steps keeps the library's templates to one instance each.
    struct Continuation {
        std::shared_ptr<Connection> connection;
        Step next;

        void operator()(const error_code& error, std::size_t /*transferred*/ = 0) const {
            if (error) {
                connection->fail(error);
            } else {
                ((*connection).*next)();
            }
        }
    };

    Continuation then(Step next) { return {shared_from_this(), next}; }

    void renewDeadline() {
        lastProgress_ = std::chrono::steady_clock::now();
        if (!deadlineSet_) {
            awaitDeadline(kPatience);
        }
    }

    // The timer is set once and, when it expires before the deadline, again for the rest: setting
    // it at each step of each request would cost a system call and a cancelled wait each time.
    // Behind a slow command it stays unset until the answer is written.
    void awaitDeadline(std::chrono::steady_clock::duration after) {
        deadlineSet_ = true;
        timer_.expires_after(after);
        timer_.async_wait([weak = weak_from_this()](const error_code& error) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->deadlineSet_ = false;
            if (error || self->awaitingAnswer_) {
                return;
            }
            const auto left = self->lastProgress_ + kPatience - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                self->close();
            } else {
                self->awaitDeadline(left);
            }
        });
    }

    void greet() {
        if (firstByte_ == kTlsHandshake) {
            stream_.async_handshake(then(&Connection::readHeader));
            return;
        }
        asio::async_write(stream_.socket(), asio::buffer(kPlainRefusal), then(&Connection::drain));
    }

    // Closing with the request unread would reset the connection and lose the reply, so the
    // request is read and dropped until the client hangs up or its time is up.
    void drain() {
        error_code ignored;
        static_cast<void>(stream_.socket().shutdown(tcp::socket::shutdown_send, ignored));
        buffer_.clear();
        stream_.socket().async_read_some(buffer_.prepare(kTlsRecordSize), then(&Connection::drain));
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderSize);
        parser_->body_limit(kMaxBodySize);
        headParsed_ = 0;
        renewDeadline();
        parseHeader();  // A client may have sent the next request with the last one.
    }

    // The start line is taken out as soon as it is whole; the fields wait in the buffer until
    // the head is.
    void parseHeader() {
        error_code error;
        const std::size_t parsed = parser_->put(buffer_.data(), error);
        buffer_.consume(parsed);
        headParsed_ += parsed;
        if (error == http::error::need_more || (!error && !parser_->is_header_done())) {
            readSomeHeader();
        } else if (error) {
            fail(error);
        } else {
            // The parsed fields take about the room that the head took; its share stays for them
            // until the request is handed over. A buffer of one record's size stays, as it would
            // be taken again for the next request.
            if (buffer_.capacity() > kTlsRecordSize) {
                buffer_.shrink_to_fit();
            }
            inviteBody();
        }
    }

    void readSomeHeader() {
        const std::size_t unused = buffer_.capacity() - buffer_.size();
        const std::size_t step = std::min(unused >= kMinRead ? unused : kTlsRecordSize,
                                          buffer_.max_size() - buffer_.size());
        if (step == 0) {
            fail(http::error::buffer_overflow);
            return;
        }
        if (!holdHead(buffer_.size() + step)) {
            answerUnread();
            return;
        }
        stream_.async_read_some(
            buffer_.prepare(step),
            [self = shared_from_this()](const error_code& error, std::size_t transferred) {
                self->buffer_.commit(transferred);
                if (!error) {
                    self->parseHeader();
                } else if (error != asio::error::eof || !self->parser_->got_some()) {
                    self->fail(error == asio::error::eof ? http::error::end_of_stream : error);
                } else {
                    error_code partial;
                    self->parser_->put_eof(partial);
                    self->fail(partial ? partial : http::error::partial_message);
                }
            });
    }

    // A head being read counts against the memory budget with what it holds: the buffer, which
    // grows for it, and the start line parsed from it. Many clients sending large heads thus
    // cannot hold more than the budget, while a small head holds no share.
    bool holdHead(std::size_t bytes) {
        const std::size_t room =
            bytes <= buffer_.capacity()
                ? buffer_.capacity()
                : std::min(std::max(2 * buffer_.capacity(), bytes), buffer_.max_size());
        const std::size_t held = room + headParsed_;
        if (held > kUncountedHead && held > headShare_.size()) {
            headShare_ = MemoryBudget::Share();
            auto share = memoryBudget().tryReserve(held);
            if (!share) {
                return false;
            }
            headShare_ = std::move(*share);
        }
        buffer_.reserve(room);
        return true;
    }

    void inviteBody() {
        if (!hasSoundFraming(parser_->get())) {
            fail(http::error::bad_transfer_encoding);
        } else if (parser_->content_length().value_or(0) > kMaxBodySize) {
            fail(http::error::body_limit);
        } else if (!holdBody(parser_->content_length().value_or(0))) {
            answer(true);
        } else if (Util::String::EqualsNoCase(std::string(parser_->get()[http::field::expect]),
                                              "100-continue")) {
            output_ = "HTTP/1.1 100 Continue\r\n\r\n";
            write(&Connection::readBody);
        } else {
            readBody();
        }
    }

    // The bytes of a body being read count against the memory budget like those kept for a page.
    bool holdBody(std::size_t bytes) {
        if (bytes <= bodyShare_.size()) {
            return true;
        }
        bodyShare_ = MemoryBudget::Share();
        auto share = memoryBudget().tryReserve(bytes);
        if (share) {
            bodyShare_ = std::move(*share);
        }
        return share.has_value();
    }

    void readBody() {
        if (parser_->is_done()) {
            answer(false);
            return;
        }
        renewDeadline();  // Once for the whole body.
        if (buffer_.size() == 0) {
            readSomeBody();
            return;
        }
        // What came with the head is parsed here: the library's read would hand it over through
        // the event loop, a round for each request.
        error_code error;
        buffer_.consume(parser_->put(buffer_.data(), error));
        if (error && error != http::error::need_more) {
            fail(error);
        } else {
            readMoreBody();
        }
    }

    void readSomeBody() {
        http::async_read_some(stream_, buffer_, *parser_, then(&Connection::readMoreBody));
    }

    void readMoreBody() {
        const std::size_t read = parser_->get().body().size();
        if (read > bodyShare_.size() && !holdBody(read + kBodyStep)) {
            answer(true);
        } else if (parser_->is_done()) {
            answer(false);
        } else {
            readSomeBody();
        }
    }

    // A body that does not fit the budget is left unread: its request is answered as one that
    // does not fit, and the connection closes after the answer.
    void answer(bool overBudget) {
        auto message = parser_->release();
        framing_.chunked = message.version() >= kHttp11;
        framing_.withBody = message.method() != http::verb::head;
        framing_.keepAlive = framing_.chunked && message.keep_alive() && !overBudget;
        if (overBudget) {
            message.body().clear();
            message.body().shrink_to_fit();
        }
        awaitingAnswer_ = true;
        // The shares of its head and body go with the request, whose holders keep them while it
        // is handed over, waits and runs, until its answer is counted in their place.
        const std::size_t bytes = bodyShare_.size() + headShare_.size();
        auto share = std::make_shared<std::pair<MemoryBudget::Share, MemoryBudget::Share>>(
            std::move(bodyShare_), std::move(headShare_));
        handler_(toRequest(std::move(message), overBudget, std::move(share), bytes),
                 PendingReply(shared_from_this()));
    }

    // A head that does not fit the budget is left unread, as a body is: the client is answered
    // as for a request that does not fit, and the connection closes after the answer.
    void answerUnread() {
        parser_.reset();
        buffer_.clear();
        buffer_.shrink_to_fit();
        headShare_ = MemoryBudget::Share();
        framing_ = {.chunked = true, .withBody = true, .keepAlive = false};
        awaitingAnswer_ = true;
        handler_({.method = "GET", .target = "/", .overBudget = true},
                 PendingReply(shared_from_this()));
    }

    // The handler's answer, which may come after other connections have been served.
    void deliver(HttpReply reply) {
        awaitingAnswer_ = false;
        const auto delay = reply.delay;
        outputHold_ = std::move(reply.hold);
        auto [head, body, tail] = serialize(std::move(reply), framing_);
        output_ = std::move(head);
        largeBody_ = std::move(body);
        tail_ = tail;
        if (delay == 0s) {
            sendReply();
            return;
        }
        deadlineSet_ = false;  // The timer holds the reply back instead.
        timer_.expires_after(delay);
        timer_.async_wait(then(&Connection::sendReply));
    }

    void sendReply() {
        write(!largeBody_.empty()  ? &Connection::sendLargeBody
              : framing_.keepAlive ? &Connection::finishReply
                                   : &Connection::hangUp);
    }

    void sendLargeBody() {
        std::string().swap(output_);
        stream_.writeAll(largeBody_, then(&Connection::sendTail));
    }

    void sendTail() {
        std::string().swap(largeBody_);
        output_ = tail_;
        write(framing_.keepAlive ? &Connection::finishReply : &Connection::hangUp);
    }

    void finishReply() {
        std::string().swap(output_);  // An idle connection holds no large buffer.
        outputHold_.reset();
        readHeader();
    }

    void write(Step next) {
        renewDeadline();
        stream_.writeAll(output_, then(next));
    }

    void hangUp() { stream_.async_shutdown(then(&Connection::close)); }

    void fail(const error_code& error) {
        const bool malformed = error.category() == error_code(http::error::bad_method).category() &&
                               error != http::error::end_of_stream;
        if (!malformed) {
            close();
            return;
        }
        const bool tooLarge = error == http::error::body_limit ||
                              error == http::error::header_limit ||
                              error == http::error::buffer_overflow;
        output_ = serialize({.status = tooLarge ? "413 Payload Too Large" : "400 Bad Request",
                             .headers = {{"Connection", "close"}}},
                            {})
                      .head;
        write(&Connection::hangUp);
    }

    TlsSocket stream_;
    asio::steady_timer timer_;
    const HttpsServer::Handler& handler_;
    std::shared_ptr<Lifeline> lifeline_;
    std::chrono::steady_clock::time_point lastProgress_;
    boost::beast::flat_buffer buffer_{kMaxUnparsed};
    std::optional<http::request_parser<http::string_body>> parser_;
    Framing framing_;
    std::string output_;
    std::string largeBody_;             // Of the reply being written, when it is not in output_.
    std::string_view tail_;             // What follows largeBody_.
    std::shared_ptr<void> outputHold_;  // The reply's share of the memory budget.
    MemoryBudget::Share bodyShare_;     // That of the body being read.
    MemoryBudget::Share headShare_;     // That of the head being read, and then of its fields.
    std::size_t headParsed_ = 0;        // The bytes of the head taken out of the buffer.
    bool awaitingAnswer_ = false;
    bool deadlineSet_ = false;  // A wait for the deadline is pending on the timer.
    unsigned char firstByte_ = 0;
};

}  // namespace

// Sockets are made by hand because Asio's are not close-on-exec: a program that the agent starts
// would inherit the port.
class HttpsServer::Listener {
public:
    explicit Listener(Handler handler) : handler_(std::move(handler)) {
        SSL_CTX_set_min_proto_version(&tlsContext(), TLS1_2_VERSION);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Before the loop's queue goes, with the replies that it still holds.
    ~Listener() {
        const std::scoped_lock lock(lifeline_->mutex);
        lifeline_->serving = false;
    }

    SSL_CTX& tlsContext() { return *tls_.native_handle(); }
    [[nodiscard]] std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    void stop() { io_.stop(); }
    void post(std::function<void()> work) { asio::dispatch(io_, std::move(work)); }

    std::error_code listen(std::uint16_t port) {
        try {
            tcp::acceptor acceptor(io_, tcp::v4(), socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            acceptor.set_option(tcp::acceptor::reuse_address(true));
            acceptor.non_blocking(true);
            acceptor.bind({asio::ip::address_v4::loopback(), port});
            acceptor.listen();
            acceptor_ = std::move(acceptor);
            return {};
        } catch (const boost::system::system_error& error) {
            return {error.code().value(), std::generic_category()};
        }
    }

    void run() {
        awaitClients();
        while (!io_.stopped()) {
            try {
                io_.run();
            } catch (const std::exception& error) {
                // Unwinding has dropped the connection that caused it.
                LogRecord(LogLevel::Error, "HttpsServer::run") << error.what();
            }
        }
        acceptor_.close();
    }

private:
    void awaitClients() {
        acceptor_.async_wait(tcp::acceptor::wait_read, [this](const error_code& error) {
            if (!error) {
                acceptClient();
            }
        });
    }

    void acceptClient() {
        const int client = accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            asio::post(io_, [this] { acceptClient(); });
            if (isOwnUsers(client)) {
                serve(tcp::socket(io_, tcp::v4(), client));
            } else {
                close(client);
            }
        } else if (errno == EAGAIN) {
            awaitClients();
        } else {
            retryTimer_.expires_after(kAcceptRetryPause);
            retryTimer_.async_wait([this](const error_code&) { acceptClient(); });
        }
    }

    // Every account may connect to loopback; only the agent's own user is served, before TLS.
    bool isOwnUsers(int client) {
        const std::optional<uid_t> owner = platform::loopbackPeerOwner(client);
        if (owner == geteuid()) {
            return true;
        }
        noteRefusal(owner ? std::to_string(*owner) : std::string("unknown"));
        return false;
    }

    // One line for each account and minute, so that another account's flood of connections
    // cannot fill the user's disk: the first refusal, with those since the account's last line.
    void noteRefusal(const std::string& account) {
        const auto now = std::chrono::steady_clock::now();
        if (refusals_.size() >= kMaxConnections) {
            std::erase_if(refusals_, [&](const auto& entry) {
                return now - entry.second.lineWritten >= kRefusalLinePeriod;
            });
        }
        auto [entry, first] = refusals_.try_emplace(account);
        Refusals& refusals = entry->second;
        ++refusals.count;
        if (!first && now - refusals.lineWritten < kRefusalLinePeriod) {
            return;
        }
        LogRecord record(LogLevel::Error, "HttpsServer::acceptClient");
        record << "Connection of another user refused: " << account;
        if (refusals.count > 1) {
            record << " (" << refusals.count << " times since its last line)";
        }
        refusals = {now, 0};
    }

    void serve(tcp::socket socket) {
        socket.set_option(tcp::no_delay(true));
        makeRoom();
        const auto connection =
            std::make_shared<Connection>(std::move(socket), tlsContext(), handler_, lifeline_);
        connections_.push_back(connection);
        connection->start();
    }

    // The longest stalled client gives way, so that stalling locks nobody out.
    void makeRoom() {
        std::erase_if(connections_,
                      [](const auto& weak) { return weak.expired() || !weak.lock()->isOpen(); });
        if (connections_.size() >= kMaxConnections) {
            const auto lastProgress = [](const auto& weak) {
                const auto connection = weak.lock();
                return std::pair(connection->isAwaitingAnswer(), connection->lastProgress());
            };
            std::ranges::min_element(connections_, {}, lastProgress)->lock()->close();
        }
    }

    Handler handler_;
    std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>();
    asio::ssl::context tls_{asio::ssl::context::tls_server};
    asio::io_context io_{1};
    tcp::acceptor acceptor_{io_};
    asio::steady_timer retryTimer_{io_};
    std::vector<std::weak_ptr<Connection>> connections_;
    struct Refusals {
        std::chrono::steady_clock::time_point lineWritten;
        std::uint64_t count = 0;
    };
    std::map<std::string, Refusals> refusals_;  // Of other accounts, by account.
};

HttpsServer::HttpsServer(Handler handler)
    : listener_(std::make_unique<Listener>(std::move(handler))) {}

HttpsServer::~HttpsServer() = default;

SSL_CTX& HttpsServer::tlsContext() {
    return listener_->tlsContext();
}

std::error_code HttpsServer::listen(std::uint16_t port) {
    return listener_->listen(port);
}

std::uint16_t HttpsServer::port() const {
    return listener_->port();
}

void HttpsServer::run() {
    listener_->run();
}

void HttpsServer::stop() {
    listener_->stop();
}

void HttpsServer::post(std::function<void()> work) {
    listener_->post(std::move(work));
}

}  // namespace agent
