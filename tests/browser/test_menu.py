"""The native menu bar and its accelerators, with the real shell under Xvfb: what the menus
show (read through the accessibility bus, as a screen reader reads them), what the File
and Help items do when chosen with the pointer or the keyboard, and the accelerators
pressed for real with the focus in a text field of the page."""

import json
import time
import unittest

from harness import ShellTestCase, needs_x, scaled
from harness.accessibility import (STATE_FOCUSED as _STATE_FOCUSED,
                                   STATE_SHOWING as _STATE_SHOWING, AccessibilityBusStandIn,
                                   ShellAccessibility)
from harness.events import wait_until

APP = "app.orvanta.com"
APP_ORIGIN = "https://" + APP
KEYS_PAGE = "/menu-keys"
EDITORS_PAGE = "/editors"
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
        """The keydowns the page saw for that key or keys (any case) after a log position, in
        the order the page saw them."""
        keys = (key,) if isinstance(key, str) else key
        return sorted((r for r in self.fx.reports("menu-keydown", after=after) if r["key"].lower() in keys),
                      key=lambda r: int(r["n"]))


class PointerMenuTestCase(MenuTestCase):
    """The menus chosen with the pointer, found through the accessibility bus."""
    def setUp(self):
        super().setUp()
        self.a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_bus.stop)

    def read_menus(self):
        """The shell's menus as read from its accessibility bridge."""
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


class MenuBarTest(PointerMenuTestCase):
    def launch_accessible(self):
        """The shell with its accessibility bridge on, and its menus as read from it."""
        self.open_keys_page(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        return self.read_menus()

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
        # Control+Y: no handler cancels it in a text field, so the shell cancels it and Redo's
        # key press stands in for it (the field redoes once, not twice).
        for keys, shift, values, trusted in (("ctrl+z", False, ("", "a"), [("z", False)]),
                                             ("ctrl+shift+z", True, ("ab",), [("z", True)]),
                                             ("ctrl+z", False, ("", "a"), [("z", False)]),
                                             ("ctrl+y", True, ("ab",), [("y", False), ("z", True)])):
            with self.subTest(keys=keys):
                self.assertEqual(self.fx.run_js("return document.activeElement.id"), "editor")
                mark = self.fx.mark()
                self.fx.press_keys(keys)
                self.assertIsNotNone(self.fx.wait_for_report(
                    "menu-keydown", after=mark, where=lambda r: r["key"].lower() == "z"),
                    "no keydown for z reached the page")
                time.sleep(GRACE_SECONDS)
                seen = [(r["key"].lower(), r["metaKey"], r["ctrlKey"], r["shiftKey"], r["trusted"])
                        for r in self.keydowns(("z", "y"), mark)]
                # the command's synthetic event, then (unclaimed) the user's own key press once
                self.assertEqual(seen, [("z", "true", "false", str(shift).lower(), "false")] +
                                 [(key, "false", "true", str(with_shift).lower(), "true")
                                  for key, with_shift in trusted])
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


# The editors' own history groups typing into one step until the user pauses this long
# (CodeMirror 5 waits 1.25 s, CodeMirror 6 and ProseMirror 0.5 s).
HISTORY_PAUSE_SECONDS = 2
# The second step starts with a letter: an editor may join a typed space to the step before.
FIRST, SECOND = "alpha ", "alpha beta"
EDITORS = ("cm5", "cm6", "pm")


@needs_x("real key presses and the pointer on the menu bar")
class RichEditorUndoTest(PointerMenuTestCase):
    """Undo and Redo in editors that keep their own history: each key and menu item is one
    step of the editor's own history, never a new edit the engine's undo would record."""

    def open_editor(self, editor, launch):
        if launch:
            self.fx.launch(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '{EDITORS_PAGE}?editor={editor}'")
        self.assertIsNotNone(self.fx.wait_for_report("editor-ready", after=mark), f"{editor} did not start")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"].startswith(APP_ORIGIN + EDITORS_PAGE)))
        self.fx.click_element("host", after=mark)
        self.assertTrue(wait_until(
            lambda: self.fx.run_js("return document.getElementById('host')"
                                   ".contains(document.activeElement)") == "true",
            scaled(10), interval=0.2), f"{editor} did not take the focus")

    def state(self):
        return json.loads(self.fx.run_js("return editorState()"))

    def wait_text(self, text):
        self.assertTrue(wait_until(lambda: self.state()["text"] == text, scaled(10), interval=0.2),
                        f"the editor holds {self.state()['text']!r}, not {text!r}")

    def step(self, do, command, text, depths, keys):
        """do() once; then the editor holds text with its own (undo, redo) depths, and stays
        so; the page saw the command's synthetic event, then the key presses keys (each
        (key, shift)) as trusted input, and nothing more."""
        mark = self.fx.mark()
        do()
        self.wait_text(text)
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.state(), {"text": text, "undo": depths[0], "redo": depths[1]})
        seen = [(r["key"].lower(), r["metaKey"], r["ctrlKey"], r["shiftKey"], r["trusted"])
                for r in sorted(self.fx.reports("editor-keydown", after=mark), key=lambda r: int(r["n"]))]
        synthetic = ("z", "true", "false", str(command == "redo").lower(), "false")
        self.assertEqual(seen, [synthetic] + [(key, "false", "true", str(shift).lower(), "true")
                                              for key, shift in keys])
        # the editor took the key: the engine's own undo or redo never ran in its element
        self.assertEqual(self.fx.reports("editor-history-input", after=mark), [])

    def type_two_steps(self):
        """Types FIRST and the rest of SECOND as two steps of the editor's history; returns
        its depths (undo, redo) then."""
        self.fx.type_text(FIRST)
        self.wait_text(FIRST)
        time.sleep(HISTORY_PAUSE_SECONDS)
        self.fx.type_text(SECOND[len(FIRST):])
        self.wait_text(SECOND)
        time.sleep(HISTORY_PAUSE_SECONDS)
        before = self.state()
        self.assertEqual(before["redo"], 0)
        self.assertGreaterEqual(before["undo"], 2, "the two words are not two steps")
        return before["undo"], before["redo"]

    def test_keys_and_menu_items_walk_the_editors_own_history(self):
        launch = True
        for editor in EDITORS:
            with self.subTest(editor=editor):
                self.open_editor(editor, launch)
                if launch:
                    a11y, menus = self.read_menus()
                launch = False
                undo, redo = self.type_two_steps()
                undone, redone = (undo - 1, redo + 1), (undo, redo)
                undo_key, redo_key = [("z", False)], [("z", True)]
                # each editor binds Control+Y itself, so no Redo key stands in for it
                control_y = [("y", False)]
                for keys, command, text, depths, seen in (
                        ("ctrl+z", "undo", FIRST, undone, undo_key),
                        ("ctrl+shift+z", "redo", SECOND, redone, redo_key),
                        ("ctrl+z", "undo", FIRST, undone, undo_key),
                        ("ctrl+y", "redo", SECOND, redone, control_y)):
                    with self.subTest(keys=keys, command=command):
                        self.step(lambda: self.fx.press_keys(keys), command, text, depths, seen)

                for label, command, text, depths, seen in (("Undo", "undo", FIRST, undone, undo_key),
                                                           ("Redo", "redo", SECOND, redone, redo_key)):
                    def choose():
                        entries = self.open_menu(a11y, menus, "Edit")
                        self.click_entry(a11y, entries, label)
                    with self.subTest(menu=label):
                        self.step(choose, command, text, depths, seen)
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
