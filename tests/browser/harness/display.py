"""An X display for the shell (its own Xvfb, or the user's) and what the tests do with its
windows: find them by name, read their geometry and size hints, resize, close politely,
press keys, click, take screenshots."""

import collections
import os
import subprocess
import time

from Xlib import X, display as xdisplay, error as xerror, protocol

from . import procs
from .bus import _read_line

Geometry = collections.namedtuple("Geometry", "x y width height")
SizeHints = collections.namedtuple("SizeHints", "min_width min_height max_width max_height")

_TOOL_TIMEOUT = 20


class VirtualDisplay:
    """Xvfb on a free display number (-displayfd). There is no window manager: windows keep
    the size and place they ask for, and nothing enforces size hints."""

    def __init__(self, screen="2560x1600x24"):
        self.screen = screen
        self.proc = None
        self.name = None

    def start(self, timeout=20):
        read_fd, write_fd = os.pipe()
        try:
            self.proc = procs.spawn(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset", "+extension", "RANDR"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd, "rb", buffering=0) as reader:
            number = _read_line(reader, timeout)
        if not number or not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not report a display number")
        self.name = ":" + number.strip()
        return self

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc)
            self.proc = None


class WindowManager:
    """openbox on a display, for tests that need what only a window manager does: full
    screen, maximising, enforcing the size hints on resizes."""

    def __init__(self, display_name):
        self.display_name = display_name
        self.proc = None

    def start(self, timeout=20):
        env = dict(os.environ, DISPLAY=self.display_name)
        self.proc = procs.spawn(["openbox", "--sm-disable"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while not self._running():
            if self.proc.poll() is not None or time.monotonic() >= deadline:
                self.stop()
                raise RuntimeError("the window manager did not start")
            time.sleep(0.05)
        return self

    def _running(self):
        d = xdisplay.Display(self.display_name)
        try:
            check = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                                      X.AnyPropertyType)
            return check is not None
        finally:
            d.close()

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc)
            self.proc = None


class X11:
    """Operations on one X display. Each call opens its own short connection, so nothing
    stays half-used between calls."""

    def __init__(self, name):
        self.name = name

    def _open(self):
        return xdisplay.Display(self.name)

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    # ---------------------------------------------------------------- finding windows
    def find_windows(self, name, viewable=True):
        """Ids of the windows whose title (_NET_WM_NAME or WM_NAME) is exactly name."""
        d = self._open()
        try:
            net_wm_name = d.intern_atom("_NET_WM_NAME")
            utf8 = d.intern_atom("UTF8_STRING")
            found = []
            stack = [d.screen().root]
            while stack:
                w = stack.pop()
                try:
                    title = None
                    prop = w.get_full_property(net_wm_name, utf8)
                    if prop is not None:
                        title = prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
                    if title is None:
                        title = w.get_wm_name()
                        if isinstance(title, bytes):
                            title = title.decode("latin-1")
                    if title == name and (not viewable or w.get_attributes().map_state == X.IsViewable):
                        found.append(w.id)
                    stack.extend(w.query_tree().children)
                except xerror.BadWindow:
                    continue
            return found
        finally:
            d.close()

    def popup_windows(self):
        """Ids of the mapped override-redirect top-level windows: open menus, among others."""
        d = self._open()
        try:
            found = set()
            for w in d.screen().root.query_tree().children:
                try:
                    attributes = w.get_attributes()
                except xerror.BadWindow:
                    continue
                if attributes.override_redirect and attributes.map_state == X.IsViewable:
                    found.add(w.id)
            return found
        finally:
            d.close()

    def wait_for_window(self, name, timeout, viewable=True):
        deadline = time.monotonic() + timeout
        while True:
            ids = self.find_windows(name, viewable)
            if ids:
                return ids[0]
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.1)

    def window_title(self, wid):
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            prop = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
            if prop is not None:
                return prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
            return w.get_wm_name()
        finally:
            d.close()

    def wm_class(self, wid):
        """The window's WM_CLASS as (instance, class)."""
        d = self._open()
        try:
            return tuple(d.create_resource_object("window", wid).get_wm_class() or (None, None))
        finally:
            d.close()

    def window_pid(self, wid):
        """The process id the window's owner announced (_NET_WM_PID), or None."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            prop = w.get_full_property(d.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
            return int(prop.value[0]) if prop is not None and len(prop.value) else None
        except xerror.BadWindow:
            return None
        finally:
            d.close()

    def text_property(self, wid, name):
        """A UTF-8 or Latin-1 text property of the window; None where it is not set."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            prop = w.get_full_property(d.intern_atom(name), X.AnyPropertyType)
            if prop is None:
                return None
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        finally:
            d.close()

    def window_icons(self, wid):
        """The images of the window's _NET_WM_ICON: (width, height, [ARGB pixel, ...])
        each, ARGB as 32-bit numbers, not premultiplied, rows from the top."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            prop = w.get_full_property(d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType,
                                       sizehint=1 << 20)
            values = list(prop.value) if prop is not None else []
        finally:
            d.close()
        icons = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons.append((width, height, values[2:2 + width * height]))
            values = values[2 + width * height:]
        return icons

    # ---------------------------------------------------------------- geometry
    def geometry(self, wid):
        """Position on the screen and size of the window, in device pixels."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            g = w.get_geometry()
            pos = w.translate_coords(d.screen().root, 0, 0)
            return Geometry(-pos.x, -pos.y, g.width, g.height)
        finally:
            d.close()

    def size_hints(self, wid):
        """The minimum and maximum size the window asks the window manager to keep (device
        pixels); None where the window sets none."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            hints = w.get_wm_normal_hints()
            if hints is None:
                return SizeHints(None, None, None, None)
            has_min = bool(hints.flags & 16)  # PMinSize
            has_max = bool(hints.flags & 32)  # PMaxSize
            return SizeHints(hints.min_width if has_min else None,
                             hints.min_height if has_min else None,
                             hints.max_width if has_max else None,
                             hints.max_height if has_max else None)
        finally:
            d.close()

    def frame_extents(self, wid):
        """(left, right, top, bottom): what the window manager's frame adds on each side
        (its title bar on top), from _NET_FRAME_EXTENTS; None where no window manager set it."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            prop = w.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
            return tuple(prop.value) if prop is not None and len(prop.value) == 4 else None
        finally:
            d.close()

    def resize(self, wid, width, height):
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            w.configure(width=width, height=height)
            d.sync()
        finally:
            d.close()

    def wait_for_geometry(self, wid, check, timeout):
        """Polls the window's geometry until check(geometry) holds; returns the last one."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                g = self.geometry(wid)
            except xerror.BadWindow:
                return None
            if check(g) or time.monotonic() >= deadline:
                return g
            time.sleep(0.05)

    # ---------------------------------------------------------------- input
    def close_window(self, wid):
        """What a window manager sends when the user clicks the close button."""
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            w.send_event(event, event_mask=X.NoEventMask)
            d.sync()
        finally:
            d.close()

    def active_window(self):
        """The window the window manager says is active (_NET_ACTIVE_WINDOW), or None."""
        d = self._open()
        try:
            prop = d.screen().root.get_full_property(d.intern_atom("_NET_ACTIVE_WINDOW"), X.AnyPropertyType)
            return prop.value[0] if prop is not None and len(prop.value) and prop.value[0] else None
        finally:
            d.close()

    def map_window(self, name):
        """Maps a plain top-level window of that title (something else for the window manager
        to make active); returns its id. It outlives this short connection (kept by the
        server) and lasts until the display ends."""
        d = self._open()
        try:
            d.set_close_down_mode(X.RetainPermanent)
            root = d.screen().root
            w = root.create_window(100, 100, 300, 200, 0, d.screen().root_depth,
                                   background_pixel=d.screen().white_pixel)
            w.set_wm_name(name)
            w.change_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"), 8, name.encode())
            w.set_wm_protocols([d.intern_atom("WM_DELETE_WINDOW")])
            w.map()
            d.sync()
            return w.id
        finally:
            d.close()

    def focus(self, wid):
        d = self._open()
        try:
            w = d.create_resource_object("window", wid)
            w.set_input_focus(X.RevertToParent, X.CurrentTime)
            d.sync()
        finally:
            d.close()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True,
                              text=True, timeout=_TOOL_TIMEOUT)

    def press_keys(self, *keys, wid=None, delay_ms=30):
        """Real key presses (XTEST) for xdotool key names such as 'ctrl+z' or 'Return'; with
        wid, that window gets the input focus first."""
        if wid is not None:
            self.focus(wid)
        result = self.xdotool("key", "--delay", str(delay_ms), *keys)
        if result.returncode != 0:
            raise RuntimeError("xdotool key failed: " + result.stderr)

    def type_text(self, text, wid=None):
        if wid is not None:
            self.focus(wid)
        result = self.xdotool("type", "--delay", "20", text)
        if result.returncode != 0:
            raise RuntimeError("xdotool type failed: " + result.stderr)

    def click(self, x, y, button=1, modifiers=()):
        """A real pointer click at screen position (x, y); modifiers are xdotool key names
        held during the click, such as 'ctrl'."""
        args = ["mousemove", str(int(x)), str(int(y))]
        for key in modifiers:
            args += ["keydown", key]
        args += ["click", str(button)]
        for key in reversed(modifiers):
            args += ["keyup", key]
        result = self.xdotool(*args)
        if result.returncode != 0:
            raise RuntimeError("xdotool click failed: " + result.stderr)

    def clipboard_text(self, timeout=5):
        """The CLIPBOARD selection as UTF-8 text (what Control+C copied), or None."""
        d = xdisplay.Display(self.name)
        try:
            window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            clipboard = d.intern_atom("CLIPBOARD")
            utf8 = d.intern_atom("UTF8_STRING")
            prop = d.intern_atom("ORVANTA_TEST_CLIP")
            window.convert_selection(clipboard, utf8, prop, X.CurrentTime)
            d.flush()
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                while d.pending_events():
                    event = d.next_event()
                    if event.type == X.SelectionNotify:
                        if event.property == X.NONE:
                            return None
                        data = window.get_full_property(prop, X.AnyPropertyType)
                        return data.value.decode("utf-8", "replace") if data else None
                time.sleep(0.05)
            return None
        finally:
            d.close()

    # ---------------------------------------------------------------- pictures
    def screenshot(self, path, region=None):
        """A PNG of the screen, or of region (a Geometry) of it. Taken from the root window
        so that pop-ups over the region (an open menu) are in the picture."""
        argv = ["import", "-display", self.name, "-window", "root"]
        if region is not None:
            argv += ["-crop", "%dx%d+%d+%d" % (region.width, region.height, region.x, region.y),
                     "+repage"]
        subprocess.run(argv + [path], check=True, capture_output=True, timeout=60)
        return path
