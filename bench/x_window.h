// The game's window seen from a whole-program benchmark's own X connection: found by
// the child's process id, and read back pixel by pixel.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "bench_check.h"
#include "whole_program.h"

namespace x_window {

// The benchmark's own connection to the children's X server.
inline Display* x_display() {
    static Display* shown = [] {
        Display* opened = XOpenDisplay(whole_program::display().c_str());
        if (opened == nullptr) bench_fail("no connection to the X server " + whole_program::display());
        return opened;
    }();
    return shown;
}

// The game's window: the top-level window whose _NET_WM_PID is the child's.
inline Window window_of(int64_t pid) {
    Display* x = x_display();
    const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
    for (int tries = 0; tries < 2000; ++tries) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(x, children[i], pid_atom, 0, 1, False, AnyPropertyType, &type, &format, &items,
                                   &left, &value) == Success &&
                value != nullptr) {
                if (items == 1 && format == 32 && static_cast<int64_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
                    found = children[i];
                XFree(value);
            }
        }
        if (children != nullptr) XFree(children);
        if (found != 0) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bench_fail("the game's window was not found");
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The window's pixel at (x, y) as the X server holds it; black when it cannot be read
// (the window not yet mapped, say).
inline Rgb pixel_at(Window window, int x, int y) {
    XImage* image = XGetImage(x_display(), window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
            static_cast<int>(value & 0xff)};
}

// The window's size; 0 by 0 when it is gone.
inline std::pair<int, int> window_size(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x_display(), window, &attributes) == 0) return {0, 0};
    return {attributes.width, attributes.height};
}

}  // namespace x_window
