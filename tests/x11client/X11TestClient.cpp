// A plain X client for the real-desktop tests: one window of a known colour, in a process of its own, so the
// tests see a foreign window with its own pid. It runs until killed.
//
// Usage: nokto_x11_client RRGGBB X Y WIDTH HEIGHT TITLE [KIND [CLASS]]
// KIND is one of normal (the default), an EWMH window type (dock, dialog, utility, menu, tooltip, desktop),
// above (the "above" state), override (an untyped override-redirect window), nopid (no _NET_WM_PID) or
// letterbox (a film picture of busy grey tiles between bars of the window's colour, an eighth of its height
// at the top and at the bottom), or dock-top / dock-bottom (a dock that reserves its height along that edge).
// CLASS names the window's class (the program it passes for).
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Paints the picture between the bars: 8 x 8 tiles of greys that change from tile to tile in both
// directions, so no row or column of the picture is flat.
void drawLetterboxPicture(xcb_connection_t* c, xcb_window_t window, int width, int height) {
    const int bar = height / 8;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    for (int level = 0; level < 128; ++level) {
        std::vector<xcb_rectangle_t> tiles;
        for (int y = bar; y < height - bar; y += 8)
            for (int x = 0; x < width; x += 8)
                if ((x / 8 * 37 + y / 8 * 91) % 128 == level)
                    tiles.push_back({std::int16_t(x), std::int16_t(y), 8, std::uint16_t(std::min(8, height - bar - y))});
        const std::uint32_t grey = std::uint32_t(60 + level);
        const std::uint32_t pixel = grey << 16 | grey << 8 | grey;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
        xcb_poly_fill_rectangle(c, window, gc, std::uint32_t(tiles.size()), tiles.data());
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
}

int main(int argc, char** argv) {
    if (argc < 7 || argc > 9) {
        std::fprintf(stderr, "usage: %s RRGGBB X Y WIDTH HEIGHT TITLE [KIND [CLASS]]\n", argv[0]);
        return 2;
    }
    const std::uint32_t colour = std::uint32_t(std::strtoul(argv[1], nullptr, 16));
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const std::string title = argv[6];
    const std::string kind = argc >= 8 ? argv[7] : "normal";
    const std::string className = argc >= 9 ? argv[8] : "TestClient";

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, kind == "override" ? 1u : 0u,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    auto intern = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    const std::uint32_t pid = std::uint32_t(getpid());
    if (kind != "nopid")
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (kind == "above") {
        const xcb_atom_t above = intern("_NET_WM_STATE_ABOVE");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    } else if (kind == "dock-top" || kind == "dock-bottom") {
        const xcb_atom_t dock = intern("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        const std::uint32_t strut[] = {0, 0, kind == "dock-top" ? std::uint32_t(height) : 0u,
                                       kind == "dock-bottom" ? std::uint32_t(height) : 0u};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    } else if (kind == "frameless") {
        // Motif hints without decorations: the window manager draws no frame, so the window is its client.
        const std::uint32_t motif[] = {2, 0, 0, 0, 0};
        const xcb_atom_t motifHints = intern("_MOTIF_WM_HINTS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifHints, motifHints, 32, 5, motif);
    } else if (kind != "normal" && kind != "override" && kind != "nopid" && kind != "letterbox") {
        std::string typeName = "_NET_WM_WINDOW_TYPE_";
        for (char ch : kind)
            typeName.push_back(char(ch - 'a' + 'A'));
        const xcb_atom_t type = intern(typeName.c_str());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern("_NET_WM_NAME"), intern("UTF8_STRING"), 8,
                        std::uint32_t(title.size()), title.data());
    std::string windowClass = "testclient";
    windowClass.push_back('\0');
    windowClass += className;
    windowClass.push_back('\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(windowClass.size()), windowClass.data());
    // The window manager keeps the position and size the program asks for; static gravity puts the client
    // area itself (not its frame) at the position.
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
    xcb_icccm_set_wm_normal_hints(c, window, &hints);

    xcb_map_window(c, window);
    xcb_flush(c);
    std::printf("%u\n", window);
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if (kind == "letterbox" && (event->response_type & 0x7F) == XCB_EXPOSE)
            drawLetterboxPicture(c, window, width, height);
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
