/*
 * Opens four shared libraries with dlopen, looks up the listed functions by name and hands out one
 * table of pointers. load_all goes through the libraries in order and stops at the first failure,
 * leaving later parts of the table null. x11_library_load gives the table out only when the
 * failure text is empty.
 */
#include "platform/x11_library_linux.h"

#include <dlfcn.h>

#include <string>

namespace {

constexpr const char* kNeeded = "het spelvenster heeft X11 en OpenGL nodig, maar ";
constexpr const char* kInstall = " (Debian: apt install libx11-6 libxi6 libxrandr2 libgl1)";

struct Loaded {
    X11Library functions;
    std::string failure;  // empty when every library and function was found
};

// Opens one library and fills its part of the table; the failure text otherwise.
template <class Fill>
std::string open_library(const char* file, Fill fill) {
    // RTLD_NOW binds the library's own undefined symbols here, so a broken dependency fails now
    // and not in a later call. The handle stays open because the table points into the library.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return kNeeded + std::string(file) + " ontbreekt" + kInstall;
    std::string missing;
    fill([&](const char* name) {
        void* symbol = dlsym(handle, name);
        if (symbol == nullptr && missing.empty()) missing = name;
        return symbol;
    });
    if (!missing.empty()) return kNeeded + std::string(file) + " mist " + missing + kInstall;
    return {};
}

Loaded load_all() {
    Loaded loaded;
    X11Library& t = loaded.functions;
// XFlush, for example, becomes t.XFlush = find("XFlush"), cast to that member's own pointer type.
#define ZARN_X11_RESOLVE(name) t.name = reinterpret_cast<decltype(t.name)>(find(#name));
    const auto x11 = [&](auto find) { ZARN_X11_FUNCTIONS(ZARN_X11_RESOLVE) };
    const auto xi = [&](auto find) { ZARN_XI_FUNCTIONS(ZARN_X11_RESOLVE) };
    const auto xrandr = [&](auto find) { ZARN_XRANDR_FUNCTIONS(ZARN_X11_RESOLVE) };
    const auto glx = [&](auto find) { ZARN_GLX_FUNCTIONS(ZARN_X11_RESOLVE) };
#undef ZARN_X11_RESOLVE
    loaded.failure = open_library("libX11.so.6", x11);
    if (loaded.failure.empty()) loaded.failure = open_library("libXi.so.6", xi);
    if (loaded.failure.empty()) loaded.failure = open_library("libXrandr.so.2", xrandr);
    if (loaded.failure.empty()) loaded.failure = open_library("libGL.so.1", glx);
    return loaded;
}

}  // namespace

Result<const X11Library*> x11_library_load() {
    static const Loaded loaded = load_all();
    if (!loaded.failure.empty()) return other_error(loaded.failure);
    return &loaded.functions;
}
