// For the Linux window only: the X11, XInput2, RandR and GLX functions it calls,
// loaded when the first window opens. The program itself does not link these
// libraries, so its text commands start on a server that has none of them.
#pragma once

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include "base/error.h"

#define ZARN_X11_FUNCTIONS(F)                                                                                \
    F(XChangeProperty) F(XCheckTypedWindowEvent) F(XCloseDisplay) F(XCloseIM) F(XConvertSelection)         \
    F(XCreateBitmapFromData) F(XCreateColormap) F(XCreateIC) F(XCreatePixmapCursor) F(XCreateWindow)       \
    F(XDefineCursor) F(XDestroyIC) F(XDestroyWindow) F(XEventsQueued) F(XFilterEvent) F(XFlush) F(XFree)   \
    F(XFreeColormap) F(XFreeCursor) F(XFreeEventData) F(XFreePixmap) F(XGetEventData)                      \
    F(XGetSelectionOwner) F(XGetWindowAttributes) F(XGetWindowProperty) F(XGrabPointer) F(XIfEvent)        \
    F(XInternAtom) F(XLookupKeysym) F(XLookupString) F(XMapWindow) F(XMoveResizeWindow) F(XNextEvent)      \
    F(XOpenDisplay) F(XOpenIM) F(XPeekEvent) F(XPending) F(XQueryExtension) F(XRefreshKeyboardMapping)     \
    F(XSendEvent) F(XSetClassHint) F(XSetErrorHandler) F(XSetICFocus) F(XSetInputFocus)                    \
    F(XSetLocaleModifiers) F(XSetSelectionOwner) F(XSetWMProtocols) F(XSync) F(XTranslateCoordinates)      \
    F(XUndefineCursor) F(XUngrabPointer) F(XUnmapWindow) F(XUnsetICFocus) F(XkbSetDetectableAutoRepeat)    \
    F(Xutf8LookupString)
#define ZARN_XI_FUNCTIONS(F) F(XIFreeDeviceInfo) F(XIQueryDevice) F(XIQueryVersion) F(XISelectEvents)
#define ZARN_XRANDR_FUNCTIONS(F) \
    F(XRRFreeCrtcInfo) F(XRRFreeScreenResources) F(XRRGetCrtcInfo) F(XRRGetScreenResourcesCurrent)
#define ZARN_GLX_FUNCTIONS(F)                                                                                \
    F(glXChooseFBConfig) F(glXDestroyContext) F(glXGetProcAddressARB) F(glXGetVisualFromFBConfig)          \
    F(glXMakeCurrent) F(glXQueryExtension) F(glXQueryExtensionsString) F(glXSwapBuffers)

struct X11Library {
#define ZARN_X11_POINTER(name) decltype(&::name) name = nullptr;
    ZARN_X11_FUNCTIONS(ZARN_X11_POINTER)
    ZARN_XI_FUNCTIONS(ZARN_X11_POINTER)
    ZARN_XRANDR_FUNCTIONS(ZARN_X11_POINTER)
    ZARN_GLX_FUNCTIONS(ZARN_X11_POINTER)
#undef ZARN_X11_POINTER
};

// The libraries by their run-time names, loaded once for the whole program and kept;
// a later call gives the first call's answer. The error names the library or the
// function that is missing, in Dutch.
Result<const X11Library*> x11_library_load();
