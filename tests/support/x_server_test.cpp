// The virtual X server of the screen tests: what it promises when its constructor returns.
#include "tests/support/x_server.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

bool isMapped(xcb_connection_t* x, xcb_window_t window) {
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr),
        std::free);
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// The first window of a program that starts at once is shown, with a window manager too: openbox
// drops the windows mapped while it starts, though it already names itself on the root window.
TEST(XServer, TheFirstWindowMappedAtOnceIsShown) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "with a window manager" : "without one");
        const test::XServer server(managed, "640x480x24");
        const Connection connection(xcb_connect(server.display().c_str(), nullptr), xcb_disconnect);
        xcb_connection_t* x = connection.get();
        ASSERT_EQ(xcb_connection_has_error(x), 0);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        const xcb_window_t window = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x, window);
        xcb_flush(x);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!isMapped(x, window) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(isMapped(x, window)) << "the window was not shown within 10 s";
    }
}

}  // namespace
