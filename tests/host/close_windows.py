#!/usr/bin/env python3
"""Closes every window that shows on the X display, as a user closing it by
its title bar would: a second after it is mapped, the window is asked to
close (WM_DELETE_WINDOW), and asked again while it stays. Runs until it is
ended. The display is the one DISPLAY names (a virtual one, under xvfb-run);
only libX11 is used, through ctypes.
"""
import ctypes
import sys
import time

SHOWN_FOR = 1.0   # seconds a window is up before it is closed
ASK_AGAIN = 3.0   # seconds before a window that stays is asked again

xlib = ctypes.CDLL("libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs


CLIENT_MESSAGE = 33
IS_VIEWABLE = 2

xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(WindowAttributes)]
xlib.XGetWMProtocols.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.POINTER(Atom)),
                                 ctypes.POINTER(ctypes.c_int)]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(ClientMessage)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window may go between being listed and being asked: that is no failure.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
xlib.XSetErrorHandler(ERROR_HANDLER)


def top_level_windows(display, root):
    root_return, parent_return = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not xlib.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent_return),
                           ctypes.byref(children), ctypes.byref(count)):
        return []
    windows = [children[i] for i in range(count.value)]
    if children:
        xlib.XFree(children)
    return windows


def closable(display, window, delete_window):
    attributes = WindowAttributes()
    if not xlib.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return False
    if attributes.map_state != IS_VIEWABLE or attributes.override_redirect:
        return False
    protocols = ctypes.POINTER(Atom)()
    count = ctypes.c_int()
    if not xlib.XGetWMProtocols(display, window, ctypes.byref(protocols), ctypes.byref(count)):
        return False
    found = any(protocols[i] == delete_window for i in range(count.value))
    xlib.XFree(protocols)
    return found


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        print("close_windows: no X display to watch (DISPLAY is not set or does not answer)", file=sys.stderr)
        return 1
    root = xlib.XDefaultRootWindow(display)
    protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete_window = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    first_seen, last_asked = {}, {}
    while True:
        now = time.monotonic()
        shown = [w for w in top_level_windows(display, root) if closable(display, w, delete_window)]
        for window in shown:
            first_seen.setdefault(window, now)
            if now - first_seen[window] < SHOWN_FOR or now - last_asked.get(window, -ASK_AGAIN) < ASK_AGAIN:
                continue
            message = ClientMessage(type=CLIENT_MESSAGE, window=window, message_type=protocols, format=32)
            message.data[0] = delete_window
            xlib.XSendEvent(display, window, 0, 0, ctypes.byref(message))
            last_asked[window] = now
        for gone in set(first_seen) - set(shown):
            first_seen.pop(gone)
            last_asked.pop(gone, None)
        xlib.XSync(display, 0)
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
