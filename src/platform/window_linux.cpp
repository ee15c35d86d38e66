// The window on X11 with a GLX context. X11 has no window class, no per-window device
// context and no raw-input registration; what the game needs of those comes from
// GLX frame-buffer configurations, the WM_DELETE_WINDOW protocol, XInput2 raw motion
// and XKB's detectable auto-repeat.
#include <X11/Xatom.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "base/utf8.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_hide.h"
#include "platform/window_queue.h"
#include "platform/x11_library_linux.h"

#ifndef GLX_CONTEXT_MAJOR_VERSION_ARB
// Older GLX headers lack these names; the values are the ones the ARB_create_context extensions
// fix.
#define GLX_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define GLX_CONTEXT_MINOR_VERSION_ARB 0x2092
#endif
#ifndef GLX_CONTEXT_PROFILE_MASK_ARB
#define GLX_CONTEXT_PROFILE_MASK_ARB 0x9126
#define GLX_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#endif

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);
using GetIntegerv = void (*)(unsigned int, int*);

constexpr const char* kWindowFailed = "kon het venster niet maken";

// Set when the first window opens; everything below that calls X11 or GLX has a window.
const X11Library* xl = nullptr;

}  // namespace

// Plain handles without a destructor of their own: ~GameWindow frees them, which is why releasing
// the pointer is enough to leave everything to the process's end. Zero or null means "not made"
// and is tested before freeing.
struct WindowNative {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    // Stays null when no configuration fits; gl_context_create turns that into its error.
    GLXFBConfig fbconfig = nullptr;
    GLXContext context = nullptr;
    XIM input_method = nullptr;
    XIC input_context = nullptr;
    Cursor invisible_cursor = 0;
    // The major opcode that marks XInput events. It is -1 until window_start_input finds a usable
    // extension, and then no GenericEvent matches it.
    int xi_opcode = -1;
    // Looked up once in window_create. It decides who gives the window the keyboard and how
    // fullscreen is done.
    bool has_window_manager = false;
    // At most one of these two is set, the EXT form first; with both null vsync cannot be changed.
    SwapIntervalExt swap_interval_ext = nullptr;
    SwapIntervalMesa swap_interval_mesa = nullptr;

    // Atoms are numbers the X server gives to names, so they are interned for each connection.
    Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, net_wm_state = 0, net_wm_state_fullscreen = 0;
    Atom utf8_string = 0, clipboard = 0, targets = 0, image_bmp = 0, transfer = 0;

    std::set<unsigned> held_keys;      // key codes down, so an auto-repeat is recognised
    std::map<int, bool> absolute_devices;  // XInput2 device id -> reports absolute positions
    bool focused = false;
    uint32_t configured_width = 0;     // last size reported, so moves give no Resize
    uint32_t configured_height = 0;
    int saved_x = 0, saved_y = 0;      // windowed place while fullscreen without a manager
    uint32_t saved_width = 0, saved_height = 0;

    std::string clipboard_text;        // what this window offers while it owns CLIPBOARD
    std::vector<uint8_t> clipboard_bmp;
    // Says which of the two buffers answers a request; each setter fills its own and clears the
    // other.
    bool clipboard_is_image = false;
};

// Defined here and not in the header, because unique_ptr needs the complete WindowNative to
// destroy it.
GameWindow::GameWindow() = default;
GameWindow::GameWindow(GameWindow&&) noexcept = default;
GameWindow& GameWindow::operator=(GameWindow&&) noexcept = default;

// Frees in reverse order of dependence: the context before the window it draws to, the window
// before its colormap, and the connection last, since every other call goes through it. A
// moved-from window, or one left to the process's end, has no native part and returns at once.
GameWindow::~GameWindow() {
    if (!native) return;
    WindowNative& n = *native;
    if (n.context != nullptr) {
        // GLX puts off destroying a context while it is current, so it is let go first.
        xl->glXMakeCurrent(n.display, None, nullptr);
        xl->glXDestroyContext(n.display, n.context);
    }
    if (n.input_context != nullptr) xl->XDestroyIC(n.input_context);
    if (n.input_method != nullptr) xl->XCloseIM(n.input_method);
    if (n.invisible_cursor != 0) xl->XFreeCursor(n.display, n.invisible_cursor);
    if (n.window != 0) xl->XDestroyWindow(n.display, n.window);
    if (n.colormap != 0) xl->XFreeColormap(n.display, n.colormap);
    xl->XCloseDisplay(n.display);
}

namespace {

// A manager that follows the EWMH convention puts this property on the root window, holding one
// window id. Passing True asks for the atom without creating it: when no client ever named it, no
// such manager has run on this server.
bool window_manager_running(Display* display) {
    const Atom check = xl->XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = xl->XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    // A property of another type than XA_WINDOW comes back with count 0, so it does not pass for a
    // manager.
    const bool found = status == Success && data != nullptr && count == 1;
    if (data != nullptr) xl->XFree(data);
    return found;
}

// The single bit is 0 and the bitmap serves as both shape and mask, so no pixel of the cursor is
// drawn and the colour does not matter. The pixmap can be freed at once; the cursor does not
// depend on it afterwards.
Cursor make_invisible_cursor(Display* display, Window window) {
    const char empty[1] = {0};
    Pixmap bitmap = xl->XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black{};
    Cursor cursor = xl->XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
    xl->XFreePixmap(display, bitmap);
    return cursor;
}

// Sets both the old WM_NAME and the EWMH name, because managers differ in which they read. The
// length goes along explicitly, so the view needs no closing NUL.
void set_utf8_title(WindowNative& n, std::string_view title) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    xl->XChangeProperty(n.display, n.window, XA_WM_NAME, n.utf8_string, 8, PropModeReplace, bytes, length);
    xl->XChangeProperty(n.display, n.window, n.net_wm_name, n.utf8_string, 8, PropModeReplace, bytes, length);
}

// Glx errors during context creation are answers ("this version is not offered"), not
// faults: while it runs they are recorded instead of ending the program.
bool glx_error_seen = false;
// Xlib calls this when it reads the error from the connection, which can be long after the
// request. That is why gl_context_create calls XSync before it looks at the flag. Xlib ignores the
// return value.
int record_glx_error(Display*, XErrorEvent*) {
    glx_error_seen = true;
    return 0;
}

// Compares whole space-separated words. A plain substring search would find "GLX_EXT_swap_control"
// inside "GLX_EXT_swap_control_tear". A null list counts as empty.
bool has_extension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        // For the last word `end` is npos, and substr then takes all that is left.
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// Once the display is stored in `out`, an early return cleans up through ~GameWindow, which skips
// whatever has not been made yet. The GL context comes later, from gl_context_create, but its
// frame-buffer configuration is settled here.
Result<GameWindow> window_create(const WindowOptions& options) {
    // Has to come first: the destructor and the helpers all call X11 through this pointer.
    xl = TRY(x11_library_load());
    Display* display = xl->XOpenDisplay(nullptr);
    if (display == nullptr) return other_error(kWindowFailed);
    GameWindow out;
    out.native = std::make_unique<WindowNative>();
    WindowNative& n = *out.native;
    n.display = display;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);

    // The pixel format: 32-bit colour without alpha, 24-bit depth, no stencil, double
    // buffered. The window must be made with its visual, so it is chosen here; when
    // none fits the window still opens and the context step reports it.
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    int glx_error_base = 0, glx_event_base = 0;
    // Without GLX the default visual is kept and fbconfig stays null.
    if (xl->glXQueryExtension(display, &glx_error_base, &glx_event_base)) {
        const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                  GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, True, None};
        int count = 0;
        GLXFBConfig* configs = xl->glXChooseFBConfig(display, screen, attributes, &count);
        if (configs != nullptr && count > 0) {
            // glXChooseFBConfig sorts the best match first, so the first entry is taken. A
            // configuration may have no X visual, and then the defaults stay.
            if (XVisualInfo* info = xl->glXGetVisualFromFBConfig(display, configs[0])) {
                n.fbconfig = configs[0];
                visual = info->visual;
                depth = info->depth;
                xl->XFree(info);
            }
        }
        // Frees the array alone; the configuration kept in fbconfig remains valid.
        if (configs != nullptr) xl->XFree(configs);
    }

    // A window whose visual differs from its parent's needs a colormap of that visual and a border
    // pixel of its own, or the server refuses it with BadMatch.
    n.colormap = xl->XCreateColormap(display, root, visual, AllocNone);
    XSetWindowAttributes set{};
    set.colormap = n.colormap;
    set.border_pixel = 0;
    // With no background the server does not paint the window itself, which avoids a flash before
    // the game draws.
    set.background_pixmap = None;
    set.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     StructureNotifyMask | FocusChangeMask | ExposureMask;
    n.window = xl->XCreateWindow(display, root, 0, 0, options.width, options.height, 0, depth, InputOutput, visual,
                             CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &set);
    if (n.window == 0) return other_error(kWindowFailed);

    // False creates a name the server does not know yet, so these atoms are usable even with no
    // other client around.
    n.wm_protocols = xl->XInternAtom(display, "WM_PROTOCOLS", False);
    n.wm_delete = xl->XInternAtom(display, "WM_DELETE_WINDOW", False);
    n.net_wm_name = xl->XInternAtom(display, "_NET_WM_NAME", False);
    n.net_wm_state = xl->XInternAtom(display, "_NET_WM_STATE", False);
    n.net_wm_state_fullscreen = xl->XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    n.utf8_string = xl->XInternAtom(display, "UTF8_STRING", False);
    n.clipboard = xl->XInternAtom(display, "CLIPBOARD", False);
    n.targets = xl->XInternAtom(display, "TARGETS", False);
    n.image_bmp = xl->XInternAtom(display, "image/bmp", False);
    n.transfer = xl->XInternAtom(display, "ZARN_SELECTION", False);
    // Makes the manager send a message when the user closes the window, which handle_event turns
    // into Close. Without it the manager would cut the connection.
    xl->XSetWMProtocols(display, n.window, &n.wm_delete, 1);
    // Xlib expects property data of format 32 as an array of C longs, also where a long has 64
    // bits, so the id cannot stay a pid_t.
    const long pid = static_cast<long>(getpid());
    xl->XChangeProperty(display, n.window, xl->XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    set_utf8_title(n, options.title);
    XClassHint class_hint{const_cast<char*>("zarn"), const_cast<char*>("Zarn")};
    xl->XSetClassHint(display, n.window, &class_hint);
    n.has_window_manager = window_manager_running(display);
    n.invisible_cursor = make_invisible_cursor(display, n.window);

    // A held key repeats as presses alone, without the releases in between.
    Bool detectable = False;
    xl->XkbSetDetectableAutoRepeat(display, True, &detectable);
    // The local input method turns key presses into text (dead keys and compose too);
    // with none the key symbol's own character is used.
    xl->XSetLocaleModifiers("@im=none");
    n.input_method = xl->XOpenIM(display, nullptr, nullptr, nullptr);
    if (n.input_method != nullptr) {
        // In this style the input method needs no drawing area or callbacks from the window. A
        // null context is allowed: push_text then uses the key symbol.
        n.input_context = xl->XCreateIC(n.input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                    n.window, XNFocusWindow, n.window, nullptr);
    }

    out.width = std::max<uint32_t>(options.width, 1);
    out.height = std::max<uint32_t>(options.height, 1);
    // Remembered before the window is mapped, so a first ConfigureNotify with the size asked for
    // gives no Resize.
    n.configured_width = options.width;
    n.configured_height = options.height;
    if (options.visible) {
        xl->XMapWindow(display, n.window);
        // Drawing and input need the window on screen; the map is quick on any server.
        XEvent event;
        // Waits until the server reports the map and takes that event out of the queue, so the
        // first appearance gives no Resize through the pump. Other events stay queued. The
        // predicate has to be a plain function, so the window id travels through `arg`.
        xl->XIfEvent(
            display, &event,
            [](Display*, XEvent* e, XPointer arg) -> Bool {
                return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(arg);
            },
            reinterpret_cast<XPointer>(&n.window));
        // Without a window manager nobody hands out the keyboard; a new top-level
        // window takes it, as it would on Windows.
        if (!n.has_window_manager) xl->XSetInputFocus(display, n.window, RevertToParent, CurrentTime);
    }
    xl->XFlush(display);
    return out;
}

// Tries OpenGL 4.6, 4.5 and 4.3 in turn and keeps the first context the driver gives. The error
// handler belongs to the whole process, so it is swapped for the loop alone and restored before
// any return that follows.
Result<void> gl_context_create(GameWindow& window) {
    WindowNative& n = *window.native;
    if (n.fbconfig == nullptr) return other_error("kon geen geschikt beeldformaat vinden");
    const char* extensions = xl->glXQueryExtensionsString(n.display, DefaultScreen(n.display));
    auto create = reinterpret_cast<CreateContextAttribs>(
        xl->glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    // glXGetProcAddressARB may return an address for a function the driver does not support, so
    // the extension names decide as well.
    if (create == nullptr || !has_extension(extensions, "GLX_ARB_create_context") ||
        !has_extension(extensions, "GLX_ARB_create_context_profile")) {
        return other_error("deze grafische kaart ondersteunt geen modern OpenGL");
    }
    // Errors of earlier requests are brought in now, while the ordinary handler is still set, and
    // do not count against the first attempt.
    xl->XSync(n.display, False);
    glx_error_seen = false;
    auto* previous_handler = xl->XSetErrorHandler(record_glx_error);
    for (const int minor : {6, 5, 3}) {
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, minor,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        glx_error_seen = false;
        GLXContext context = create(n.display, n.fbconfig, nullptr, True, attributes);
        // A refused version shows up as an X error, and after this call that error has arrived. On
        // a driver that stops at 4.5, minor 6 sets the flag, minor 5 passes and the loop ends.
        xl->XSync(n.display, False);
        if (context != nullptr && !glx_error_seen) {
            n.context = context;
            break;
        }
        // A context that came with an error is not kept, so the next version starts clean.
        if (context != nullptr) xl->glXDestroyContext(n.display, context);
    }
    xl->XSync(n.display, False);
    xl->XSetErrorHandler(previous_handler);
    if (n.context == nullptr) {
        return other_error("deze grafische kaart ondersteunt OpenGL 4.3 of nieuwer niet. Werk het stuurprogramma bij");
    }
    // On failure n.context stays set, and ~GameWindow destroys it.
    if (!xl->glXMakeCurrent(n.display, n.window, n.context)) {
        return other_error(
            "kon geen OpenGL-context maken. Is het stuurprogramma van je grafische kaart geïnstalleerd?");
    }
    // The driver may return a later compatible version than the one requested, so the real one is
    // asked from the context. This needs the context to be current.
    auto get_integer = reinterpret_cast<GetIntegerv>(gl_load_function(window, "glGetIntegerv"));
    if (get_integer != nullptr) {
        get_integer(0x821B, &window.gl_major);  // GL_MAJOR_VERSION
        get_integer(0x821C, &window.gl_minor);  // GL_MINOR_VERSION
    }
    if (has_extension(extensions, "GLX_EXT_swap_control")) {
        n.swap_interval_ext = reinterpret_cast<SwapIntervalExt>(gl_load_function(window, "glXSwapIntervalEXT"));
    } else if (has_extension(extensions, "GLX_MESA_swap_control")) {
        n.swap_interval_mesa = reinterpret_cast<SwapIntervalMesa>(gl_load_function(window, "glXSwapIntervalMESA"));
    }
    window.has_swap_interval = n.swap_interval_ext != nullptr || n.swap_interval_mesa != nullptr;
    // Must follow the two lookups above, since it calls whichever function they found.
    window_set_swap_interval(window, 0);
    return {};
}

// GLX addresses do not depend on a context, so the window is not used here.
void* gl_load_function(const GameWindow&, const char* name) {
    return reinterpret_cast<void*>(xl->glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// The EXT form sets the interval of this window's drawable; the MESA form works on the calling
// thread's current context, so that context has to be current. With neither it does nothing.
void window_set_swap_interval(GameWindow& window, int interval) {
    WindowNative& n = *window.native;
    if (n.swap_interval_ext != nullptr) {
        n.swap_interval_ext(n.display, n.window, interval);
    } else if (n.swap_interval_mesa != nullptr) {
        n.swap_interval_mesa(static_cast<unsigned>(interval));
    }
}

void window_swap_buffers(GameWindow& window) { xl->glXSwapBuffers(window.native->display, window.native->window); }

// Asks for XInput2 raw motion and then reads the real client size, which a manager may have chosen
// differently from the one requested. Where XInput2 is missing no RawMouse arrives, while
// MouseMove still does.
void window_start_input(GameWindow& window) {
    WindowNative& n = *window.native;
    int event = 0, error = 0;
    if (xl->XQueryExtension(n.display, "XInputExtension", &n.xi_opcode, &event, &error)) {
        int major = 2, minor = 0;
        // The client has to announce the XInput version it speaks before it selects events.
        if (xl->XIQueryVersion(n.display, &major, &minor) == Success) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawMotion);
            XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
            // Raw events go to the root window and not to a client's own, so they also arrive
            // while another program has the focus; handle_raw_motion drops those.
            xl->XISelectEvents(n.display, DefaultRootWindow(n.display), &mask, 1);
        } else {
            n.xi_opcode = -1;
        }
    } else {
        n.xi_opcode = -1;
    }
    XWindowAttributes attributes{};
    if (xl->XGetWindowAttributes(n.display, n.window, &attributes)) {
        window.width = std::max(attributes.width, 1);
        window.height = std::max(attributes.height, 1);
    }
    xl->XFlush(n.display);
}

namespace {

void push(WindowEventTag tag, uint8_t flag = 0, uint32_t a = 0, uint32_t b = 0) {
    window_push_event(WindowEvent::plain(tag, flag, a, b));
}

// The right Shift key gives two events with the same flag: a press sends 16 and then 161, and a
// release does the same. The key symbol is passed along because the virtual-key code alone no
// longer tells left from right.
void push_key(uint32_t vk, uint32_t keysym, bool down) {
    push(WindowEventTag::Key, down ? 1 : 0, vk);
    if (keysym == 0xFFE2) push(WindowEventTag::Key, down ? 1 : 0, kVkRightShift);  // Shift_R
}

// Turns one key press into zero or more Char events. The input method can give several characters
// at once, or none while a dead key waits for the next press.
void push_text(WindowNative& n, XKeyEvent& key) {
    char buffer[64];
    KeySym keysym = 0;
    std::string text;
    if (n.input_context != nullptr) {
        Status status = 0;
        const int length = xl->Xutf8LookupString(n.input_context, &key, buffer, sizeof(buffer), &keysym, &status);
        // Other statuses mean there are no characters in the buffer, so the text stays empty. The
        // length is in bytes.
        if (status == XLookupChars || status == XLookupBoth) text.assign(buffer, static_cast<size_t>(length));
    } else {
        // Without an input method: the key symbol's character, Latin-1 or a Unicode symbol.
        xl->XLookupString(&key, buffer, sizeof(buffer), &keysym, nullptr);
        // Key symbols in this range equal their Latin-1 code points.
        if ((keysym >= 0x20 && keysym <= 0xFF)) {
            utf8_append(text, static_cast<char32_t>(keysym));
        } else if ((keysym & 0xFF000000) == 0x01000000) {
            utf8_append(text, static_cast<char32_t>(keysym & 0x00FFFFFF));
        }
    }
    for (size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = utf8_decode(text, pos);
        if (ch.valid) {
            // Enter, Backspace and other control characters yield no event here; the game sees
            // them as Key events.
            if (auto event = char_event_for(ch.code_point)) window_push_event(*event);
        }
        // Advances by at least one byte, so the loop ends on broken text too.
        pos += std::max<size_t>(ch.length, 1);
    }
}

// Tells pointers that report positions, such as tablets, from those that report movement. The
// answer is kept per device, because asking the server for each motion event would cost a round
// trip. A device that cannot be queried counts as relative.
bool device_is_absolute(WindowNative& n, int device) {
    auto found = n.absolute_devices.find(device);
    if (found != n.absolute_devices.end()) return found->second;
    bool absolute = false;
    int count = 0;
    if (XIDeviceInfo* info = xl->XIQueryDevice(n.display, device, &count)) {
        for (int c = 0; c < info->num_classes; ++c) {
            if (info->classes[c]->type != XIValuatorClass) continue;
            auto* valuator = reinterpret_cast<XIValuatorClassInfo*>(info->classes[c]);
            // Numbers 0 and 1 are the x and y axes; wheels and other axes do not count.
            if (valuator->number <= 1 && valuator->mode == XIModeAbsolute) absolute = true;
        }
        xl->XIFreeDeviceInfo(info);
    }
    n.absolute_devices[device] = absolute;
    return absolute;
}

// Adds up one RawMouse event from the x and y axes of a raw event. The source id is the physical
// device; the event itself is selected on the master pointer, which stands for several devices.
void handle_raw_motion(WindowNative& n, const XIRawEvent& raw) {
    if (!n.focused || device_is_absolute(n, raw.sourceid)) return;
    double motion[2] = {0.0, 0.0};
    const double* value = raw.raw_values;
    // The values are packed: there is one for each bit set in the mask, not one for each axis, so
    // the pointer moves on for axes that are not used too. With bits 1 and 3 set and values 5 and
    // -1, y becomes 5 and the -1 is skipped.
    for (int axis = 0; axis < raw.valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(raw.valuators.mask, axis)) continue;
        if (axis < 2) motion[axis] = *value;
        ++value;
    }
    // A turn of the wheel can arrive as raw motion without x or y, and gives no event.
    if (motion[0] == 0.0 && motion[1] == 0.0) return;
    window_push_event(WindowEvent::floats(WindowEventTag::RawMouse, static_cast<float>(motion[0]),
                                          static_cast<float>(motion[1])));
}

// Builds a complete BMP file: a 14-byte file header, a 40-byte image header and the pixels. The
// caller must have checked that `rgb` holds width x height x 3 bytes and that the file size fits
// 32 bits. An image of 2 x 1 has 8 pixel bytes and makes a file of 62.
std::vector<uint8_t> bmp_file(uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    const uint32_t image_size = 4 * width * height;
    std::vector<uint8_t> out;
    out.reserve(14 + 40 + image_size);
    // BMP numbers are little-endian: 0x0128 is written as 0x28, 0x01. The 32-bit form writes its
    // low half first.
    auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out.push_back('B');
    out.push_back('M');
    u32(14 + 40 + image_size);
    u32(0);
    u32(14 + 40);
    // The same header and rows as a Windows CF_DIB: 32 bits, bottom-up, BGRA with alpha 255.
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(32);
    u32(0);
    u32(image_size);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // A positive height in the header means that the bottom row comes first. Testing before the
    // decrement lets the unsigned counter end at row 0, and a height of 0 gives no rows. At 4
    // bytes a pixel the rows need no padding.
    for (uint32_t row = height; row-- > 0;) {
        const uint8_t* pixel = rgb.data() + static_cast<size_t>(row) * width * 3;
        for (uint32_t x = 0; x < width; ++x, pixel += 3) {
            out.push_back(pixel[2]);
            out.push_back(pixel[1]);
            out.push_back(pixel[0]);
            out.push_back(255);
        }
    }
    return out;
}

// Hands the clipboard to another program: the data is written to a property on the requestor's
// window, and then a SelectionNotify names that property. For anything not on offer the property
// stays None, which means a refusal. The reply is sent in either case, so the other side need not
// wait for a timeout.
void answer_selection_request(WindowNative& n, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients may leave the property out; the convention is to use the target's name instead.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == n.clipboard) {
        if (request.target == n.targets) {
            // A program usually asks for TARGETS first to learn the formats. The list follows the
            // kind of content held now, text or image.
            std::vector<Atom> offered = {n.targets};
            if (n.clipboard_is_image) {
                offered.push_back(n.image_bmp);
            } else {
                offered.push_back(n.utf8_string);
                offered.push_back(XA_STRING);
            }
            xl->XChangeProperty(n.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
            reply.property = property;
        } else if (!n.clipboard_is_image && (request.target == n.utf8_string || request.target == XA_STRING)) {
            xl->XChangeProperty(n.display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(n.clipboard_text.data()),
                            static_cast<int>(n.clipboard_text.size()));
            reply.property = property;
        } else if (n.clipboard_is_image && request.target == n.image_bmp) {
            xl->XChangeProperty(n.display, request.requestor, property, n.image_bmp, 8, PropModeReplace,
                            n.clipboard_bmp.data(), static_cast<int>(n.clipboard_bmp.size()));
            reply.property = property;
        }
    }
    xl->XSendEvent(n.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

}  // namespace

// Takes the pointer grab anew, confined to the window and with the invisible cursor. It is used
// for the first grab, and again after a resize or a fullscreen switch while the mouse is held.
void window_system_renew_clip(GameWindow& window) {
    WindowNative& n = *window.native;
    xl->XUngrabPointer(n.display, CurrentTime);
    // With True for owner events, mouse events in the window are reported as usual. The
    // asynchronous modes keep event processing running during the grab.
    xl->XGrabPointer(n.display, n.window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, n.window, n.invisible_cursor, CurrentTime);
}

// The cursor is set on the window as well as in the grab, so it also stays hidden over the window
// in the moment between the ungrab and the new grab of a renewal.
void window_system_grab_start(GameWindow& window) {
    window_system_renew_clip(window);
    xl->XDefineCursor(window.native->display, window.native->window, window.native->invisible_cursor);
    xl->XFlush(window.native->display);
}

// Both callers clear mouse_grabbed before they get here.
void window_system_grab_end(GameWindow& window) {
    WindowNative& n = *window.native;
    xl->XUngrabPointer(n.display, CurrentTime);
    xl->XUndefineCursor(n.display, n.window);
    xl->XFlush(n.display);
}

namespace {

// The server's stamp of the input events; the others take the pump's clock.
std::optional<uint32_t> x_event_time(const XEvent& event) {
    // Xlib keeps the time in an unsigned long, but the protocol's milliseconds have 32 bits.
    switch (event.type) {
        case KeyPress:
        case KeyRelease: return static_cast<uint32_t>(event.xkey.time);
        case ButtonPress:
        case ButtonRelease: return static_cast<uint32_t>(event.xbutton.time);
        case MotionNotify: return static_cast<uint32_t>(event.xmotion.time);
        default: return std::nullopt;
    }
}

// Translates one X event into queued window events and keeps the native state (focus, held keys,
// last size) up to date. The stamp is set first, also to nothing, so a push does not take the time
// of the event before it. Changes to GameWindow itself wait for window_take_queued_events.
void handle_event(WindowNative& n, XEvent& event) {
    window_set_event_system_time(x_event_time(event));
    switch (event.type) {
        case ClientMessage:
            if (event.xclient.message_type == n.wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == n.wm_delete) {
                // The window stays open; what happens next is up to the reader of the event.
                push(WindowEventTag::Close);
            }
            break;
        case ConfigureNotify: {
            const auto width = static_cast<uint32_t>(event.xconfigure.width);
            const auto height = static_cast<uint32_t>(event.xconfigure.height);
            if (width != n.configured_width || height != n.configured_height) {
                n.configured_width = width;
                n.configured_height = height;
                push(WindowEventTag::Resize, 0, width, height);
            }
            break;
        }
        case UnmapNotify:
            // Minimised (or hidden): the size a minimised Windows window reports.
            push(WindowEventTag::Resize, 0, 0, 0);
            break;
        case MapNotify:
            // Undoes the 0 x 0 that UnmapNotify reported. The size is unchanged, so no
            // ConfigureNotify need follow to tell the game.
            push(WindowEventTag::Resize, 0, n.configured_width, n.configured_height);
            break;
        case FocusIn:
            // A keyboard grab, for instance by a manager's shortcut, sends focus events with these
            // modes although the focus has not moved.
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) break;
            // X can send more than one FocusIn for a single change; the flag lets through the
            // first.
            if (!n.focused) {
                n.focused = true;
                if (n.input_context != nullptr) xl->XSetICFocus(n.input_context);
                push(WindowEventTag::Focus, 1);
            }
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) break;
            // The focus went to a child of this window, so the program still has it.
            if (event.xfocus.detail == NotifyInferior) break;
            if (n.focused) {
                n.focused = false;
                if (n.input_context != nullptr) xl->XUnsetICFocus(n.input_context);
                // Keys held while the focus goes never see their release here.
                n.held_keys.clear();
                push(WindowEventTag::Focus, 0);
            }
            break;
        case KeyPress: {
            // Index 0 is the symbol without modifiers, so Shift with the A key still gives 'a' and
            // thus code 65.
            const auto keysym = static_cast<uint32_t>(xl->XLookupKeysym(&event.xkey, 0));
            const uint32_t vk = virtual_key_for_keysym(keysym);
            // The insert fails for a key that is already down, so auto-repeat gives no second Key
            // event. The text is pushed outside this test, and so a held key does repeat its
            // characters.
            if (vk != 0 && n.held_keys.insert(event.xkey.keycode).second) push_key(vk, keysym, true);
            push_text(n, event.xkey);
            break;
        }
        case KeyRelease: {
            // Where the server cannot drop the releases of a repeat, a release followed at
            // once by a press of the same key at the same time is one.
            if (xl->XEventsQueued(n.display, QueuedAfterReading) > 0) {
                // XPeekEvent blocks on an empty queue, hence the test before it. The press stays
                // queued, and since the key is still in held_keys it will count as a repeat.
                XEvent next;
                xl->XPeekEvent(n.display, &next);
                if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                    next.xkey.time == event.xkey.time) {
                    break;
                }
            }
            const auto keysym = static_cast<uint32_t>(xl->XLookupKeysym(&event.xkey, 0));
            const uint32_t vk = virtual_key_for_keysym(keysym);
            // A key whose press was not seen, or was forgotten at a focus loss, sends no release.
            if (n.held_keys.erase(event.xkey.keycode) > 0 && vk != 0) push_key(vk, keysym, false);
            break;
        }
        case ButtonPress:
            switch (event.xbutton.button) {
                case Button1: push(WindowEventTag::LeftDown); break;
                case Button2: push(WindowEventTag::MiddleDown); break;
                case Button3: push(WindowEventTag::RightDown); break;
                // X reports each wheel step as a press and release of button 4 (away from the
                // user) or 5. The press counts, and the release is ignored below.
                case Button4: window_push_event(WindowEvent::floats(WindowEventTag::Wheel, 1.0f)); break;
                case Button5: window_push_event(WindowEvent::floats(WindowEventTag::Wheel, -1.0f)); break;
                default: break;
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1) push(WindowEventTag::LeftUp);
            if (event.xbutton.button == Button3) push(WindowEventTag::RightUp);
            break;
        case MotionNotify:
            window_push_event(WindowEvent::floats(WindowEventTag::MouseMove, static_cast<float>(event.xmotion.x),
                                                  static_cast<float>(event.xmotion.y)));
            break;
        case MappingNotify:
            // Another client changed the key map; key symbols are looked up in the new one.
            if (event.xmapping.request != MappingPointer) xl->XRefreshKeyboardMapping(&event.xmapping);
            break;
        case SelectionRequest:
            answer_selection_request(n, event.xselectionrequest);
            break;
        case SelectionClear:
            // Another program has taken the clipboard, so requests no longer come here and the
            // buffers can go.
            if (event.xselectionclear.selection == n.clipboard) {
                n.clipboard_text.clear();
                n.clipboard_bmp.clear();
            }
            break;
        case GenericEvent:
            // The data of a generic event has to be fetched separately, and each successful fetch
            // needs its XFreeEventData.
            if (event.xcookie.extension == n.xi_opcode && xl->XGetEventData(n.display, &event.xcookie)) {
                if (event.xcookie.evtype == XI_RawMotion) {
                    const auto& raw = *static_cast<XIRawEvent*>(event.xcookie.data);
                    // x_event_time finds no stamp for a generic event; the raw event carries its
                    // own, which has to be set before the push.
                    window_set_event_system_time(static_cast<uint32_t>(raw.time));
                    handle_raw_motion(n, raw);
                }
                xl->XFreeEventData(n.display, &event.xcookie);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Runs in two steps: X events become queued window events, and then the queue is applied to the
// window and handed to the caller. A resize or focus loss thus changes the GameWindow before this
// returns.
void window_pump_events(GameWindow& window, std::vector<WindowEvent>& events) {
    WindowNative& n = *window.native;
    // XPending also sends out the buffered requests and reads what has arrived, and does not wait
    // when there is nothing.
    while (xl->XPending(n.display) > 0) {
        XEvent event;
        xl->XNextEvent(n.display, &event);
        // The input method may take a key event for itself (a dead key, a compose step).
        if (xl->XFilterEvent(&event, None)) continue;
        handle_event(n, event);
    }
    window_take_queued_events(window, events);
}

// With a window manager the switch is a request to it; without one the window is moved and resized
// directly, and the saved place brings it back. The new flag is set without waiting, and the size
// follows later as a ConfigureNotify.
void window_toggle_fullscreen(GameWindow& window) {
    WindowNative& n = *window.native;
    const bool on = !window.fullscreen;
    if (n.has_window_manager) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = n.window;
        message.xclient.message_type = n.net_wm_state;
        message.xclient.format = 32;
        message.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        message.xclient.data.l[1] = static_cast<long>(n.net_wm_state_fullscreen);
        message.xclient.data.l[3] = 1;  // a normal application asks
        // The message goes to the root window with these masks because that is where a manager
        // listens for such requests.
        xl->XSendEvent(n.display, DefaultRootWindow(n.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &message);
    } else if (on) {
        // Nobody manages the window: cover the monitor it is on.
        Window child = 0;
        int x = 0, y = 0;
        // Turns the window's own corner (0, 0) into root coordinates, which hold wherever the
        // window sits.
        xl->XTranslateCoordinates(n.display, n.window, DefaultRootWindow(n.display), 0, 0, &x, &y, &child);
        n.saved_x = x;
        n.saved_y = y;
        n.saved_width = n.configured_width;
        n.saved_height = n.configured_height;
        // The whole screen is the fallback for when RandR gives no answer or the centre lies on no
        // monitor.
        int left = 0, top = 0;
        unsigned width = static_cast<unsigned>(DisplayWidth(n.display, DefaultScreen(n.display)));
        unsigned height = static_cast<unsigned>(DisplayHeight(n.display, DefaultScreen(n.display)));
        if (XRRScreenResources* screen = xl->XRRGetScreenResourcesCurrent(n.display, DefaultRootWindow(n.display))) {
            // The monitor under the window's centre is chosen. A window at x 1800 and 1280 wide
            // has its centre at 2440, so with two monitors of 1920 side by side it goes to the
            // second.
            const int centre_x = x + static_cast<int>(n.configured_width / 2);
            const int centre_y = y + static_cast<int>(n.configured_height / 2);
            for (int c = 0; c < screen->ncrtc; ++c) {
                XRRCrtcInfo* crtc = xl->XRRGetCrtcInfo(n.display, screen, screen->crtcs[c]);
                if (crtc == nullptr) continue;
                // A controller without a mode is switched off. The right and bottom edges are
                // exclusive, so a point on the border of two adjacent monitors belongs to one of
                // them.
                if (crtc->mode != None && centre_x >= crtc->x && centre_y >= crtc->y &&
                    centre_x < crtc->x + static_cast<int>(crtc->width) &&
                    centre_y < crtc->y + static_cast<int>(crtc->height)) {
                    left = crtc->x;
                    top = crtc->y;
                    width = crtc->width;
                    height = crtc->height;
                }
                xl->XRRFreeCrtcInfo(crtc);
            }
            xl->XRRFreeScreenResources(screen);
        }
        xl->XMoveResizeWindow(n.display, n.window, left, top, width, height);
    } else {
        xl->XMoveResizeWindow(n.display, n.window, n.saved_x, n.saved_y, n.saved_width, n.saved_height);
    }
    window.fullscreen = on;
    xl->XFlush(n.display);
    if (window.mouse_grabbed) window_system_renew_clip(window);
}

void window_set_title(GameWindow& window, std::string_view title) {
    set_utf8_title(*window.native, title);
    xl->XFlush(window.native->display);
}

void window_hide(GameWindow& window) {
    WindowNative& n = *window.native;
    xl->XUnmapWindow(n.display, n.window);
    // XSync, not XFlush: the server has taken the window away when this returns.
    xl->XSync(n.display, False);
}

// Deliberately not freed: the process ends soon after, and takes it all at once.
void window_leave_to_process_end(GameWindow& window) { (void)window.native.release(); }

// X keeps no clipboard text itself: the owner is asked to write it to a property on this window,
// and the answer comes as an event.
std::optional<std::string> clipboard_get_text(GameWindow& window) {
    WindowNative& n = *window.native;
    // When the window owns the clipboard, the text comes from memory. A request to itself would go
    // unanswered, because the pump does not run during the wait below.
    if (xl->XGetSelectionOwner(n.display, n.clipboard) == n.window) {
        if (n.clipboard_is_image) return std::nullopt;
        return n.clipboard_text;
    }
    xl->XConvertSelection(n.display, n.clipboard, n.utf8_string, n.transfer, n.window, CurrentTime);
    xl->XFlush(n.display);
    // The owner answers through the server; a client that never answers costs half a second.
    XEvent event;
    bool answered = false;
    for (int tries = 0; tries < 250 && !answered; ++tries) {
        // Takes out SelectionNotify alone; input that arrives meanwhile stays queued for the pump.
        if (xl->XCheckTypedWindowEvent(n.display, n.window, SelectionNotify, &event)) {
            answered = true;
        } else {
            clock_sleep_millis(2);
        }
    }
    // None means that there is no owner, or that it cannot give UTF-8 text.
    if (!answered || event.xselection.property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    // The length is in units of 4 bytes, so up to 64 MiB is read. True deletes the property once
    // it has been read to the end. The type test turns away answers that hold no plain text.
    if (xl->XGetWindowProperty(n.display, n.window, n.transfer, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 8 && (type == n.utf8_string || type == XA_STRING)) {
        std::string bytes(reinterpret_cast<const char*>(data), count);
        // Cuts the text at the first NUL; without one, find gives npos and the whole text stays.
        bytes = bytes.substr(0, bytes.find('\0'));
        text = utf8_lossy(bytes);
    }
    if (data != nullptr) xl->XFree(data);
    return text;
}

// Keeps the text and claims ownership; nothing is sent yet. Other programs get it when they ask,
// through answer_selection_request, so it is available as long as the window lives and its events
// are pumped.
void clipboard_set_text(GameWindow& window, std::string_view text) {
    WindowNative& n = *window.native;
    n.clipboard_text = std::string(text);
    n.clipboard_bmp.clear();
    n.clipboard_is_image = false;
    xl->XSetSelectionOwner(n.display, n.clipboard, n.window, CurrentTime);
    xl->XFlush(n.display);
}

bool clipboard_set_image(GameWindow& window, uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    WindowNative& n = *window.native;
    // Computed in 64 bits: 65536 x 65536 would wrap to 0 in 32 and let a short buffer through. For
    // 1920 x 1080 it is 6220800 bytes, and the BMP file takes 8294454.
    const uint64_t needed = uint64_t{width} * height * 3;
    // The 32-bit sizes of the bitmap header bound the image as well.
    if (rgb.size() < needed || uint64_t{width} * height * 4 + 54 > 0xFFFFFFFFu) return false;
    n.clipboard_bmp = bmp_file(width, height, rgb);
    n.clipboard_text.clear();
    n.clipboard_is_image = true;
    xl->XSetSelectionOwner(n.display, n.clipboard, n.window, CurrentTime);
    xl->XFlush(n.display);
    // The server hands the selection to whoever asks last; it may have refused ours.
    return xl->XGetSelectionOwner(n.display, n.clipboard) == n.window;
}

// The second number in statm is the resident size in pages: 5000 pages of 4096 bytes are 20480000
// bytes. The first is read just to get past it. A value that cannot be read stays 0.
MemoryUsage process_memory_usage() {
    MemoryUsage usage;
    const long page = sysconf(_SC_PAGESIZE);
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    if (page > 0 && statm >> size >> resident) usage.resident = resident * static_cast<uint64_t>(page);
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (page > 0 && pages > 0) usage.total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    return usage;
}

// Takes the rate from the first active monitor that gives one, whichever monitor the window is on.
uint32_t display_refresh_rate(const GameWindow& window) {
    const WindowNative& n = *window.native;
    XRRScreenResources* screen = xl->XRRGetScreenResourcesCurrent(n.display, DefaultRootWindow(n.display));
    if (screen == nullptr) return 0;
    uint32_t rate = 0;
    for (int c = 0; c < screen->ncrtc && rate == 0; ++c) {
        XRRCrtcInfo* crtc = xl->XRRGetCrtcInfo(n.display, screen, screen->crtcs[c]);
        if (crtc == nullptr) continue;
        for (int m = 0; m < screen->nmode && crtc->mode != None; ++m) {
            const XRRModeInfo& mode = screen->modes[m];
            // The controller holds just the id of its mode, so the details are looked up in the
            // screen's list. Zero totals are passed over because they would divide by zero.
            if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0) continue;
            // Refresh rate is pixel clock over all pixels of a frame, blanking included: 148500000
            // / (2200 x 1125) = 60. Rounding makes 59.94 into 60.
            rate = static_cast<uint32_t>(
                std::lround(static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal)));
        }
        xl->XRRFreeCrtcInfo(crtc);
    }
    xl->XRRFreeScreenResources(screen);
    return rate;
}
