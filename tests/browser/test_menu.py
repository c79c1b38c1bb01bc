"""The native menu bar and its accelerators, with the real shell under Xvfb: what the menus
show (read through the accessibility bus, as a screen reader reads them), what the File
and Help items do when chosen with the pointer or the keyboard, and the accelerators
pressed for real with the focus in a text field of the page."""

import threading
import time
import unittest

from gi.repository import Gio, GLib
from Xlib import X, display as xdisplay, error as xerror

from harness import ShellTestCase, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
APP_ORIGIN = "https://" + APP
KEYS_PAGE = "/menu-keys"
PRINT_SIGNAL = "__orvanta_print__"
# How long the page is watched for a second event that must not come.
GRACE_SECONDS = 2

MENUS = ("Orvanta", "File", "Edit", "View", "Help")
# What a person sees in each open menu on Linux, top to bottom; "-" is a separator line.
# The product menu's macOS-only items are absent, and the separators around them collapse
# into one line.
VISIBLE_ENTRIES = {
    "Orvanta": ["About Orvanta", "-", "Quit Orvanta"],
    "File": ["New Project", "Open Script\u2026", "-", "Print\u2026", "-", "Close Window"],
    "Edit": ["Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"],
    "View": ["Reload", "-", "Enter Full Screen"],
    "Help": ["orvanta.com"],
}

# ---------------------------------------------------------------- the accessibility bus

_BUS_FLAGS = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
              | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
_A11Y_BUS_XML = """<node><interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface></node>"""
_ACCESSIBLE = "org.a11y.atspi.Accessible"
_ROOT = "/org/a11y/atspi/accessible/root"
# AT-SPI state bits
_STATE_FOCUSED = 12
_STATE_SHOWING = 25


class AccessibilityBusStandIn:
    """org.a11y.Bus on the fixture's private session bus, naming that same bus as the
    accessibility bus. Qt's accessibility bridge asks for it at start-up and then publishes
    the widget tree there; no AT-SPI registry is needed to read it."""

    def __init__(self, address):
        self.address = address
        self._ready = threading.Event()
        self._failure = None
        self._loop = None
        self._connection = None
        self._thread = threading.Thread(target=self._serve, name="a11y-bus", daemon=True)

    def start(self, timeout=10):
        self._thread.start()
        if not self._ready.wait(timeout) or self._failure:
            raise RuntimeError(f"the org.a11y.Bus stand-in did not start: {self._failure}")
        return self

    def stop(self):
        if self._loop is not None:
            self._loop.quit()
        self._thread.join(10)
        if self._connection is not None:
            self._connection.close_sync(None)

    def _serve(self):
        context = GLib.MainContext.new()
        context.push_thread_default()
        try:
            self._connection = Gio.DBusConnection.new_for_address_sync(
                self.address, _BUS_FLAGS, None, None)
            interface = Gio.DBusNodeInfo.new_for_xml(_A11Y_BUS_XML).interfaces[0]
            self._connection.register_object(
                "/org/a11y/bus", interface,
                lambda *args: args[-1].return_value(GLib.Variant("(s)", (self.address,))),
                None, None)
            self._connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None, 0, 5000, None)
            self._loop = GLib.MainLoop.new(context, False)
        except GLib.Error as e:
            self._failure = e.message
            self._ready.set()
            return
        self._ready.set()
        self._loop.run()


class ShellAccessibility:
    """The shell's accessible objects, read over AT-SPI's D-Bus interfaces."""

    def __init__(self, address, pid, timeout):
        self.bus = Gio.DBusConnection.new_for_address_sync(address, _BUS_FLAGS, None, None)
        self.app = wait_until(lambda: self._find_application(pid), timeout, interval=0.2)
        if not self.app:
            raise LookupError("the shell published no accessible objects")

    def close(self):
        self.bus.close_sync(None)

    def _call(self, name, path, interface, method, args=None):
        return self.bus.call_sync(name, path, interface, method, args, None, 0, 10000,
                                  None).unpack()

    def _find_application(self, pid):
        names = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames")[0]
        for name in names:
            if not name.startswith(":") or name == self.bus.get_unique_name():
                continue
            try:
                owner = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                   GLib.Variant("(s)", (name,)))[0]
                if owner == pid and self._call(name, _ROOT, _ACCESSIBLE, "GetRoleName"):
                    return name
            except GLib.Error:
                continue  # another connection of the shell's, or one that just left
        return None

    def children(self, path):
        return [child for _, child in self._call(self.app, path, _ACCESSIBLE, "GetChildren")[0]]

    def role(self, path):
        return self._call(self.app, path, _ACCESSIBLE, "GetRoleName")[0]

    def name(self, path):
        return self._call(self.app, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (_ACCESSIBLE, "Name")))[0]

    def has_state(self, path, bit):
        low, high = self._call(self.app, path, _ACCESSIBLE, "GetState")[0]
        return bool((low | high << 32) >> bit & 1)

    def extents(self, path):
        """(x, y, width, height) on the screen."""
        return self._call(self.app, path, "org.a11y.atspi.Component", "GetExtents",
                          GLib.Variant("(u)", (0,)))[0]

    def menu_bar(self, window_title="Orvanta"):
        """[(label, bar item, its popup menu)] of the window's menu bar, left to right."""
        frames = [p for p in self.children(_ROOT)
                  if self.role(p) == "frame" and self.name(p) == window_title]
        if len(frames) != 1:
            raise LookupError(f"{len(frames)} accessible windows titled {window_title!r}")
        bars = [p for p in self.children(frames[0]) if self.role(p) == "menu bar"]
        if len(bars) != 1:
            raise LookupError(f"{len(bars)} menu bars in the window")
        menus = []
        for item in self.children(bars[0]):
            popups = self.children(item)
            menus.append((self.name(item), item, popups[0] if popups else None))
        return menus

    def visible_entries(self, popup):
        """[(text, path)] of an open menu as it is drawn: separators as "-"; entries that
        take no room (a separator collapsed into its neighbour) are left out."""
        entries = []
        for path in self.children(popup):
            _, _, width, height = self.extents(path)
            if width <= 0 or height <= 0:
                continue
            entries.append(("-" if self.role(path) == "separator" else self.name(path), path))
        return entries


def popup_windows(display_name):
    """Ids of the mapped override-redirect top-level windows: open menus, among others."""
    d = xdisplay.Display(display_name)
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


class MenuTestCase(ShellTestCase):
    def open_keys_page(self, env=None):
        """Starts the shell, moves it to the keys page (not the start page, so that a
        route or a reload has somewhere to go) and puts the focus into its text field
        with "ab" typed."""
        self.fx.launch(env=env)
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '{KEYS_PAGE}'")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == APP_ORIGIN + KEYS_PAGE))
        self.focus_editor(after=mark)
        mark = self.fx.mark()
        self.fx.type_text("ab")
        self.assertIsNotNone(self.fx.wait_for_report(
            "menu-input", after=mark, where=lambda r: r["value"] == "ab"),
            "typing into the text field did not reach the page")

    def focus_editor(self, after=0):
        self.fx.click_element("editor", after=after)
        self.assertTrue(wait_until(
            lambda: self.fx.run_js("return document.activeElement.id") == "editor",
            scaled(10), interval=0.2), "the text field did not take the focus")

    def keydowns(self, key, after):
        """The keydowns the page saw for that key (any case) after a log position."""
        return [r for r in self.fx.reports("menu-keydown", after=after)
                if r["key"].lower() == key]


class MenuBarTest(MenuTestCase):
    def setUp(self):
        super().setUp()
        self.a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_bus.stop)

    def launch_accessible(self):
        """The shell with its accessibility bridge on, and its menus as read from it."""
        self.open_keys_page(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        return a11y, {label: (item, popup) for label, item, popup in a11y.menu_bar()}

    def open_menu(self, a11y, menus, label):
        popup = menus[label][1]
        self.fx.open_menu(MENUS.index(label))
        self.assertTrue(wait_until(lambda: a11y.has_state(popup, _STATE_SHOWING), scaled(10),
                                   interval=0.1), f"the {label} menu did not open")
        return dict(a11y.visible_entries(popup))

    def click_entry(self, a11y, entries, text):
        x, y, width, height = a11y.extents(entries[text])
        self.fx.click(x + width / 2, y + height / 2)

    def test_menu_bar_reads_as_a_person_sees_it_and_each_menu_opens(self):
        a11y, _ = self.launch_accessible()
        bar = a11y.menu_bar()
        self.assertEqual(tuple(label for label, _, _ in bar), MENUS)

        baseline = popup_windows(self.fx.x.name)
        for position, (label, _, popup) in enumerate(bar):
            with self.subTest(menu=label):
                self.fx.open_menu(position)
                shown = wait_until(lambda: a11y.has_state(popup, _STATE_SHOWING), scaled(10),
                                   interval=0.1)
                self.assertTrue(shown, f"menu position {position} did not open {label}")
                self.assertEqual([other for other, _, p in bar
                                  if a11y.has_state(p, _STATE_SHOWING)], [label])
                self.assertTrue(wait_until(lambda: popup_windows(self.fx.x.name) - baseline,
                                           scaled(5)), "no pop-up window appeared")
                self.assertEqual([text for text, _ in a11y.visible_entries(popup)],
                                 VISIBLE_ENTRIES[label])
                self.fx.press_keys("Escape")
                self.assertTrue(wait_until(lambda: not a11y.has_state(popup, _STATE_SHOWING),
                                           scaled(10), interval=0.1))
                self.assertTrue(wait_until(lambda: not popup_windows(self.fx.x.name) - baseline,
                                           scaled(5)), "the pop-up window stayed")

    def test_file_and_help_items_chosen_with_pointer_and_keyboard(self):
        a11y, menus = self.launch_accessible()

        # Print… (pointer): the page's print path, which the shell's bridge turns into
        # the engine's print dialog
        mark = self.fx.mark()
        entries = self.open_menu(a11y, menus, "File")
        self.click_entry(a11y, entries, "Print\u2026")
        self.assertIsNotNone(self.fx.print_dialog(), "no print dialog")
        self.assertTrue(self.fx.dismiss_print_dialog())
        self.assertEqual([r["title"] for r in self.fx.reports("menu-title", after=mark)
                          if r["title"] == PRINT_SIGNAL], [PRINT_SIGNAL])

        # New Project (pointer)
        mark = self.fx.mark()
        entries = self.open_menu(a11y, menus, "File")
        self.click_entry(a11y, entries, "New Project")
        load = self.fx.wait_for_report("load", after=mark)
        self.assertIsNotNone(load, "New Project loaded no page")
        self.assertEqual(load["page"], APP_ORIGIN + "/projeler")

        # Open Script… (keyboard: down the open menu to the item, then Return)
        mark = self.fx.mark()
        entries = self.open_menu(a11y, menus, "File")
        target = entries["Open Script\u2026"]
        for _ in range(len(entries)):
            if a11y.has_state(target, _STATE_FOCUSED):
                break
            self.fx.press_keys("Down")
            wait_until(lambda: a11y.has_state(target, _STATE_FOCUSED), scaled(2), interval=0.1)
        self.assertTrue(a11y.has_state(target, _STATE_FOCUSED), "the keyboard never reached it")
        self.fx.press_keys("Return")
        load = self.fx.wait_for_report("load", after=mark)
        self.assertIsNotNone(load, "Open Script loaded no page")
        self.assertEqual(load["page"], APP_ORIGIN + "/")
        self.assertEqual([(r["host"], r["path"]) for r in self.fx.navigations(after=mark)],
                         [(APP, "/")], "Open Script should load the root page and nothing else")

        # orvanta.com (pointer): the application's origin in the system browser, with no
        # path, and the window stays where it is
        mark = self.fx.mark()
        entries = self.open_menu(a11y, menus, "Help")
        self.click_entry(a11y, entries, "orvanta.com")
        self.fx.wait_for_open(APP_ORIGIN)
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.recorded_opens(), [APP_ORIGIN])
        self.assertEqual(self.fx.navigations(after=mark), [])

        self.assertEqual(self.fx.diagnostic_lines(), [])

        # Close Window (pointer) ends the shell
        entries = self.open_menu(a11y, menus, "File")
        self.click_entry(a11y, entries, "Close Window")
        self.assertEqual(self.fx.wait_exit(scaled(20)), 0)


class AcceleratorTest(MenuTestCase):
    def test_undo_and_redo_reach_the_page_as_one_synthetic_keydown_each(self):
        self.open_keys_page()
        for keys, shift in (("ctrl+z", False), ("ctrl+shift+z", True)):
            with self.subTest(keys=keys):
                self.assertEqual(self.fx.run_js("return document.activeElement.id"), "editor")
                mark = self.fx.mark()
                self.fx.press_keys(keys)
                self.assertIsNotNone(self.fx.wait_for_report(
                    "menu-keydown", after=mark, where=lambda r: r["key"].lower() == "z"),
                    "no keydown for z reached the page")
                time.sleep(GRACE_SECONDS)
                seen = [(r["key"], r["metaKey"], r["ctrlKey"], r["shiftKey"], r["trusted"])
                        for r in self.keydowns("z", mark)]
                # the command's synthetic event only: not the key press itself
                self.assertEqual(seen, [("z", "true", "false", str(shift).lower(), "false")])
                # and the engine's own undo or redo did not touch the text field
                self.assertEqual(self.fx.reports("menu-input", after=mark), [])
                self.assertEqual(self.fx.run_js("return document.getElementById('editor').value"),
                                 "ab")

    def test_reload_and_print_from_the_keyboard(self):
        self.open_keys_page()

        # Control+R: the page shown (not the start page) is requested and loaded again
        mark = self.fx.mark()
        self.fx.press_keys("ctrl+r")
        self.assertIsNotNone(self.fx.wait_for_request(APP, KEYS_PAGE, after=mark),
                             "no second request for the page")
        load = self.fx.wait_for_report("load", after=mark)
        self.assertIsNotNone(load, "the page did not load again")
        self.assertEqual(load["page"], APP_ORIGIN + KEYS_PAGE)
        self.assertEqual([(r["host"], r["path"]) for r in self.fx.navigations(after=mark)],
                         [(APP, KEYS_PAGE)])
        self.assertEqual(self.keydowns("r", mark), [])

        # Control+P: the page's print path once, through the bridge's print signal, and one
        # print dialog
        self.focus_editor(after=mark)
        mark = self.fx.mark()
        self.fx.press_keys("ctrl+p")
        self.assertIsNotNone(self.fx.print_dialog(), "no print dialog")
        self.assertEqual(len(self.fx.x.find_windows("Print")), 1)
        self.assertTrue(self.fx.dismiss_print_dialog(), "the print dialog did not close")
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.x.find_windows("Print"), [], "a second print dialog opened")
        signals = [r for r in self.fx.reports("menu-title", after=mark)
                   if r["title"] == PRINT_SIGNAL]
        self.assertEqual(len(signals), 1, "the page's print path should run exactly once")
        self.assertEqual(self.keydowns("p", mark), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class FullScreenTest(MenuTestCase):
    # full screen is the window manager's to grant
    fixture_options = {"window_manager": True}

    def test_control_f_twice_enters_and_leaves_full_screen(self):
        self.open_keys_page()
        screen_width, screen_height = (
            int(n) for n in self.fx.options["screen"].split("x")[:2])
        windowed = self.fx.window_geometry()
        self.assertNotEqual((windowed.width, windowed.height), (screen_width, screen_height))
        wid = self.fx.window_id()
        mark = self.fx.mark()

        self.fx.press_keys("ctrl+f")
        full = self.fx.x.wait_for_geometry(
            wid, lambda g: (g.width, g.height) == (screen_width, screen_height), scaled(10))
        self.assertEqual(full, (0, 0, screen_width, screen_height), "not in full screen")

        self.assertEqual(self.fx.run_js("return document.activeElement.id"), "editor")
        self.fx.press_keys("ctrl+f")
        back = self.fx.x.wait_for_geometry(wid, lambda g: g == windowed, scaled(10))
        self.assertEqual(back, windowed, "the window did not come back from full screen")
        self.assertEqual(self.keydowns("f", mark), [])


if __name__ == "__main__":
    unittest.main()
