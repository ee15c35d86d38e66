#!/usr/bin/env python3
"""Presses and releases one key through XTEST by its key symbol's own key code, with
no modifier added. (xdotool picks a level of the key and may hold Shift for it, which
hides what a lone right Shift key sends.)

A key symbol that no key carries (eacute, U1F600 on a US map) is bound to a free key
code first and stays bound, so the program under test finds it whenever it looks.
(xdotool type binds such a symbol only while it types and takes it back at once, which
races with a slow reader.)

usage: x_fake_key.py KEYSYM_NAME   (such as Shift_R, eacute, U1F600; DISPLAY names the server)
"""
import ctypes
import ctypes.util
import sys


def bind_free_keycode(x11, display, keysym):
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    count = high.value - low.value + 1
    mapping = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    free = 0
    for index in range(count - 1, -1, -1):  # from the top, where the unused codes are
        if all(mapping[index * per.value + level] == 0 for level in range(per.value)):
            free = low.value + index
            break
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFree(mapping)
    if free == 0:
        return 0
    symbols = (ctypes.c_ulong * 2)(keysym, keysym)
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XChangeKeyboardMapping(display, free, 2, symbols, 1)
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSync(display, 0)
    return free


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 1
    name = sys.argv[1]
    if len(name) > 1 and name[0] == "U" and all(c in "0123456789ABCDEFabcdef" for c in name[1:]):
        # Xlib will not name control characters; the Unicode key symbols hold them too.
        keysym = 0x01000000 + int(name[1:], 16)
    else:
        keysym = x11.XStringToKeysym(name.encode())
    if keysym == 0:
        print("unknown key symbol " + name, file=sys.stderr)
        return 1
    code = x11.XKeysymToKeycode(display, keysym)
    if code == 0:
        code = bind_free_keycode(x11, display, keysym)
        if code == 0:
            print("no free key code for " + sys.argv[1], file=sys.stderr)
            return 1
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
