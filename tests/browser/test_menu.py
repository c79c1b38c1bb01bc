"""The native menu bar and its accelerators, with the real shell under Xvfb: what the menus
show (read through the accessibility bus, as a screen reader reads them), what the File
and Help items do when chosen with the pointer or the keyboard, and the accelerators
pressed for real with the focus in a text field of the page."""

import time
import unittest

from harness import ShellTestCase, scaled
from harness.accessibility import (STATE_FOCUSED as _STATE_FOCUSED,
                                   STATE_SHOWING as _STATE_SHOWING, AccessibilityBusStandIn,
                                   ShellAccessibility)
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

        baseline = self.fx.x.popup_windows()
        for position, (label, _, popup) in enumerate(bar):
            with self.subTest(menu=label):
                self.fx.open_menu(position)
                shown = wait_until(lambda: a11y.has_state(popup, _STATE_SHOWING), scaled(10),
                                   interval=0.1)
                self.assertTrue(shown, f"menu position {position} did not open {label}")
                self.assertEqual([other for other, _, p in bar
                                  if a11y.has_state(p, _STATE_SHOWING)], [label])
                self.assertTrue(wait_until(lambda: self.fx.x.popup_windows() - baseline,
                                           scaled(5)), "no pop-up window appeared")
                self.assertEqual([text for text, _ in a11y.visible_entries(popup)],
                                 VISIBLE_ENTRIES[label])
                self.fx.press_keys("Escape")
                self.assertTrue(wait_until(lambda: not a11y.has_state(popup, _STATE_SHOWING),
                                           scaled(10), interval=0.1))
                self.assertTrue(wait_until(lambda: not self.fx.x.popup_windows() - baseline,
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
        # The engine groups typed characters into undo steps by timing: one undo takes back
        # "b" or "ab"; the redo after it gives "ab" back either way.
        for keys, shift, values in (("ctrl+z", False, ("", "a")), ("ctrl+shift+z", True, ("ab",))):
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
                # the page did not claim it, so the engine's own undo or redo ran in the field
                self.assertIn(self.fx.run_js("return document.getElementById('editor').value"),
                              values)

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
