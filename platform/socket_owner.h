// Who made the other end of a loopback connection. Any account may connect to a port on
// 127.0.0.1, so a server that acts for one user asks the kernel whose the client's socket is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace platform {

/// The user who owns the peer socket of the connected TCP socket `socket` over IPv4, from the
/// kernel's socket table (sock_diag, looked up by the connection's addresses). Nothing when the
/// peer is not a socket on this machine in this network namespace, has gone, or the lookup fails.
std::optional<uid_t> loopbackPeerOwner(int socket);

/// The user who owns a TCP socket that listens on `port` of 127.0.0.1, or of every IPv4 address,
/// from the same table. Nothing when none does or the lookup fails.
std::optional<uid_t> loopbackListenerOwner(uint16_t port);

}  // namespace platform
