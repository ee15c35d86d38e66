// The window on Win32 with a WGL context: a window class with its own device context,
// the window procedure turning messages into WindowEvents, raw mouse input, cursor
// clipping and borderless fullscreen.
#include <windows.h>
#include <windowsx.h>
// After windows.h, which they need.
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/utf16_win32.h"
#include "platform/window.h"
#include "platform/window_hide.h"
#include "platform/window_queue.h"

namespace {

// These values come from the WGL extension registry and are defined here because windows.h does
// not carry them.
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x00000001;

using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapIntervalExt = BOOL(WINAPI*)(int);
using GetIntegerv = void(WINAPI*)(unsigned int, int*);

constexpr const wchar_t* kClassName = L"ToviClientWindow";
// AdjustWindowRect and CreateWindowExW must see the same style, or the client area would miss the
// requested size by the difference in frame.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

}  // namespace

// Filled in two stages: window_create sets the window and device context, gl_context_create the
// rest. A handle stays null until its step succeeds, so the destructor can clear up after a setup
// that stopped halfway.
struct WindowNative {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    HMODULE opengl32 = nullptr;
    SwapIntervalExt swap_interval = nullptr;
    // The style and outer rectangle, in screen coordinates, that the window returns to when it
    // leaves fullscreen.
    struct Saved {
        LONG_PTR style;
        RECT rect;
    };
    std::optional<Saved> windowed;  // present while fullscreen
};

// Defaulted here rather than inline, because the owning pointer needs the complete WindowNative to
// destroy it.
GameWindow::GameWindow() = default;
GameWindow::GameWindow(GameWindow&&) noexcept = default;
GameWindow& GameWindow::operator=(GameWindow&&) noexcept = default;

// Undoes the setup in reverse: the context stops being current before it is deleted, and the
// device context goes back before its window is destroyed. A moved-from or released GameWindow has
// no native part and does nothing. Must run on the thread that made the window, since
// DestroyWindow refuses others.
GameWindow::~GameWindow() {
    if (!native) return;
    WindowNative& n = *native;
    if (n.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(n.context);
    }
    if (n.dc != nullptr) ReleaseDC(n.window, n.dc);
    if (n.window != nullptr) DestroyWindow(n.window);
    if (n.opengl32 != nullptr) FreeLibrary(n.opengl32);
}

namespace {

// window_proc has no GameWindow at hand, so it can only queue; the window's own state changes
// later, in window_take_queued_events.
void push(WindowEventTag tag, uint8_t flag = 0, uint32_t a = 0, uint32_t b = 0) {
    window_push_event(WindowEvent::plain(tag, flag, a, b));
}

// The right Shift gives two events, the general VK_SHIFT and then kVkRightShift. With lparam
// 0x00360001 the shift and mask leave 0x36, so both are queued; the left key's scan code 0x2A
// queues only the first.
void push_key(WPARAM wparam, LPARAM lparam, bool down) {
    push(WindowEventTag::Key, down ? 1 : 0, static_cast<uint32_t>(wparam));
    // Windows reports both Shift keys as VK_SHIFT; the right one has scan code 0x36.
    if (wparam == VK_SHIFT && ((lparam >> 16) & 0xFF) == 0x36) push(WindowEventTag::Key, down ? 1 : 0, kVkRightShift);
}

// The input messages come through the pump's PeekMessageW, which sets their time;
// the sent ones (size, focus, close) would read a stale one, so they take the pump's.
std::optional<uint32_t> message_time(UINT message) {
    // WM_INPUT needs its own test: it is 0x00FF, just below WM_KEYFIRST at 0x0100.
    const bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                       (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_INPUT;
    if (!input) return std::nullopt;
    // Milliseconds since the system started, wrapping after about 49.7 days; compare two times by
    // unsigned subtraction.
    return static_cast<uint32_t>(GetMessageTime());
}

// Runs inside DispatchMessageW, but Windows also calls it directly from within CreateWindowExW,
// SetWindowPos and DestroyWindow, so events can be queued outside the pump. A case that breaks
// still gets the default handling; one that returns 0 suppresses it.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Set before the switch, so that whatever this message pushes carries its time.
    window_set_event_system_time(message_time(message));
    switch (message) {
        case WM_SIZE:
            // The client size is packed in one value: 0x02D00500 is 1280 wide and 720 high. A
            // minimised window reports 0 by 0.
            push(WindowEventTag::Resize, 0, LOWORD(lparam), HIWORD(lparam));
            break;
        case WM_SETFOCUS:
            push(WindowEventTag::Focus, 1);
            break;
        case WM_KILLFOCUS:
            push(WindowEventTag::Focus, 0);
            break;
        // Returning 0 keeps DefWindowProcW from destroying the window.
        case WM_CLOSE:
            // The game decides; the window stays.
            push(WindowEventTag::Close);
            return 0;
        case WM_INPUT: {
            // Aligned for the handles in RAWINPUT. A report too large for the buffer makes
            // GetRawInputData return -1 and is dropped.
            alignas(8) BYTE buffer[64];
            UINT size = sizeof(buffer);
            const UINT got = GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, buffer, &size,
                                             sizeof(RAWINPUTHEADER));
            const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer);
            // The failure value has to be tested by itself, since as an unsigned number it would
            // pass the size test. With the 24-byte header of a 64-bit build, 44 bytes reach
            // exactly to the end of lLastY, the last field read. Absolute reports hold positions
            // instead of movement, and reports of a button alone have zero movement; neither gives
            // an event.
            if (got != static_cast<UINT>(-1) && got >= 44 && raw->header.dwType == RIM_TYPEMOUSE &&
                (raw->data.mouse.usFlags & MOUSE_MOVE_ABSOLUTE) == 0 &&
                (raw->data.mouse.lLastX != 0 || raw->data.mouse.lLastY != 0)) {
                window_push_event(WindowEvent::floats(WindowEventTag::RawMouse,
                                                      static_cast<float>(raw->data.mouse.lLastX),
                                                      static_cast<float>(raw->data.mouse.lLastY)));
            }
            // Goes on to DefWindowProcW, which Windows requires for the cleanup of foreground raw
            // input.
            break;
        }
        case WM_KEYDOWN:
        // Keys pressed while Alt is down arrive as the SYS messages. They still reach the default
        // handling, so Alt+F4 ends up as WM_CLOSE.
        case WM_SYSKEYDOWN:
            if ((lparam & (1 << 30)) == 0) push_key(wparam, lparam, true);  // bit 30: an auto-repeat
            // Alt alone would open the window menu and stall the game until released.
            if (wparam == VK_MENU) return 0;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            push_key(wparam, lparam, false);
            if (wparam == VK_MENU) return 0;
            break;
        case WM_CHAR:
            // Each message holds one UTF-16 unit, so a character above U+FFFF takes two messages,
            // high half first. An empty result queues nothing.
            if (auto event = char_event_for(static_cast<uint32_t>(wparam) & 0xFFFF)) window_push_event(*event);
            break;
        case WM_MOUSEMOVE:
            // The macros keep the sign: during a drag the pointer can be left of or above the
            // client area, and LOWORD would turn -5 into 65531.
            window_push_event(WindowEvent::floats(WindowEventTag::MouseMove, static_cast<float>(GET_X_LPARAM(lparam)),
                                                  static_cast<float>(GET_Y_LPARAM(lparam))));
            break;
        case WM_LBUTTONDOWN:
            // With the mouse captured, a drag that ends outside the window still delivers its
            // WM_LBUTTONUP.
            SetCapture(window);
            push(WindowEventTag::LeftDown);
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            push(WindowEventTag::LeftUp);
            break;
        case WM_RBUTTONDOWN:
            push(WindowEventTag::RightDown);
            break;
        case WM_RBUTTONUP:
            push(WindowEventTag::RightUp);
            break;
        case WM_MBUTTONDOWN:
            push(WindowEventTag::MiddleDown);
            break;
        case WM_MOUSEWHEEL:
            // One notch is 120, so the event counts notches, negative towards the user. A finer
            // wheel gives fractions: 30 becomes 0.25.
            window_push_event(WindowEvent::floats(
                WindowEventTag::Wheel, static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / 120.0f));
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// ClipCursor takes screen coordinates, so both client corners are converted: a 1280 by 720 client
// area at (100, 50) gives {100, 50, 1380, 770}. The clip stays put on the screen when the window
// moves, hence the renewals.
void clip_to_client(HWND window) {
    RECT rect;
    GetClientRect(window, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    const RECT screen = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ClipCursor(&screen);
}

// The clipboard may hold any UTF-16, unpaired halves included; those become U+FFFD.
std::string wide_to_utf8_lossy(std::wstring_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins the halves: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // low half is then skipped, or it would be read again as unpaired.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A joined pair is at least 0x10000, so only a lone half can still be in this range.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        utf8_append(out, cp);
    }
    return out;
}

}  // namespace

Result<GameWindow> window_create(const WindowOptions& options) {
    // Must come before the window is made; otherwise Windows scales the window and reports sizes
    // that are not real pixels.
    SetProcessDPIAware();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    // The window keeps one device context for its whole life, so the pixel format and the GL
    // context stay tied to the one stored in WindowNative.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW;
    window_class.lpszClassName = kClassName;
    // A second window in one process (tests) finds the class already there.
    if (RegisterClassW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return other_error("kon de vensterklasse niet registreren");
    }
    const DWORD style = kWindowStyle | (options.visible ? WS_VISIBLE : 0);
    RECT rect = {0, 0, static_cast<LONG>(options.width), static_cast<LONG>(options.height)};
    // Grows the client rectangle to the outer one, whose left and top become negative. With a
    // frame of 8 and a top of 31, 1280 by 720 becomes {-8, -31, 1288, 728}, so the differences
    // below give 1296 by 759.
    AdjustWindowRect(&rect, style, FALSE);
    const std::wstring title = utf8_to_wide(options.title);
    HWND handle = CreateWindowExW(0, kClassName, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (handle == nullptr) return other_error("kon het venster niet maken");
    GameWindow out;
    out.native = std::make_unique<WindowNative>();
    out.native->window = handle;
    out.native->dc = GetDC(handle);
    // The requested size, at least 1; window_start_input replaces it with what Windows actually
    // gave.
    out.width = std::max<uint32_t>(options.width, 1);
    out.height = std::max<uint32_t>(options.height, 1);
    return out;
}

// Works in two steps, because wglGetProcAddress answers only while a context is current: a legacy
// context is made to find the modern creation function, then replaced. On success the new context
// is current on the calling thread.
Result<void> gl_context_create(GameWindow& window) {
    WindowNative& n = *window.native;
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    const int index = ChoosePixelFormat(n.dc, &format);
    // A window's pixel format can be set only once, so another format would need a new window.
    if (index == 0 || !SetPixelFormat(n.dc, index, &format)) return other_error("kon geen geschikt beeldformaat vinden");
    HGLRC legacy = wglCreateContext(n.dc);
    if (legacy == nullptr || !wglMakeCurrent(n.dc, legacy)) {
        if (legacy != nullptr) wglDeleteContext(legacy);
        return other_error(
            "kon geen OpenGL-context maken. Is het stuurprogramma van je grafische kaart geïnstalleerd?");
    }
    auto create = reinterpret_cast<CreateContextAttribs>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (create == nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        return other_error("deze grafische kaart ondersteunt geen modern OpenGL");
    }
    // Newest first: a driver that stops at 4.5 returns null for 4.6 and then gets 4.5. The
    // attribute list ends with a 0.
    for (const int minor : {6, 5, 3}) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                                  WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
        n.context = create(n.dc, nullptr, attributes);
        if (n.context != nullptr) break;
    }
    if (n.context == nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        return other_error("deze grafische kaart ondersteunt OpenGL 4.3 of nieuwer niet. Werk het stuurprogramma bij");
    }
    // The new context takes over before the legacy one is deleted, so the thread is never left
    // without one here.
    wglMakeCurrent(n.dc, n.context);
    wglDeleteContext(legacy);
    // Loaded before the first gl_load_function call: glGetIntegerv is an OpenGL 1.1 function and
    // is found through this handle.
    n.opengl32 = LoadLibraryA("opengl32.dll");
    auto get_integer = reinterpret_cast<GetIntegerv>(gl_load_function(window, "glGetIntegerv"));
    if (get_integer != nullptr) {
        get_integer(0x821B, &window.gl_major);  // GL_MAJOR_VERSION
        get_integer(0x821C, &window.gl_minor);  // GL_MINOR_VERSION
    }
    n.swap_interval = reinterpret_cast<SwapIntervalExt>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    window.has_swap_interval = n.swap_interval != nullptr;
    // Interval 0 means that swaps do not wait for the vertical blank.
    window_set_swap_interval(window, 0);
    return {};
}

// Needs a current context. The result is null when neither the driver nor opengl32.dll has the
// name.
void* gl_load_function(const GameWindow& window, const char* name) {
    void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
    // Drivers answer 0, 1, 2, 3 or -1 for what they do not export themselves; the
    // OpenGL 1.1 functions live in opengl32.dll.
    const auto value = reinterpret_cast<intptr_t>(address);
    // The comparison is signed, so this one test covers 0 to 3 as well as -1.
    if (value <= 3 && window.native->opengl32 != nullptr) {
        address = reinterpret_cast<void*>(GetProcAddress(window.native->opengl32, name));
    } else if (value <= 3) {
        // Turns answers such as 2 into null, so that callers have one value to check.
        address = nullptr;
    }
    return address;
}

// Applies to the context current on the calling thread, and does nothing if the driver lacks the
// extension.
void window_set_swap_interval(GameWindow& window, int interval) {
    if (window.native->swap_interval != nullptr) window.native->swap_interval(interval);
}

void window_swap_buffers(GameWindow& window) { SwapBuffers(window.native->dc); }

void window_start_input(GameWindow& window) {
    WindowNative& n = *window.native;
    RAWINPUTDEVICE mouse{};
    mouse.usUsagePage = 1;
    mouse.usUsage = 2;
    // Without flags, raw input arrives only while the window is in the foreground, and the
    // ordinary mouse messages keep coming beside it.
    mouse.dwFlags = 0;
    mouse.hwndTarget = n.window;
    RegisterRawInputDevices(&mouse, 1, sizeof(mouse));
    RECT rect;
    if (GetClientRect(n.window, &rect)) {
        // At least 1, since a minimised window has an empty client area.
        window.width = static_cast<uint32_t>(std::max<LONG>(rect.right - rect.left, 1));
        window.height = static_cast<uint32_t>(std::max<LONG>(rect.bottom - rect.top, 1));
    }
}

// Empties the thread's message queue without waiting; window_proc queues the events, and they are
// handed over once after the loop. While the user drags or resizes the window, DispatchMessageW
// can stay inside Windows' own loop, and the events gathered there come out in one batch.
void window_pump_events(GameWindow& window, std::vector<WindowEvent>& events) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Posts the WM_CHAR for a key press, which this same loop then picks up.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    window_take_queued_events(window, events);
}

void window_system_grab_start(GameWindow& window) {
    clip_to_client(window.native->window);
    // ShowCursor keeps a count instead of a state, so each start needs exactly one end; two starts
    // and one end would leave the pointer hidden.
    ShowCursor(FALSE);
}

void window_system_renew_clip(GameWindow& window) { clip_to_client(window.native->window); }

void window_system_grab_end(GameWindow&) {
    ClipCursor(nullptr);
    ShowCursor(TRUE);
}

void window_toggle_fullscreen(GameWindow& window) {
    WindowNative& n = *window.native;
    if (n.windowed) {
        // Copied first, because the reset destroys the stored value.
        const WindowNative::Saved saved = *n.windowed;
        n.windowed.reset();
        SetWindowLongPtrW(n.window, GWL_STYLE, saved.style);
        // SWP_FRAMECHANGED makes Windows recompute the frame; a changed style alone does not.
        SetWindowPos(n.window, nullptr, saved.rect.left, saved.rect.top, saved.rect.right - saved.rect.left,
                     saved.rect.bottom - saved.rect.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        window.fullscreen = false;
    } else {
        const LONG_PTR style = GetWindowLongPtrW(n.window, GWL_STYLE);
        RECT rect;
        GetWindowRect(n.window, &rect);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        // Fails before anything has changed, so the window simply stays windowed.
        if (!GetMonitorInfoW(MonitorFromWindow(n.window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        // The mask clears the bits of WS_OVERLAPPEDWINDOW and keeps others such as WS_VISIBLE, so
        // the window does not vanish.
        SetWindowLongPtrW(n.window, GWL_STYLE, (style & 0x7F30FFFF) | WS_POPUP);
        // The whole monitor, taskbar included. Its left and top need not be 0 on a second monitor.
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(n.window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        n.windowed = WindowNative::Saved{style, rect};
        window.fullscreen = true;
    }
    // The client area has moved in both directions of the toggle, so the old clip no longer fits.
    if (window.mouse_grabbed) window_system_renew_clip(window);
}

void window_set_title(GameWindow& window, std::string_view title) {
    SetWindowTextW(window.native->window, utf8_to_wide(title).c_str());
}

void window_hide(GameWindow& window) { ShowWindow(window.native->window, SW_HIDE); }

// Deliberately not freed: the process ends soon after, and takes it all at once.
void window_leave_to_process_end(GameWindow& window) { (void)window.native.release(); }

// No value means that the clipboard could not be opened or read as text; an empty text gives an
// empty string.
std::optional<std::string> clipboard_get_text(GameWindow&) {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::string> text;
    // The clipboard keeps ownership of this block: it is unlocked but not freed, and its text is
    // copied out before the clipboard closes.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // In UTF-16 units. The block's size bounds the search in case another program left out
            // the closing zero.
            const size_t limit = GlobalSize(data) / 2;
            size_t length = 0;
            while (length < limit && units[length] != 0) ++length;
            text = wide_to_utf8_lossy(std::wstring_view(units, length));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void clipboard_set_text(GameWindow&, std::string_view text) {
    const std::wstring wide = utf8_to_wide(text);
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // Includes the closing zero: "abc" takes 8 bytes.
    const size_t bytes = (wide.size() + 1) * 2;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* memory = GlobalLock(block)) {
            std::memcpy(memory, wide.c_str(), bytes);
            GlobalUnlock(block);
            // Once accepted, the block belongs to the system; it is freed here only after a
            // refusal.
            if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

// Expects tightly packed RGB rows, top row first, and builds a device-independent bitmap: a
// 40-byte header and then four bytes per pixel. A 2 by 2 image reads 12 bytes and makes a block of
// 56. Returns true only if the clipboard took the block.
bool clipboard_set_image(GameWindow&, uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
    const uint64_t pixels = uint64_t{width} * height;
    if (rgb.size() < pixels * 3 || pixels * 4 + 40 > 0xFFFFFFFFu) return false;
    if (!OpenClipboard(nullptr)) return false;
    bool taken = false;
    // From here the old contents are gone, even if a later step fails.
    EmptyClipboard();
    const size_t bytes = 40 + static_cast<size_t>(pixels) * 4;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (auto* memory = static_cast<uint8_t*>(GlobalLock(block))) {
            BITMAPINFOHEADER header{};
            header.biSize = 40;
            header.biWidth = static_cast<LONG>(width);
            // A positive height means that the bottom row comes first, which is why the rows are
            // copied in reverse.
            header.biHeight = static_cast<LONG>(height);
            header.biPlanes = 1;
            // Four bytes per pixel keep each row a multiple of four, as the format demands,
            // without padding.
            header.biBitCount = 32;
            header.biCompression = BI_RGB;
            header.biSizeImage = static_cast<DWORD>(pixels * 4);
            std::memcpy(memory, &header, 40);
            uint8_t* out = memory + 40;
            // Tests before it decrements, so height 3 visits rows 2, 1 and 0, and the unsigned
            // counter is not used after wrapping.
            for (uint32_t row = height; row-- > 0;) {
                const uint8_t* pixel = rgb.data() + static_cast<size_t>(row) * width * 3;
                for (uint32_t x = 0; x < width; ++x, pixel += 3) {
                    *out++ = pixel[2];
                    *out++ = pixel[1];
                    *out++ = pixel[0];
                    *out++ = 255;
                }
            }
            GlobalUnlock(block);
            if (SetClipboardData(CF_DIB, block) == nullptr) GlobalFree(block);
            else taken = true;
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
    return taken;
}

// Both figures are in bytes. Each query needs its structure's size filled in first, and one that
// fails leaves its field at the initial value.
MemoryUsage process_memory_usage() {
    MemoryUsage usage;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) usage.resident = counters.WorkingSetSize;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) usage.total = status.ullTotalPhys;
    return usage;
}

// In hertz, or 0 if the mode cannot be read. Windows may also report 0 or 1 for the hardware's
// default rate, so neither is a real frequency.
uint32_t display_refresh_rate(const GameWindow&) {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    return mode.dmDisplayFrequency;
}
