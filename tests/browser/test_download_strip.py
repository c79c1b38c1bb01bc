"""Downloads that visibly happen: while the stand-in server trickles a file, the window's
download strip (read through the accessibility bus, as a screen reader reads it) shows the
file name and a growing byte count, the launcher's progress goes out on the session bus in
increasing steps and ends at done, the strip says the file was shown in its folder, and the
page keeps the keyboard focus throughout. Two downloads of one name make two files. Under a
Turkish locale the strip speaks Turkish, with the locale's numbers and units.

As a screen-reader and keyboard user meets it: each row is a list item named by its file and
progress, how it ended is announced as an alert, F6 and Tab reach the strip from the page,
Enter and the mouse press its Cancel, Show in folder and Close buttons, and the strip does not
leave while it has the focus."""

import os
import re
import time

from gi.repository import GLib

from harness import ShellTestCase, needs_x, scaled
from harness.accessibility import (ROLE_ALERT, ROOT, STATE_FOCUSED, STATE_SHOWING, AccessibilityBusStandIn,
                                   EventRegistryStandIn, ShellAccessibility)
from harness.events import wait_until
from harness.signals import SignalRecorder

APP = "app.orvanta.com"
KEYS_PAGE = f"https://{APP}/menu-keys"
LAUNCHER = "com.canonical.Unity.LauncherEntry"
APP_URI = "application://app.orvanta.desktop.desktop"
UNITS = {"bytes": 1, "B": 1, "KiB": 1024, "MiB": 1024 ** 2, "GiB": 1024 ** 3}
COUNT = re.compile(r"^([\d.,]+) (\w+) of ([\d.,]+) (\w+)$")
# Turkish: "12,5 kB / 390,6 kB", a decimal comma and units of 1024 written kB, MB
TURKISH_UNITS = {"bayt": 1, "kB": 1024, "MB": 1024 ** 2, "GB": 1024 ** 3}
TURKISH_COUNT = re.compile(r"^([\d.,]+) (\w+) / ([\d.,]+) (\w+)$")


def byte_count(text, pattern=COUNT, units=UNITS, decimal="."):
    """(received, total) in bytes from a row's "12.5 KiB of 390.6 KiB"; None otherwise."""
    match = pattern.match(text)
    if not match:
        return None
    r, r_unit, t, t_unit = match.groups()
    thousands = "," if decimal == "." else "."

    def number(n):
        return float(n.replace(thousands, "").replace(decimal, "."))
    return (number(r) * units[r_unit], number(t) * units[t_unit])


def start_download(fx, query):
    """A link with a download attribute, clicked by the page's script."""
    fx.run_js(f"""
        const link = document.createElement('a');
        link.href = '/__trickle?{query}';
        link.download = '';
        document.body.appendChild(link);
        link.click();
        link.remove();
        return 'started';""")


class DownloadStripCase(ShellTestCase):
    # the user's locale, and the strip's name a screen reader reads in it
    env = {}
    strip_name = "Downloads"

    def setUp(self):
        super().setUp()
        self.a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_bus.stop)
        # with a registry that listens, the shell sends its accessibility events
        self.a11y_registry = EventRegistryStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_registry.stop)
        self.a11y_events = SignalRecorder(self.fx.bus.address, "org.a11y.atspi.Event.Object").start()
        self.addCleanup(self.a11y_events.stop)
        self.launcher = SignalRecorder(self.fx.bus.address, LAUNCHER).start()
        self.addCleanup(self.launcher.stop)
        self.fx.launch(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **self.env})
        self.assertIsNotNone(self.fx.wait_for_report("load"))
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '{KEYS_PAGE}'")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == KEYS_PAGE))
        self.a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(self.a11y.close)

    def focus_editor_and_type(self, text, after):
        self.fx.click_element("editor", after=after)
        self.assertTrue(wait_until(
            lambda: self.fx.run_js("return document.activeElement.id") == "editor",
            scaled(10), interval=0.2), "the text field did not take the focus")
        mark = self.fx.mark()
        self.fx.type_text(text)
        return mark

    def strip(self):
        """The shown download strip's path, or None."""
        frames = [p for p in self.a11y.children(ROOT)
                  if self.a11y.role(p) == "frame" and self.a11y.name(p) == "Orvanta"]
        for frame in frames:
            for child in self.a11y.children(frame):
                if self.a11y.name(child) == self.strip_name and self.a11y.has_state(child, STATE_SHOWING):
                    return child
        return None

    def strip_texts(self):
        """The texts of the download strip's labels and alerts, or None while it is not
        shown. A row that leaves while it is being read makes this read come back empty."""
        try:
            strip = self.strip()
            if strip is None:
                return None
            return [self.a11y.name(p) for p in self.a11y.descendants(strip)
                    if self.a11y.role(p) == "label" or self.a11y.role_number(p) == ROLE_ALERT]
        except GLib.Error:
            return []

    def follow(self, until, count):
        """The distinct byte counts the strip showed until a text `until` came; and the
        texts then."""
        counts = []
        deadline = time.monotonic() + scaled(30)
        while time.monotonic() < deadline:
            texts = self.strip_texts() or []
            for text in texts:
                seen = count(text)
                if seen and (not counts or counts[-1][1] != seen):
                    counts.append((text, seen))
            if until(texts):
                return counts, texts
            time.sleep(0.1)
        return counts, None


class DownloadStripTest(DownloadStripCase):
    def watch_strip_until_done(self):
        """The byte counts the strip showed, in order, and its texts once it said done."""
        shown, final = self.follow(lambda texts: "Done, shown in its folder" in texts, byte_count)
        return [count for _, count in shown], final

    def test_strip_shows_a_trickled_download_and_the_launcher_follows_it(self):
        start_download(self.fx, "name=report.csv&size=400000&seconds=4")
        counts, final = self.watch_strip_until_done()
        self.assertIsNotNone(final, f"the strip never said the download was done; saw {counts}")
        self.assertIn("report.csv", final)
        received = [r for r, _ in counts]
        self.assertGreaterEqual(len(set(received)), 2, f"no growing byte count: {counts}")
        self.assertEqual(received, sorted(received))
        self.assertTrue(all(abs(t - 400000) < 0.01 * 400000 for _, t in counts), counts)

        # the launcher: increasing progress while it ran, then done
        updates = wait_until(lambda: [s for s in self.launcher.signals() if s[1] == "Update"
                                      and not s[2][1].get("progress-visible", True)] and
                             [s for s in self.launcher.signals() if s[1] == "Update"], scaled(10))
        self.assertTrue(updates, "no launcher update reached the bus")
        self.assertEqual({s[2][0] for s in updates}, {APP_URI})
        visible = [s[2][1]["progress"] for s in updates if s[2][1]["progress-visible"]]
        self.assertGreaterEqual(len(visible), 2, updates)
        self.assertEqual(visible, sorted(set(visible)), "progress went back or repeated")
        self.assertFalse(updates[-1][2][1]["progress-visible"], "the launcher never heard done")
        self.assertEqual(updates[-1][2][1]["progress"], 1.0)
        self.assertTrue(wait_until(lambda: self.strip_texts() is None, scaled(15)),
                        "the strip did not go away after the download")

    @needs_x("real key presses into the page (xdotool)")
    def test_the_page_keeps_the_keyboard_while_the_strip_is_shown(self):
        self.focus_editor_and_type("ab", after=0)
        start_download(self.fx, "name=typed.csv&size=200000&seconds=2")
        counts, final = self.watch_strip_until_done()
        self.assertIsNotNone(final, f"the strip never said the download was done; saw {counts}")
        mark = self.fx.mark()
        self.fx.type_text("cd")
        self.assertIsNotNone(self.fx.wait_for_report(
            "menu-input", after=mark, where=lambda r: r["value"] == "abcd"),
            "the text field lost the keyboard while the strip was shown")

    def test_a_download_cut_short_says_so_in_the_strip(self):
        start_download(self.fx, "name=cut.bin&size=200000&seconds=2&cut=1")
        failed = wait_until(lambda: [t for t in (self.strip_texts() or []) if t.startswith("Failed: ")],
                            scaled(30), interval=0.1)
        self.assertTrue(failed, "the strip never said the download failed")
        self.assertIn("cut.bin", self.strip_texts() or [])
        self.assertNotIn("cut.bin", self.fx.desktop.downloaded_files())

    def test_two_downloads_of_one_name_make_two_files(self):
        start_download(self.fx, "name=twins.txt&size=60000&seconds=2&fill=a")
        start_download(self.fx, "name=twins.txt&size=60000&seconds=2&fill=b")
        downloads = self.fx.desktop.downloads

        def done():
            # the engine writes to "<name>.download" until the file is complete
            names = os.listdir(downloads)
            if len(names) == 2 and not any(n.endswith(".download") for n in names) and all(os.path.getsize(os.path.join(downloads, n)) == 60000
                                       for n in names):
                return sorted(names)
            return None
        names = wait_until(done, scaled(30))
        self.assertEqual(names, ["twins (1).txt", "twins.txt"])
        fills = set()
        for name in names:
            with open(os.path.join(downloads, name), "rb") as f:
                fills.add(set(f.read()).pop())
        self.assertEqual(fills, {ord("a"), ord("b")})


class TurkishDownloadStripTest(DownloadStripCase):
    env = {"LANG": "tr_TR.UTF-8", "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": ""}
    strip_name = "İndirilenler"

    def test_the_strip_speaks_turkish_with_its_numbers_and_units(self):
        start_download(self.fx, "name=rapor.csv&size=400000&seconds=4")
        shown, final = self.follow(lambda texts: "Bitti, klasöründe gösterildi" in texts,
                                   lambda text: byte_count(text, TURKISH_COUNT, TURKISH_UNITS, ","))
        self.assertIsNotNone(final, f"the strip never said the download was done; saw {shown}")
        self.assertIn("rapor.csv", final)
        received = [r for _, (r, _) in shown]
        self.assertGreaterEqual(len(set(received)), 2, f"no growing byte count: {shown}")
        self.assertEqual(received, sorted(received))
        # 400000 bytes, as Turkish writes them: a decimal comma, kB of 1024 bytes
        self.assertTrue(all(text.endswith(" / 390,6 kB") for text, _ in shown), shown)
        self.assertEqual([t for t in final if " of " in t or t.startswith(("Done", "Failed"))], [])

        start_download(self.fx, "name=kesik.bin&size=200000&seconds=2&cut=1")
        failed = wait_until(lambda: [t for t in (self.strip_texts() or []) if t.startswith("Başarısız: ")],
                            scaled(30), interval=0.1)
        self.assertTrue(failed, f"the strip never said in Turkish that the download failed: {self.strip_texts()}")


class StripAccessTest(DownloadStripCase):
    """The strip as a screen-reader and keyboard user meets it."""

    def row(self, pattern):
        """(name, path) of the strip's list item whose name matches the regular expression,
        or None."""
        try:
            strip = self.strip()
            for path in self.a11y.descendants(strip) if strip else []:
                name = self.a11y.name(path)
                if self.a11y.role(path) == "list item" and re.fullmatch(pattern, name):
                    return name, path
        except GLib.Error:
            pass
        return None

    def wait_row(self, file_name, state):
        """The path of the row named "<file>, <state>" (both regular expressions)."""
        pattern = file_name + ", " + state
        found = wait_until(lambda: self.row(pattern), scaled(30), interval=0.1)
        self.assertTrue(found, f"no row named {pattern}; the rows: {self.strip_texts()}")
        return found[1]

    def buttons(self, path):
        """{name: path} of the shown buttons below path."""
        return {self.a11y.name(b): b for b in self.a11y.descendants(path, "push button")
                if self.a11y.has_state(b, STATE_SHOWING)}

    def wait_focused(self, path, what):
        self.assertTrue(wait_until(lambda: self.a11y.has_state(path, STATE_FOCUSED), scaled(10), interval=0.1),
                        f"{what} did not take the focus")

    def announced(self, text):
        """Whether an alert with that text appeared: the event a screen reader speaks."""
        for path, member, args in self.a11y_events.signals():
            if member != "StateChanged" or args[0] != "showing" or args[1] != 1:
                continue
            try:
                if self.a11y.role_number(path) == ROLE_ALERT and self.a11y.name(path) == text:
                    return True
            except GLib.Error:
                continue  # an object that has left
        return False

    def event_summary(self):
        seen = []
        for path, member, args in self.a11y_events.signals():
            try:
                seen.append((member, args[0], args[1], self.a11y.role(path), self.a11y.name(path)))
            except GLib.Error:
                seen.append((member, args[0], args[1], path))
        return seen[-40:]

    def name_changes(self, path):
        return [s for s in self.a11y_events.signals()
                if s[0] == path and s[1] == "PropertyChange" and s[2][0] == "accessible-name"]

    def click_on(self, path):
        x, y, w, h = self.a11y.extents(path)
        self.fx.click(x + w // 2, y + h // 2)

    def editor_gets(self, text, value):
        """Types text; true when the page's text field then holds value."""
        mark = self.fx.mark()
        self.fx.type_text(text)
        return self.fx.wait_for_report("menu-input", after=mark, where=lambda r: r["value"] == value)

    def reveals_of(self, file_name):
        return [c for c in self.fx.recorded_reveals() if any(u.endswith("/" + file_name) for u in c["uris"])]

    def test_each_row_is_a_named_item_and_how_it_ended_is_announced(self):
        rows = (
            # file, trickle query, how it ends, the row's buttons once ended
            ("report.csv", "size=400000&seconds=3", "Done, shown in its folder", {"Show in folder"}),
            # the engine tries a cut download again, as a new download of a new name, before
            # it gives up on the last try: "cut (2).bin, Failed: <the engine's reason>"
            ("cut.bin", "size=200000&seconds=2&cut=1", None, set()),
        )
        for file_name, query, outcome, ended_buttons in rows:
            with self.subTest(file_name):
                start_download(self.fx, f"name={file_name}&{query}")
                stem, extension = file_name.split(".")
                names = re.escape(stem) + r"( \(\d+\))?\." + extension
                running = self.wait_row(names, r"\d+ percent")
                self.assertEqual(set(self.buttons(running)), {"Cancel"})
                if outcome is None:
                    path = self.wait_row(names, "Failed: .+")
                    outcome = self.a11y.name(path).split(", ", 1)[1]
                else:
                    path = self.wait_row(names, re.escape(outcome))
                self.assertTrue(wait_until(lambda: self.announced(outcome), scaled(10), interval=0.2),
                                f"{outcome!r} was never announced; events: {self.event_summary()}")
                self.assertEqual(set(self.buttons(path)), ended_buttons)
                self.assertTrue(self.name_changes(path), "the row's name changed without an event")
                # the strip's own button, to dismiss it
                self.assertIn("Close", self.buttons(self.strip()))

    @needs_x("real key presses (xdotool)")
    def test_f6_and_tab_reach_the_strip_and_enter_presses_its_buttons(self):
        self.focus_editor_and_type("ab", after=0)
        start_download(self.fx, "name=slow.bin&size=400000&seconds=30")
        row = self.wait_row(r"slow\.bin", r"\d+ percent")

        # F6 goes to the strip and back to the page, where the text field still has the keyboard
        self.fx.press_keys("F6")
        self.wait_focused(row, "the row, after F6,")
        self.fx.press_keys("F6")
        self.assertTrue(self.editor_gets("c", "abc"), "F6 did not give the keyboard back to the page")

        # Tab from the page's last field goes on into the strip: the row, then its Cancel
        self.fx.press_keys("Tab")
        self.wait_focused(row, "the row, after Tab from the page,")
        self.fx.press_keys("Tab")
        self.wait_focused(self.buttons(row)["Cancel"], "Cancel")
        self.fx.press_keys("Return")
        self.wait_row(r"slow\.bin", "Cancelled")
        self.assertTrue(wait_until(lambda: self.announced("Cancelled"), scaled(10), interval=0.2))
        self.wait_focused(row, "the row, when its Cancel left,")

        # a finished row lingers five seconds; with the focus in the strip it stays
        time.sleep(scaled(8))
        self.assertIsNotNone(self.strip(), "the strip hid while it had the focus")
        self.assertTrue(self.a11y.has_state(row, STATE_FOCUSED))

        self.fx.press_keys("Tab")
        self.wait_focused(self.buttons(self.strip())["Close"], "Close")
        self.assertEqual(self.fx.run_js("return document.hasFocus()"), "false")
        self.fx.press_keys("Return")
        self.assertTrue(wait_until(lambda: self.strip() is None, scaled(10)), "Close left the strip shown")
        # the page has the keyboard again (its field lost it to Tab, as in any browser)
        self.assertTrue(wait_until(lambda: self.fx.run_js("return document.hasFocus()") == "true",
                                   scaled(10), interval=0.2), "the keyboard did not go back to the page")
        self.fx.click_element("editor")
        self.assertTrue(self.editor_gets("d", "abcd"), "the text field did not take the keyboard back")

        # a finished download: F6, Tab to Show in folder, Enter shows it in the file manager
        start_download(self.fx, "name=kept.csv&size=60000&seconds=1")
        row = self.wait_row(r"kept\.csv", re.escape("Done, shown in its folder"))
        self.assertTrue(wait_until(lambda: self.reveals_of("kept.csv"), scaled(10)), "no reveal at the end")
        shown = len(self.reveals_of("kept.csv"))
        self.fx.press_keys("F6")
        self.wait_focused(row, "the row, after F6,")
        self.fx.press_keys("Tab")
        self.wait_focused(self.buttons(row)["Show in folder"], "Show in folder")
        self.fx.press_keys("Return")
        self.assertTrue(wait_until(lambda: len(self.reveals_of("kept.csv")) > shown, scaled(10)),
                        "Show in folder did not reach the file manager")

    @needs_x("real pointer clicks (xdotool)")
    def test_the_buttons_answer_the_mouse_and_leave_the_keyboard_with_the_page(self):
        self.focus_editor_and_type("ab", after=0)
        start_download(self.fx, "name=slow.bin&size=400000&seconds=30")
        row = self.wait_row(r"slow\.bin", r"\d+ percent")
        self.click_on(self.buttons(row)["Cancel"])
        self.wait_row(r"slow\.bin", "Cancelled")
        self.assertNotIn("slow.bin", self.fx.desktop.downloaded_files())
        self.assertTrue(self.editor_gets("c", "abc"), "a click on Cancel took the keyboard from the page")

        start_download(self.fx, "name=kept.csv&size=60000&seconds=1")
        row = self.wait_row(r"kept\.csv", re.escape("Done, shown in its folder"))
        self.assertTrue(wait_until(lambda: self.reveals_of("kept.csv"), scaled(10)), "no reveal at the end")
        shown = len(self.reveals_of("kept.csv"))
        self.click_on(self.buttons(row)["Show in folder"])
        self.assertTrue(wait_until(lambda: len(self.reveals_of("kept.csv")) > shown, scaled(10)),
                        "Show in folder did not reach the file manager")

        self.click_on(self.buttons(self.strip())["Close"])
        self.assertTrue(wait_until(lambda: self.strip() is None, scaled(10)), "Close left the strip shown")
        self.assertTrue(self.editor_gets("d", "abcd"), "the keyboard did not stay with the page")
