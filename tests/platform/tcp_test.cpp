/*
 * Plays both ends of a loopback connection to check which error a client reports when its peer
 * refuses, stalls or closes early.
 */
#include "platform/tcp.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(TcpConnection, ReportsAPeerThatStallsOrStopsShort) {
    const Descriptor listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    // The port was left at 0, so bind chose a free one, which is read back here.
    getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
    const uint16_t port = ntohs(address.sin_port);

    TcpConnection connection;
    // Bound but not yet listening, the port refuses connections.
    EXPECT_EQ(connection.connect("127.0.0.1", port, deadlineIn(60s)),
              std::errc::connection_refused);

    listen(listener.get(), 1);
    ASSERT_FALSE(connection.connect("127.0.0.1", port, deadlineIn(60s)));
    Descriptor peer(accept(listener.get(), nullptr, nullptr));
    Bytes received;
    EXPECT_EQ(connection.receive(received, 1, deadlineIn(20ms)), std::errc::timed_out);

    ASSERT_FALSE(writeAll(peer, asBytes("abc")));
    // Dropping the descriptor closes the peer's end after three bytes.
    peer = Descriptor();
    // Asks for 2^40 bytes, so the buffer has to grow with what arrives; the bytes received before
    // the end are kept.
    EXPECT_EQ(connection.receive(received, size_t{1} << 40, deadlineIn(60s)),
              std::errc::connection_aborted);
    EXPECT_EQ(received, toBytes("abc"));
}

}  // namespace
}  // namespace platform
