#include "controls/installer/download.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "platform/http.h"

namespace controls {
namespace {

using platform::http::Failure;
using platform::http::Head;
using platform::http::Outcome;

constexpr int kDefaultPort = 80;
constexpr long kHttpOk = 200;
constexpr long kHttpUnauthorized = 401;
constexpr long kHttpProxyUnauthorized = 407;
constexpr std::chrono::seconds kPatience{30};
// Far more than a setup program takes, but a server that sends a byte a second ends too.
constexpr std::chrono::hours kLongestDownload{1};
constexpr long kMostRedirects = 5;

class Transfer {
public:
    Transfer(Download& download, const Download::Progress& progress)
        : download_(download),
          progress_(progress),
          file_(download.file, platform::Access::OwnerOnly) {}

    DownloadResult run() {
        const std::string url =
            platform::http::urlOf(download_.server.host, download_.server.port, download_.path);
        if (!session_.isOpen() || url.empty()) {
            return session_.isOpen() ? DownloadResult::NoRequest : DownloadResult::NoSession;
        }
        const Outcome outcome = session_.exchange(
            requestFor(url),
            [this](const Head& head, platform::ByteView data) { return onBody(head, data); });
        head_ = outcome.head;
        download_.status = head_.status;
        download_.trace("Call HttpSendRequest(). bSendRequest : %s",
                        head_.status ? "TRUE" : "FALSE");
        download_.trace("Call HttpQueryInfo(). HttpStatus Code (%ld:%ld)", head_.status,
                        head_.status);
        kInstallerTrace.hexDump("Response Header.", platform::asBytes(outcome.headers));
        return finish(outcome);
    }

private:
    platform::http::Request requestFor(const std::string& url) {
        platform::http::Request request;
        request.url = url;
        request.userAgent = "TovInstaller";
        request.http10 = true;
        request.limits = {.connect = kPatience,
                          .exchange = kLongestDownload,
                          .stall = kPatience,
                          .stallBytesPerSecond = 1,
                          .streamed = true,
                          .redirects = kMostRedirects};
        if (progress_) {
            request.proceed = [this](const Head& head) {
                const int64_t total = head.status == kHttpOk ? head.announcedSize : 0;
                return progress_(done_, std::max<int64_t>(total, 0));
            };
        }
        offer(download_.serverLogin, request.serverLogin);
        offer(download_.proxyLogin, request.proxyLogin);
        return request;
    }

    static void offer(const std::optional<Login>& login,
                      std::optional<platform::http::Login>& offered) {
        if (login) {
            offered = platform::http::Login{login->user, login->password};
        }
    }

    bool sizeIsAcceptable() const {
        const auto& limit = download_.sizeLimit;
        return !limit ||
               (head_.announcedSize >= 0 && head_.announcedSize <= *limit && done_ <= *limit);
    }

    DownloadResult finish(const Outcome& outcome) {
        if (head_.status == 0) {
            const bool unreached =
                outcome.failure == Failure::Unresolved || outcome.failure == Failure::NoConnection;
            return unreached ? DownloadResult::NoConnection : DownloadResult::TransferFailed;
        }
        if (head_.status != kHttpOk) {
            return DownloadResult::BadStatus;
        }
        if (!sizeIsAcceptable()) {
            return DownloadResult::BadSize;
        }
        if (!outcome.ok() && !file_.error()) {
            return DownloadResult::TransferFailed;
        }
        return file_.commit() ? DownloadResult::CannotWrite : DownloadResult::Complete;
    }

    bool onBody(const Head& head, platform::ByteView data) {
        head_ = head;
        done_ += static_cast<int64_t>(data.size());
        download_.trace("InternetRead(%d)", static_cast<int>(data.size()));
        const bool wanted = head_.status == kHttpOk && sizeIsAcceptable();
        return wanted && !file_.write(data);
    }

    Download& download_;
    const Download::Progress& progress_;
    platform::StagedFile file_;
    platform::http::Session session_;
    Head head_;
    int64_t done_ = 0;
};

}  // namespace

WebServer WebServer::parse(const std::string& address) {
    const size_t colon = address.find(':');
    if (colon == 0 || colon == std::string::npos) {
        return {address, kDefaultPort};
    }
    const long port = std::strtol(&address[colon + 1], nullptr, 10);
    return {address.substr(0, colon), static_cast<int>(std::clamp(port, -1L, 65536L))};
}

DownloadResult Download::run(const Progress& progress) {
    trace("Call InternetConnect(). %s %d", server.host, server.port);
    trace("Call HttpOpenRequest(). setupFilePath : %s", path);
    trace("Create file to %s", file.c_str());
    status = 0;
    return Transfer(*this, progress).run();
}

std::optional<Login>* Download::missingLogin() {
    if (status != kHttpUnauthorized && status != kHttpProxyUnauthorized) {
        return nullptr;
    }
    trace("Need Authentication. Clear Response.");
    return status == kHttpUnauthorized ? &serverLogin : &proxyLogin;
}

}  // namespace controls
