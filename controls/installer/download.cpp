#include "controls/installer/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

#include "platform/c_handle.h"
#include "platform/files.h"

namespace controls {
namespace {

using platform::CHandle;

constexpr int kDefaultPort = 80;
constexpr long kHttpOk = 200;
constexpr long kHttpUnauthorized = 401;
constexpr long kHttpProxyUnauthorized = 407;
constexpr long kPatienceSeconds = 30;
constexpr long kMostRedirects = 5;

/// Host and port are set apart from the path, so that no text in one can change the other.
CHandle<CURLU, curl_url_cleanup> urlOf(const WebServer& server, const std::string& path) {
    CHandle<CURLU, curl_url_cleanup> url(curl_url());
    const std::string target = (path.starts_with('/') ? "http://host" : "http://host/") + path;
    const bool valid =
        url && !server.host.empty() &&
        !curl_url_set(url.get(), CURLUPART_URL, target.c_str(),
                      CURLU_ALLOW_SPACE | CURLU_URLENCODE) &&
        !curl_url_set(url.get(), CURLUPART_HOST, server.host.c_str(), 0) &&
        !curl_url_set(url.get(), CURLUPART_PORT, std::to_string(server.port).c_str(), 0);
    return valid ? std::move(url) : nullptr;
}

class Transfer {
public:
    Transfer(Download& download, const Download::Progress& progress)
        : download_(download),
          progress_(progress),
          file_(download.file, platform::Access::OwnerOnly) {}

    DownloadResult run() {
        const auto url = urlOf(download_.server, download_.path);
        if (!curl_ || !url) {
            return curl_ ? DownloadResult::NoRequest : DownloadResult::NoSession;
        }
        configure(url.get());
        const CURLcode outcome = curl_easy_perform(curl_.get());
        download_.status = status();
        download_.trace("Call HttpSendRequest(). bSendRequest : %s", status() ? "TRUE" : "FALSE");
        download_.trace("Call HttpQueryInfo(). HttpStatus Code (%ld:%ld)", status(), status());
        kInstallerTrace.hexDump("Response Header.", platform::asBytes(headers_));
        return finish(outcome);
    }

private:
    void set(CURLoption option, auto value) { curl_easy_setopt(curl_.get(), option, value); }

    void configure(CURLU* url) {
        set(CURLOPT_CURLU, url);
        set(CURLOPT_USERAGENT, "TovInstaller");
        set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_0});
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMostRedirects);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_CONNECTTIMEOUT, kPatienceSeconds);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, kPatienceSeconds);
        set(CURLOPT_HEADERFUNCTION, onHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, onBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_XFERINFOFUNCTION, onProgress);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_NOPROGRESS, progress_ ? 0L : 1L);
        offer(download_.serverLogin, CURLOPT_HTTPAUTH, CURLOPT_USERNAME, CURLOPT_PASSWORD);
        offer(download_.proxyLogin, CURLOPT_PROXYAUTH, CURLOPT_PROXYUSERNAME,
              CURLOPT_PROXYPASSWORD);
    }

    void offer(const std::optional<Login>& login, CURLoption schemes, CURLoption user,
               CURLoption password) {
        if (login) {
            set(schemes, CURLAUTH_ANY);
            set(user, login->user.c_str());
            set(password, login->password.c_str());
        }
    }

    long status() const {
        long code = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    /// Negative when there is none.
    int64_t announcedSize() const {
        curl_off_t size = -1;
        curl_easy_getinfo(curl_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        return size;
    }

    bool sizeIsAcceptable() const {
        const auto& limit = download_.sizeLimit;
        return !limit || (announcedSize() >= 0 && announcedSize() <= *limit && done_ <= *limit);
    }

    DownloadResult finish(CURLcode outcome) {
        if (status() == 0) {
            const bool unreached = outcome == CURLE_COULDNT_RESOLVE_HOST ||
                                   outcome == CURLE_COULDNT_RESOLVE_PROXY ||
                                   outcome == CURLE_COULDNT_CONNECT;
            return unreached ? DownloadResult::NoConnection : DownloadResult::TransferFailed;
        }
        if (status() != kHttpOk) {
            return DownloadResult::BadStatus;
        }
        if (!sizeIsAcceptable()) {
            return DownloadResult::BadSize;
        }
        if (outcome != CURLE_OK && !file_.error()) {
            return DownloadResult::TransferFailed;
        }
        return file_.commit() ? DownloadResult::CannotWrite : DownloadResult::Complete;
    }

    static size_t onHeader(char* data, size_t, size_t size, void* context) noexcept {
        static_cast<Transfer*>(context)->headers_.append(data, size);
        return size;
    }

    static size_t onBody(char* data, size_t, size_t size, void* context) noexcept {
        auto& self = *static_cast<Transfer*>(context);
        self.done_ += static_cast<int64_t>(size);
        self.download_.trace("InternetRead(%d)", static_cast<int>(size));
        const bool wanted = self.status() == kHttpOk && self.sizeIsAcceptable();
        return wanted && !self.file_.write(platform::asBytes({data, size})) ? size : 0;
    }

    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
        const auto& self = *static_cast<Transfer*>(context);
        const int64_t total = self.status() == kHttpOk ? self.announcedSize() : 0;
        return self.progress_(self.done_, std::max<int64_t>(total, 0)) ? 0 : 1;
    }

    Download& download_;
    const Download::Progress& progress_;
    platform::StagedFile file_;
    CHandle<CURL, curl_easy_cleanup> curl_{curl_easy_init()};
    std::string headers_;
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
