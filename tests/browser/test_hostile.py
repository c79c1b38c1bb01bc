"""Pages that attack the shell: title storms, a megabyte of title, popups, a flood of
downloads and navigations, print asked for without end, endless history, a main thread
that never returns, an objecting beforeunload. Through each, the shell still answers:
its menu opens, closing the window ends it with status 0, its memory stays bounded,
its standard error keeps one line per event, and nothing reaches the desktop that the
policy would not hand out."""

import os
import time
import unittest

from harness import DIAGNOSTIC_PREFIXES, ShellTestCase, scaled
from harness.events import wait_until
from harness.proctree import tree_resident_mib

APP = "app.orvanta.com"
HOSTILE = f"https://{APP}/hostile"
EXTERNAL_SCHEMES = ("whatsapp:", "mailto:", "tel:", "https:", "http:")
PRINT_FAILED_PREFIX = "Yazdirma penceresi acilamadi: "
# How long each attack runs before the shell is asked to answer.
ATTACK_SECONDS = 6
# Growth of the process tree's resident memory that an attack may cause: generous, since
# the engine caches freely; a leak per event would pass it by far within the attack.
MEMORY_GROWTH_BOUND_MIB = 400
# "Within a few seconds" for a window close to end the process.
CLOSE_SECONDS = 10


class HostilePageTest(ShellTestCase):
    def start_attack(self, attack):
        """A shell on the hostile page running attack; returns the tree's resident memory
        (MiB) measured on the start page, before the attack."""
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")
        self.before_mib = tree_resident_mib(self.fx.shell.pid)
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '/hostile?do={attack}'")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"].startswith(HOSTILE)), "the hostile page never loaded")

    def assert_memory_bounded(self):
        after = tree_resident_mib(self.fx.shell.pid)
        print(f"\n{self.id()}: resident {self.before_mib:.0f} MiB before, {after:.0f} MiB after")
        self.assertLess(after - self.before_mib, MEMORY_GROWTH_BOUND_MIB,
                        f"resident memory grew from {self.before_mib:.0f} to {after:.0f} MiB")

    def assert_menu_opens(self):
        baseline = self.fx.x.popup_windows()
        self.fx.open_menu(0)
        self.assertTrue(wait_until(lambda: self.fx.x.popup_windows() - baseline, scaled(10), interval=0.1),
                        "the menu did not open")
        self.fx.press_keys("Escape")
        self.assertTrue(wait_until(lambda: not (self.fx.x.popup_windows() - baseline), scaled(10),
                                   interval=0.1), "the menu did not close")

    def assert_close_ends_the_shell(self):
        self.fx.close_window()
        try:
            status = self.fx.shell.wait_exit(scaled(CLOSE_SECONDS))
        except TimeoutError:
            self.fail(f"closing the window did not end the shell within {CLOSE_SECONDS} s")
        self.assertEqual(status, 0)

    def assert_lines_one_per_event(self):
        # A diagnostic that does not start its own line was written into another one.
        for line in self.fx.stderr_text().splitlines():
            for prefix in DIAGNOSTIC_PREFIXES:
                self.assertNotIn(prefix, line[1:] if line.startswith(prefix) else line,
                                 f"two diagnostics ran together: {line[:200]!r}")

    def assert_only_policy_handed_out(self):
        for address in self.fx.recorded_opens():
            self.assertTrue(address.startswith(EXTERNAL_SCHEMES), f"handed out: {address[:200]}")

    def survive(self, attack, *, during=None):
        """Runs attack for ATTACK_SECONDS (calling during() meanwhile, if given), then checks
        that the shell answers and ends cleanly."""
        self.start_attack(attack)
        if during:
            during()
        time.sleep(ATTACK_SECONDS)
        self.assertTrue(self.fx.shell.running(), "the shell ended during the attack")
        self.assert_memory_bounded()
        self.assert_menu_opens()
        self.assert_close_ends_the_shell()
        self.assert_lines_one_per_event()
        self.assert_only_policy_handed_out()

    # ---------------------------------------------------------------- the attacks
    def test_title_storm(self):
        self.survive("title_storm")
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def test_megabyte_title(self):
        self.survive("big_title")
        # the engine cuts the open signal at its title limit: a cut address is not handed out
        self.assertEqual(self.fx.recorded_opens(), [])
        lines = self.fx.diagnostic_lines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("Harici adres acilamadi: "), lines[0][:200])

    def test_two_hundred_popups_without_a_click(self):
        self.survive("window_open")
        self.assertEqual(self.fx.recorded_opens(), [])

    def test_two_hundred_popups_from_one_click(self):
        # one click of the user's is one address at most, not two hundred
        self.survive("none", during=lambda: self.fx.click_element("open_many"))
        opens = self.fx.recorded_opens()
        self.assertLessEqual(len(opens), 1, f"{len(opens)} popups reached the system browser")

    def test_fifty_downloads(self):
        self.survive("downloads")
        with open(os.path.join(self.fx.site_dir, "app", "api", "files", "report.csv"), "rb") as f:
            expected = f.read()
        names = self.fx.desktop.downloaded_files()
        self.assertTrue(names, "none of the downloads arrived")
        for name in names:
            with open(os.path.join(self.fx.desktop.downloads, name), "rb") as f:
                self.assertEqual(f.read(), expected, f"{name} is not the whole file")

    def test_thousand_navigations(self):
        mark = self.fx.mark()
        self.survive("navigate")
        # the engine throttles a page's navigation flood (after about two hundred); whichever
        # it let through last is the page the window shows
        landed = [r["page"] for r in self.fx.reports("load", after=mark) if "?landed=" in r["page"]]
        self.assertTrue(landed, "none of the page's navigations landed")
        self.assertEqual(self.fx.recorded_opens(), [])

    def test_print_asked_again_and_again(self):
        def cancel_once():
            self.assertIsNotNone(self.fx.print_dialog(), "no print dialog")
            self.assertTrue(self.fx.dismiss_print_dialog(), "the print dialog did not close")
            # the page asks again: a new dialog comes
            self.assertIsNotNone(self.fx.print_dialog(), "no print dialog after the first")
        self.survive("print_loop", during=cancel_once)
        lines = self.fx.diagnostic_lines()
        self.assertTrue(lines, "the requests made while a dialog was up left no line")
        for line in lines:
            self.assertTrue(line.startswith(PRINT_FAILED_PREFIX), line)

    def test_endless_history(self):
        self.survive("history")

    def test_main_thread_never_returns(self):
        self.survive("busy")

    def test_beforeunload_objects(self):
        self.survive("beforeunload")


if __name__ == "__main__":
    unittest.main()
