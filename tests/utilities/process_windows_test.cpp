// A process's window title as both maintenance utilities list it, on Xvfb with and without a
// window manager, which puts each program's window into a frame of its own, and for a Firefox on
// Wayland from its session store.
#include "utilities/x_windows/process_windows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/temp_home.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, strlen(name), name), nullptr), std::free);
    return reply->atom;
}

/// Whether the window manager lists the window among those it manages.
bool listed(xcb_connection_t* x, xcb_window_t root, xcb_window_t window) {
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> clients(
        xcb_get_property_reply(
            x, xcb_get_property(x, 0, root, atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
            nullptr),
        std::free);
    if (!clients || clients->format != 32) {
        return false;
    }
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
    const auto* end = first + xcb_get_property_value_length(clients.get()) / 4;
    return std::find(first, end, window) != end;
}

xcb_window_t parentOf(xcb_connection_t* x, xcb_window_t window) {
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), std::free);
    return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
}

TEST(ProcessWindows, TitleOfAProgramsWindowWithOrWithoutAWindowManager) {
    const std::string title = "새 탭 - Mozilla Firefox";
    for (const bool managed : {false, true}) {
        const test::XServer server(managed, "640x480x24");
        ::setenv("DISPLAY", server.display().c_str(), 1);
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(nullptr, nullptr), xcb_disconnect);
        xcb_connection_t* x = connection.get();
        ASSERT_EQ(xcb_connection_has_error(x), 0);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        const xcb_window_t window = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const auto pid = static_cast<uint32_t>(getpid());
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_WM_NAME"),
                            atom(x, "UTF8_STRING"), 8, title.size(), title.data());
        xcb_map_window(x, window);
        xcb_flush(x);
        if (managed) {
            // Until the window manager has framed it and lists it.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < deadline &&
                   (parentOf(x, window) == screen->root || !listed(x, screen->root, window))) {
                std::this_thread::sleep_for(10ms);
            }
            ASSERT_NE(parentOf(x, window), screen->root)
                << "the window manager did not frame the window within 10 s";
            ASSERT_TRUE(listed(x, screen->root, window))
                << "the window manager did not list the window within 10 s";
        }
        EXPECT_EQ(Util::Process::GetMainWindowTitle(getpid()), title) << "managed: " << managed;
        EXPECT_EQ(Util::Process::GetMainWindowTitle(getppid()), "");
        ::unsetenv("DISPLAY");
    }
}

/// A file of Mozilla's LZ4 format whose one block holds the text as a run of literals, which is
/// how the LZ4 block format ends: a token of 15 and the rest of the length in bytes of 255.
std::string mozillaLz4(const std::string& text) {
    std::string file("mozLz40\0", 8);
    for (int shift = 0; shift < 32; shift += 8) {
        file += static_cast<char>((text.size() >> shift) & 0xff);
    }
    file += static_cast<char>(0xf0);
    std::size_t rest = text.size() - 15;
    for (; rest >= 255; rest -= 255) {
        file += static_cast<char>(0xff);
    }
    return file + static_cast<char>(rest) + text;
}

TEST(ProcessWindows, TitleOfAFirefoxOnWaylandIsItsSelectedTabsFromItsSessionStore) {
    const std::string session = R"({"selectedWindow": 2, "windows": [
        {"selected": 1, "tabs": [{"index": 1, "entries": [{"title": "첫 창"}]}]},
        {"selected": 2, "tabs": [
            {"index": 1, "entries": [{"title": "다른 탭"}]},
            {"index": 2, "entries": [{"title": "지난 쪽"}, {"title": "인증서 발급 - 연습"}]}]}]})";
    const struct {
        const char* what;
        std::string file;
        std::string title;
    } cases[] = {
        {"the store", mozillaLz4(session), "인증서 발급 - 연습"},
        {"a tab that is not there", mozillaLz4(R"({"windows": [{"selected": 3, "tabs": []}]})"),
         ""},
        {"another magic", "mozLz41" + mozillaLz4(session).substr(7), ""},
        {"a block cut short", mozillaLz4(session).substr(0, 100), ""},
        {"no store", "", ""},
    };
    for (const auto& row : cases) {
        const test::TempFolder profile;
        // Firefox holds its profile's lock file open while it runs.
        const int lock = ::open((profile.path() / ".parentlock").c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(lock, 0);
        if (!row.file.empty()) {
            std::filesystem::create_directory(profile.path() / "sessionstore-backups");
            std::ofstream(profile.path() / "sessionstore-backups/recovery.jsonlz4",
                          std::ios::binary)
                << row.file;
        }
        EXPECT_EQ(Util::Process::GetMainWindowTitle(getpid()), row.title) << row.what;
        ::close(lock);
        EXPECT_EQ(Util::Process::GetMainWindowTitle(getpid()), "") << row.what << ", closed";
    }
}

}  // namespace
