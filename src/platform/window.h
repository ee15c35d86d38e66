// The game's one window: creation with its OpenGL context, the queue of small input
// events, mouse capture, borderless fullscreen, the title, the clipboard and two
// system queries. Only the game thread calls into this file.
//
// Keys are reported as Windows virtual-key codes on every system (W 87, Space 32,
// Shift 16 and, for the right Shift key, 161 after it, F3 114): that is the contract
// every input handler reads, so the X11 side maps its key symbols onto it.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

enum class WindowEventTag : uint8_t {
    Close = 0,
    Resize = 1,      // a: width, b: height (0 x 0 when minimised)
    Key = 2,         // flag: 1 down, 0 up; a: virtual-key code
    RawMouse = 3,    // a, b: dx, dy as f32 (relative motion only)
    LeftDown = 4,
    LeftUp = 5,
    RightDown = 6,
    RightUp = 7,
    MiddleDown = 8,  // there is no middle-up event
    Wheel = 9,       // a: steps as f32, positive away from the user
    MouseMove = 10,  // a, b: x, y as f32 client pixels
    Char = 11,       // a: Unicode scalar value
    Focus = 12,      // flag: 1 gained, 0 lost
};

// A tag, a flag, two 32-bit values that are unsigned or f32 by tag, and when it
// happened.
struct WindowEvent {
    WindowEventTag tag = WindowEventTag::Close;
    uint8_t flag = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    // Monotonic nanoseconds (clock_monotonic_nanos): the system's own stamp of the input
    // where it gives one, else the moment the pump read it; 0 for an event no pump made.
    uint64_t time_nanos = 0;

    float fa() const { return std::bit_cast<float>(a); }
    float fb() const { return std::bit_cast<float>(b); }
    static WindowEvent plain(WindowEventTag tag, uint8_t flag = 0, uint32_t a = 0, uint32_t b = 0) {
        return {tag, flag, a, b, 0};
    }
    static WindowEvent floats(WindowEventTag tag, float a, float b = 0.0f) {
        return {tag, 0, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b), 0};
    }
    WindowEvent at(uint64_t nanos) const {
        WindowEvent stamped = *this;
        stamped.time_nanos = nanos;
        return stamped;
    }
    bool operator==(const WindowEvent&) const = default;
};
static_assert(sizeof(WindowEvent) == 24);

// Virtual-key codes that code outside this file names.
inline constexpr uint32_t kVkBackspace = 8;
inline constexpr uint32_t kVkShift = 16;
inline constexpr uint32_t kVkCtrl = 17;
inline constexpr uint32_t kVkEscape = 27;
inline constexpr uint32_t kVkF11 = 122;
inline constexpr uint32_t kVkRightShift = 161;
inline constexpr uint32_t kVkMenu = 18;

struct WindowNative;  // the system's handles, in window_<system>.cpp

struct WindowOptions {
    std::string title = "Zarn Client";
    uint32_t width = 1280;  // client area
    uint32_t height = 720;
    bool visible = true;    // false: never shown on screen, for tests and tools
};

struct GameWindow {
    GameWindow();
    GameWindow(GameWindow&&) noexcept;
    GameWindow& operator=(GameWindow&&) noexcept;
    ~GameWindow();

    std::unique_ptr<WindowNative> native;
    uint32_t width = 1;  // client size, each at least 1
    uint32_t height = 1;
    bool mouse_grabbed = false;
    bool fullscreen = false;
    bool has_swap_interval = false;  // the driver can turn vsync on and off
    int gl_major = 0;                // the context's version once it exists
    int gl_minor = 0;
};

// Opens the window; "kon de vensterklasse niet registreren" or "kon het venster niet
// maken" (no display to open on, too).
Result<GameWindow> window_create(const WindowOptions& options = {});

// The core-profile context on the window (4.6, else 4.5, else 4.3), made current on
// this thread with vsync off where the driver lets it be set. Errors: "kon geen
// geschikt beeldformaat vinden", "kon geen OpenGL-context maken. Is het
// stuurprogramma van je grafische kaart geïnstalleerd?", "deze grafische kaart
// ondersteunt geen modern OpenGL", "deze grafische kaart ondersteunt OpenGL 4.3 of
// nieuwer niet. Werk het stuurprogramma bij".
Result<void> gl_context_create(GameWindow& window);

// After the context: relative mouse motion starts arriving as RawMouse and the
// client size is read.
void window_start_input(GameWindow& window);

// The address of a GL entry point, or null. Whether the context offers it is the
// caller's question (render/gl_functions.h decides by version and extensions).
void* gl_load_function(const GameWindow& window, const char* name);

// Turns vsync on (1) or off (0) when the driver allows it.
void window_set_swap_interval(GameWindow& window, int interval);
void window_swap_buffers(GameWindow& window);

// Appends one event to the calling thread's queue, stamped with its time.
void window_push_event(const WindowEvent& event);

// The system's millisecond stamp of the message being handled (X11's event time,
// Win32's GetMessageTime), or nothing for one without; the pushes that follow take it.
void window_set_event_system_time(std::optional<uint32_t> millis);

// Handles every pending system message, then moves the queued events, in arrival
// order, to the end of `events`. A Resize with both sides non-zero becomes the new
// client size; a focus loss while the mouse is grabbed releases it.
void window_pump_events(GameWindow& window, std::vector<WindowEvent>& events);

// Confines and hides the pointer (true) or frees it (false); nothing when unchanged.
void window_grab_mouse(GameWindow& window, bool grab);

// Borderless fullscreen on the window's monitor, and back to the exact windowed place.
void window_toggle_fullscreen(GameWindow& window);

void window_set_title(GameWindow& window, std::string_view title);

// The clipboard's text, or nothing when it holds none.
std::optional<std::string> clipboard_get_text(GameWindow& window);
void clipboard_set_text(GameWindow& window, std::string_view text);
// RGB bytes, 3 a pixel, rows top to bottom. A buffer shorter than width x height x 3
// is refused: nothing is put on the clipboard. True when the clipboard took the image.
bool clipboard_set_image(GameWindow& window, uint32_t width, uint32_t height, std::span<const uint8_t> rgb);

struct MemoryUsage {
    uint64_t resident = 0;  // the process's resident (working-set) bytes; 0 when unknown
    uint64_t total = 0;     // physical memory of the machine; 0 when unknown
};
MemoryUsage process_memory_usage();

// The display's current refresh rate in Hz, 0 when unknown.
uint32_t display_refresh_rate(const GameWindow& window);

// The windows virtual-key code of an X11 key symbol (unshifted), 0 for keys without one.
uint32_t virtual_key_for_keysym(uint32_t keysym);

// The Char event a typed code point gives, or nothing: controls (below 32, DEL and
// 128..159), surrogate halves and characters outside the basic plane give none.
std::optional<WindowEvent> char_event_for(uint32_t code_point);
