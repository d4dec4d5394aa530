/*
 * Asks the kernel over a netlink socket which user owns a TCP socket. For a connected peer, the
 * connection's two addresses go into a request for that one socket, and the answer is compared
 * with them again. For a listener, the kernel dumps the listening sockets and the code picks the
 * first that fits the port. Both paths walk the reply message by message, check a message's type
 * and length before reading its payload, and give nothing when a step fails.
 */
#include "platform/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

#include "platform/descriptor.h"

namespace platform {
namespace {

// Sent as one block of bytes: the kernel expects the request directly behind the header, and
// nlmsg_len counts both.
struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

bool addressOf(int socket, sockaddr_in& address, bool peer) {
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int result =
        peer ? getpeername(socket, generic, &size) : getsockname(socket, generic, &size);
    // The kernel writes back the size of the real address, so that an IPv6 or Unix socket is
    // turned away here and not read as a sockaddr_in.
    return result == 0 && size == sizeof address && address.sin_family == AF_INET;
}

/// The peer's socket has the peer's address as its source and ours as its destination.
DiagRequest requestFor(const sockaddr_in& local, const sockaddr_in& peer) {
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    // Ports and addresses stay in network byte order, as sockaddr_in and the kernel's table both
    // hold them. With a server on port 9000 and a client on 51000, the source is 51000 and the
    // destination 9000.
    message.request.id.idiag_sport = peer.sin_port;
    message.request.id.idiag_dport = local.sin_port;
    message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    // No cookie is known for the peer's socket, so the lookup goes by the addresses alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return message;
}

// NLMSG_OK, without its comparison of the unsigned length with the signed room left.
bool fitsIn(const nlmsghdr* header, int left) {
    // The room is tested first, so that nlmsg_len is not read beyond the reply. It must stay
    // signed: NLMSG_NEXT subtracts the length rounded up to 4, so that a last message of 17 bytes
    // takes 20 and leaves -3, which ends the walk.
    return left >= static_cast<int>(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr) &&
           header->nlmsg_len <= static_cast<unsigned>(left);
}

// All four parts must agree. A listening socket on the peer's port has no destination, for
// example, and so does not pass for the connection.
bool isThePeer(const inet_diag_msg& found, const sockaddr_in& local, const sockaddr_in& peer) {
    return found.idiag_family == AF_INET && found.id.idiag_sport == peer.sin_port &&
           found.id.idiag_dport == local.sin_port &&
           found.id.idiag_src[0] == peer.sin_addr.s_addr &&
           found.id.idiag_dst[0] == local.sin_addr.s_addr;
}

bool send(const Descriptor& table, const DiagRequest& message) {
    // Port id 0 addresses the kernel itself.
    sockaddr_nl kernel{.nl_family = AF_NETLINK, .nl_pad = 0, .nl_pid = 0, .nl_groups = 0};
    return table && sendto(table.get(), &message, sizeof message, 0,
                           reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) >= 0;
}

}  // namespace

std::optional<uid_t> loopbackListenerOwner(uint16_t port) {
    const Descriptor table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // The field is a mask with one bit for each state, so state 10 is bit 10.
    message.request.idiag_states = 1U << 10U;  // TCP_LISTEN
    if (!send(table, message)) {
        return std::nullopt;
    }
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    alignas(nlmsghdr) std::array<char, 8192> reply{};
    // A dump may take several datagrams, so reading goes on until a match, a failure or the
    // message that ends the table.
    while (true) {
        const ssize_t size = TEMP_FAILURE_RETRY(recv(table.get(), reply.data(), reply.size(), 0));
        if (size <= 0) {
            return std::nullopt;
        }
        auto* header = reinterpret_cast<const nlmsghdr*>(reply.data());
        for (auto left = static_cast<int>(size); fitsIn(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                return std::nullopt;  // The end of the table, or an error.
            }
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            const uint32_t address = found->id.idiag_src[0];
            // The loopback address was brought into network order above; INADDR_ANY is 0 in either
            // order.
            if (found->id.idiag_sport == htons(port) &&
                (address == loopback || address == INADDR_ANY)) {
                return found->idiag_uid;
            }
        }
    }
}

std::optional<uid_t> loopbackPeerOwner(int socket) {
    sockaddr_in local{};
    sockaddr_in peer{};
    if (!addressOf(socket, local, false) || !addressOf(socket, peer, true)) {
        return std::nullopt;
    }
    const Descriptor table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!send(table, requestFor(local, peer))) {
        return std::nullopt;
    }
    alignas(nlmsghdr) std::array<char, 8192> reply{};
    const ssize_t size = TEMP_FAILURE_RETRY(recv(table.get(), reply.data(), reply.size(), 0));
    auto* header = reinterpret_cast<const nlmsghdr*>(reply.data());
    // A failed recv() gives -1, with which fitsIn() refuses the first message.
    for (auto left = static_cast<int>(size); fitsIn(header, left);
         header = NLMSG_NEXT(header, left)) {
        // When the kernel finds no such socket it answers with an error message, whose type
        // differs.
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            return std::nullopt;
        }
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        if (isThePeer(*found, local, peer)) {
            return found->idiag_uid;
        }
    }
    return std::nullopt;
}

}  // namespace platform
