#include "utilities/x_windows/process_windows.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "utilities/x_windows/firefox_session.h"

namespace Util::Process {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, strlen(name), name),
                              nullptr),
        std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Owned<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t name, xcb_atom_t type) {
    return {xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr),
            std::free};
}

std::string text(const Owned<xcb_get_property_reply_t>& reply) {
    return reply && reply->format == 8
               ? std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()))
               : std::string();
}

/// The programs' own top-level windows. A window manager puts each in a frame of its own, which
/// is what the root holds then, and lists them in _NET_CLIENT_LIST; without one they are the root's
/// children.
std::vector<xcb_window_t> topLevelWindows(xcb_connection_t* x, xcb_window_t root) {
    const xcb_atom_t clientsName = atom(x, "_NET_CLIENT_LIST");
    const Owned<xcb_get_property_reply_t> clients(
        xcb_get_property_reply(
            x, xcb_get_property(x, 0, root, clientsName, XCB_ATOM_WINDOW, 0, UINT32_MAX / 4),
            nullptr),
        std::free);
    if (clients && clients->format == 32 && xcb_get_property_value_length(clients.get()) > 0) {
        const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
        return {first, first + xcb_get_property_value_length(clients.get()) / 4};
    }
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr), std::free);
    if (!tree) {
        return {};
    }
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

std::string xWindowTitle(Id id) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return {};
    }
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    xcb_connection_t* x = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t pidName = atom(x, "_NET_WM_PID");
    const xcb_atom_t titleName = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    for (const xcb_window_t window : topLevelWindows(x, root)) {
        const auto owner = property(x, window, pidName, XCB_ATOM_CARDINAL);
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
            *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) !=
                static_cast<uint32_t>(id)) {
            continue;
        }
        std::string title = text(property(x, window, titleName, utf8));
        if (title.empty()) {
            title = text(property(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
        }
        if (!title.empty()) {
            return title;
        }
    }
    return {};
}

}  // namespace

std::string GetMainWindowTitle(Id id) {
    std::string title = xWindowTitle(id);
    return title.empty() ? FirefoxSessionTitle(id) : title;
}

}  // namespace Util::Process
