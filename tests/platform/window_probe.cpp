// Opens the game window through the platform layer and prints every WindowEvent, one
// line each, until the window is closed. The input tests drive it with xdotool and
// compare the lines with their table, the same table for the Linux and the Windows
// program. A left click grabs the mouse, as the game does; the line "grab 0" shows the
// platform letting go of it again.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"

namespace {

void print_event(const WindowEvent& e) {
    switch (e.tag) {
        case WindowEventTag::Close: std::printf("Close\n"); break;
        case WindowEventTag::Resize: std::printf("Resize %u %u\n", e.a, e.b); break;
        case WindowEventTag::Key: std::printf("Key %u %u\n", e.flag, e.a); break;
        case WindowEventTag::RawMouse: std::printf("RawMouse\n"); break;
        case WindowEventTag::LeftDown: std::printf("LeftDown\n"); break;
        case WindowEventTag::LeftUp: std::printf("LeftUp\n"); break;
        case WindowEventTag::RightDown: std::printf("RightDown\n"); break;
        case WindowEventTag::RightUp: std::printf("RightUp\n"); break;
        case WindowEventTag::MiddleDown: std::printf("MiddleDown\n"); break;
        case WindowEventTag::Wheel: std::printf("Wheel %g\n", static_cast<double>(e.fa())); break;
        case WindowEventTag::MouseMove:
            std::printf("MouseMove %g %g\n", static_cast<double>(e.fa()), static_cast<double>(e.fb()));
            break;
        case WindowEventTag::Char: std::printf("Char %u\n", e.a); break;
        case WindowEventTag::Focus: std::printf("Focus %u\n", e.flag); break;
    }
}

}  // namespace

int main() {
    WindowOptions options;
    options.title = "Zarn probe";
    options.width = 320;
    options.height = 240;
    auto window = window_create(options);
    if (!window) {
        std::fprintf(stderr, "%s\n", window.error().message.c_str());
        return 1;
    }
    window_start_input(*window);
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<WindowEvent> events;
    bool grabbed = false;
    while (true) {
        events.clear();
        window_pump_events(*window, events);
        // A grab the pump let go of (focus loss) shows before this batch's events, one
        // made here right after the press that made it.
        const auto report_grab = [&] {
            if (grabbed == window->mouse_grabbed) return;
            grabbed = window->mouse_grabbed;
            std::printf("grab %d\n", grabbed ? 1 : 0);
        };
        for (const WindowEvent& e : events) {
            print_event(e);
            if (e.tag == WindowEventTag::Close) return 0;
            if (e.tag == WindowEventTag::LeftDown) window_grab_mouse(*window, true);
            report_grab();
        }
        report_grab();
        std::fflush(stdout);
        clock_sleep_millis(2);  // a probe, not a game: no need to spin
    }
}
