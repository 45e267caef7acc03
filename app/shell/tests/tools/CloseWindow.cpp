// Waits for a top-level window whose title holds the given text and asks it to close, as a
// window manager's close button does (WM_DELETE_WINDOW). Lets a test start the real program,
// see that its window came up, and have it quit the way a user would.
//   close-window TEXT SECONDS [PID]   (PID: only a window of that process)
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<std::string> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!reply) return {};
    const xcb_window_t* first = xcb_query_tree_children(reply.get());
    return {first, first + xcb_query_tree_children_length(reply.get())};
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

constexpr std::chrono::milliseconds settle(1000);

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: close-window TEXT SECONDS [PID]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const uint32_t pid = argc > 3 ? uint32_t(std::atol(argv[3])) : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 60);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "close-window: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING"), netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t netPid = atom(c, "_NET_WM_PID");
    std::vector<std::string> seen;
    // The toolkit may make a window anew as it first shows it: only a window that has stood,
    // viewable, for a moment is the one a user reaches for.
    std::optional<xcb_window_t> candidate;
    int asked = 0;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        // A window manager puts each client window inside a frame of its own: look one level down too.
        std::vector<xcb_window_t> windows = children(c, root);
        for (size_t i = 0, n = windows.size(); i < n; ++i)
            for (xcb_window_t child : children(c, windows[i])) windows.push_back(child);
        seen.clear();
        std::optional<xcb_window_t> found;
        std::string foundTitle;
        for (xcb_window_t window : windows) {
            std::optional<std::string> title = property(c, window, netName, utf8);
            if (!title) title = property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (!title || title->empty()) continue;
            seen.push_back(*title);
            if (title->find(wanted) == std::string::npos || !viewable(c, window)) continue;
            const std::optional<std::string> owner = property(c, window, netPid, XCB_ATOM_CARDINAL);
            if (pid && (!owner || owner->size() != 4 || *reinterpret_cast<const uint32_t*>(owner->data()) != pid))
                continue;
            found = window;
            foundTitle = *title;
        }
        if (found != candidate) {
            candidate = found;
            since = std::chrono::steady_clock::now();
        } else if (candidate && std::chrono::steady_clock::now() - since >= settle) {
            // Asked again while it stands, as a user clicks again on a window that did not close.
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = *candidate;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, *candidate, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(c);
            if (asked == 0) std::printf("closed “%s”\n", foundTitle.c_str());
            ++asked;
            since = std::chrono::steady_clock::now();
        }
        if (asked > 0 && !candidate) {
            std::printf("asked %d times\n", asked);
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::fprintf(stderr, "close-window: no window titled “%s”; seen:", wanted.c_str());
    for (const std::string& title : seen) std::fprintf(stderr, " “%s”", title.c_str());
    std::fprintf(stderr, "\n");
    xcb_disconnect(c);
    return 1;
}
