#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controls/installer/trace.h"
#include "platform/folders.h"
#include "platform/secret.h"

namespace controls {

struct Login {
    std::string user;
    platform::SecretString password;
};

struct WebServer {
    /// "host" or "host:port".
    static WebServer parse(const std::string& address);

    std::string host;
    int port;
};

enum class DownloadResult {
    Complete = 0,
    NoSession = 1,
    NoConnection = 2,
    NoRequest = 3,
    TransferFailed = 4,
    BadStatus = 6,
    CannotWrite = 8,
    BadSize = 9,
};

/// One HTTP GET into a file, through the proxy that the environment names. The file appears only
/// when the whole body has arrived.
struct Download {
    /// `total` is 0 when the server did not announce it. Returning false stops the transfer.
    using Progress = std::function<bool(int64_t done, int64_t total)>;

    DownloadResult run(const Progress& progress = {});

    /// After a run that was refused for want of a login: where to put one before trying again.
    std::optional<Login>* missingLogin();

    WebServer server;
    std::string path;
    platform::Path file;
    OperationTrace trace;
    /// With a limit, the server must announce the size.
    std::optional<int64_t> sizeLimit;
    std::optional<Login> serverLogin;
    std::optional<Login> proxyLogin;
    long status = 0;
};

}  // namespace controls
