"""The shell with a screen reader and from the keyboard alone, with the real engine under Xvfb:
the application's page in the accessibility tree whenever the desktop's accessibility bus says
an assistive technology is active (read over AT-SPI, as a screen reader reads it), the menu
bar from the keyboard (F10, a lone Alt, access keys), and full screen left with Escape and F11
however it was entered."""

import re
import time
import unittest

from gi.repository import GLib

from harness import ShellTestCase, scaled
from harness.accessibility import (ROOT, STATE_FOCUSED, STATE_SHOWING, AccessibilityBusStandIn,
                                   AccessibilityStatusStandIn, EventRegistryStandIn,
                                   ShellAccessibility)
from harness.events import wait_until
from harness.fixture import needs_x

APP_ORIGIN = "https://app.orvanta.com"
# What a screen reader must find of /reader: (AT-SPI roles it may have, name).
READER_OBJECTS = (
    ({"heading"}, "Projeler listesi"),
    ({"link"}, "Bütün projeler"),
    ({"push button"}, "Yeni proje ekle"),
    ({"entry", "text"}, "Proje adı"),
)
MENUS = ("Orvanta", "File", "Edit", "View", "Help")
TRIES = 10
# How long a focus that moved is watched for a move back that must not come: the menu bar
# used to lose the focus to the page 10-190 ms after a lone Alt.
SETTLE_SECONDS = 0.5
# How long the page is busy when Alt goes down, one value a try: the engine's copy of the key
# comes back that much later, and the menu bar once took a copy that came back after the
# user's release for another press (here at about 16 ms).
PAGE_BUSY_MS = tuple(range(0, 4 * TRIES, 4))
FULLSCREEN_NOTICE = "Press Esc to leave full screen"


def engine_version(fx):
    """(major, minor) of the Qt WebEngine the shell runs, from its user agent."""
    agent = fx.run_js("return navigator.userAgent")
    found = re.search(r"QtWebEngine/(\d+)\.(\d+)", agent)
    if not found:
        raise LookupError(f"no Qt WebEngine version in the user agent {agent!r}")
    return int(found.group(1)), int(found.group(2))


def page_objects(a11y):
    """{(role, name)} of every accessible object in the shell's tree."""
    found = set()
    for path in a11y.descendants(ROOT):
        try:
            found.add((a11y.role(path), a11y.name(path)))
        except GLib.Error:
            continue  # gone while the page changed
    return found


def missing_objects(found):
    return [(roles, name) for roles, name in READER_OBJECTS
            if not any((role, name) in found for role in roles)]


class EngineAccessibilityTest(ShellTestCase):
    """The desktop's switches as the accessibility bus launcher shows them; the shell is
    started without Qt's QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as a user starts it."""

    def setUp(self):
        super().setUp()
        self.fx.server.site.stand_ins["/projeler"] = "/reader"
        self.launcher = AccessibilityStatusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.launcher.stop)
        registry = EventRegistryStandIn(self.fx.bus.address).start()
        self.addCleanup(registry.stop)

    def launch_reader(self):
        mark = self.fx.mark()
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark), "the page did not load")
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        return a11y

    def assert_page_in_tree(self, a11y):
        found = set()

        def complete():
            found.clear()
            found.update(page_objects(a11y))
            return not missing_objects(found)
        self.assertTrue(wait_until(complete, scaled(20), interval=0.5),
                        f"missing {missing_objects(found)}; the tree has {sorted(found)}")

    def test_the_page_is_in_the_tree_when_an_assistive_technology_is_active_at_start(self):
        # a screen reader, and any other client (a magnifier, an inspector)
        for switch in ("ScreenReaderEnabled", "IsEnabled"):
            with self.subTest(switch=switch):
                self.launcher.status = {"IsEnabled": False, "ScreenReaderEnabled": False, switch: True}
                self.assert_page_in_tree(self.launch_reader())

    def test_the_page_is_in_the_tree_when_an_assistive_technology_starts_later(self):
        for switch in ("ScreenReaderEnabled", "IsEnabled"):
            with self.subTest(switch=switch):
                self.launcher.status = {"IsEnabled": False, "ScreenReaderEnabled": False}
                mark = self.fx.mark()
                self.fx.launch()
                self.assertIsNotNone(self.fx.wait_for_report("load", after=mark), "the page did not load")
                if engine_version(self.fx) < (6, 8):
                    self.skipTest("Qt 6.4's accessibility bridge reads the desktop's switches only at "
                                  "start (README, Accessibility); Qt 6.8's follows them")
                self.launcher.set(**{switch: True})
                a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
                self.addCleanup(a11y.close)
                self.assert_page_in_tree(a11y)


class KeyboardTestCase(ShellTestCase):
    """The shell on the keys page with Qt's accessibility on, and its menu bar read from the
    accessibility bus."""

    def launch_accessible(self):
        bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(bus.stop)
        registry = EventRegistryStandIn(self.fx.bus.address).start()
        self.addCleanup(registry.stop)
        self.fx.server.site.stand_ins["/projeler"] = "/menu-keys"
        self.fx.launch(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the page did not load")
        self.fx.click_element("editor")
        self.assertTrue(wait_until(self.page_has_focus, scaled(10), interval=0.2),
                        "the text field did not take the focus")
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        return a11y

    def page_has_focus(self):
        return self.fx.run_js(
            "return document.hasFocus() && document.activeElement.id === 'editor'") == "true"


@needs_x("real key presses")
class MenuBarKeysTest(KeyboardTestCase):
    def bar(self, a11y):
        frames = [p for p in a11y.children(ROOT)
                  if a11y.role(p) == "frame" and a11y.name(p) == "Orvanta"]
        return [p for p in a11y.children(frames[0]) if a11y.role(p) == "menu bar"][0]

    def close_menu(self, a11y, popup):
        """Escape closes the open menu, a second one leaves the menu bar for the page."""
        self.fx.press_keys("Escape")
        self.assertTrue(wait_until(lambda: not a11y.has_state(popup, STATE_SHOWING),
                                   scaled(10), interval=0.05))
        self.fx.press_keys("Escape")
        self.assertTrue(wait_until(self.page_has_focus, scaled(10), interval=0.1),
                        "the focus did not go back to the page")

    def test_menu_titles_read_as_their_words(self):
        a11y = self.launch_accessible()
        # the access key underlines a letter; the name stays the menu's words
        self.assertEqual(tuple(label for label, _, _ in a11y.menu_bar()), MENUS)

    def page_busy_on_alt(self, ms):
        self.fx.run_js(f"window.altBusyMs = {ms}; return 1")

    def test_alt_and_a_letter_opens_each_menu(self):
        a11y = self.launch_accessible()
        bar = a11y.menu_bar()
        # each menu twice, with the page busier at each try
        for attempt, busy in enumerate(PAGE_BUSY_MS):
            letter, (label, _, popup) = "ofevh"[attempt % 5], bar[attempt % 5]
            with self.subTest(menu=label, page_busy_ms=busy):
                self.page_busy_on_alt(busy)
                self.fx.press_keys(f"alt+{letter}")
                self.assertTrue(wait_until(lambda: a11y.has_state(popup, STATE_SHOWING),
                                           scaled(10), interval=0.1), f"Alt+{letter} did not open {label}")
                self.assertEqual([other for other, _, p in bar if a11y.has_state(p, STATE_SHOWING)],
                                 [label])
                self.close_menu(a11y, popup)

    def test_f10_opens_the_first_menu_every_time(self):
        a11y = self.launch_accessible()
        _, _, first = a11y.menu_bar()[0]
        for attempt in range(TRIES):
            with self.subTest(attempt=attempt):
                self.fx.press_keys("F10")
                self.assertTrue(wait_until(lambda: a11y.has_state(first, STATE_SHOWING),
                                           scaled(10), interval=0.05), "F10 opened no menu")
                time.sleep(SETTLE_SECONDS)
                self.assertTrue(a11y.has_state(first, STATE_SHOWING), "the menu closed again")
                self.close_menu(a11y, first)

    def test_a_lone_alt_moves_the_focus_to_the_menu_bar_and_back_every_time(self):
        a11y = self.launch_accessible()
        bar = self.bar(a11y)
        for leave, busy in zip(["alt", "Escape"] * (TRIES // 2), PAGE_BUSY_MS):
            with self.subTest(leave=leave, page_busy_ms=busy):
                self.page_busy_on_alt(busy)
                self.fx.press_keys("alt")
                self.assertTrue(wait_until(lambda: a11y.has_state(bar, STATE_FOCUSED), scaled(10),
                                           interval=0.05), "Alt did not move the focus to the menu bar")
                time.sleep(SETTLE_SECONDS)
                self.assertTrue(a11y.has_state(bar, STATE_FOCUSED), "the menu bar lost the focus again")
                self.assertFalse(self.page_has_focus())
                self.fx.press_keys(leave)
                self.assertTrue(wait_until(self.page_has_focus, scaled(10), interval=0.05),
                                f"{leave} did not give the focus back to the page")
                time.sleep(SETTLE_SECONDS)
                self.assertFalse(a11y.has_state(bar, STATE_FOCUSED))
                self.assertTrue(self.page_has_focus(), "the focus left the page again")


@needs_x("real key presses and the window manager's full screen")
class FullScreenKeysTest(KeyboardTestCase):
    fixture_options = {"window_manager": True}

    def notice_shown(self, a11y):
        """Whether the window shows the notice (a child of its frame) now."""
        frames = [p for p in a11y.children(ROOT)
                  if a11y.role(p) == "frame" and a11y.name(p) == "Orvanta"]
        for path in a11y.children(frames[0]) if frames else []:
            try:
                if a11y.name(path) == FULLSCREEN_NOTICE and a11y.has_state(path, STATE_SHOWING):
                    return True
            except GLib.Error:
                continue
        return False

    def test_escape_and_f11_leave_the_menus_full_screen_and_f11_enters_it(self):
        a11y = self.launch_accessible()
        width, height = (int(n) for n in self.fx.options["screen"].split("x")[:2])
        windowed = self.fx.window_geometry()
        wid = self.fx.window_id()
        full = lambda g: (g.width, g.height) == (width, height)  # noqa: E731
        for enter, leave in (("ctrl+f", "Escape"), ("ctrl+f", "F11"), ("F11", "F11"), ("F11", "Escape")):
            with self.subTest(enter=enter, leave=leave):
                mark = self.fx.mark()
                self.fx.press_keys(enter)
                # the notice shows for a few seconds from the moment full screen is asked for
                self.assertTrue(wait_until(lambda: self.notice_shown(a11y), scaled(3), interval=0.1),
                                "no notice of the way out")
                self.assertTrue(full(self.fx.x.wait_for_geometry(wid, full, scaled(10))),
                                f"{enter} did not enter full screen")
                self.fx.press_keys(leave)
                self.assertEqual(self.fx.x.wait_for_geometry(wid, lambda g: g == windowed, scaled(10)),
                                 windowed, f"{leave} did not leave full screen")
                # the page heard neither key while the window was full screen
                self.assertEqual([r["key"] for r in self.fx.reports("menu-keydown", after=mark)
                                  if r["key"] in ("Escape", "F11")], [])

        # out of full screen, Escape is the page's again
        mark = self.fx.mark()
        self.fx.press_keys("Escape")
        self.assertIsNotNone(self.fx.wait_for_report(
            "menu-keydown", after=mark, where=lambda r: r["key"] == "Escape"))


if __name__ == "__main__":
    unittest.main()
