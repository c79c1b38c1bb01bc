"""Two shells started one after the other run side by side on the one web storage folder
of the user account: both show the application, each keeps the cookies and local storage it
sets, and whichever of them ends first, the storage is intact for the next start."""

import os
import unittest

from harness import ShellProcess, ShellTestCase, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
STORAGE = f"https://{APP}/storage"


class SharedProfileTest(ShellTestCase):
    def start_second(self, *args):
        """A second shell next to the fixture's own, with the same user account."""
        run_dir = os.path.join(self.fx.tmp, f"second{len(self.fx.runs)}")
        os.makedirs(run_dir)
        shell = ShellProcess([self.fx.binary, *args], self.fx.shell_env(), run_dir)
        self.fx.runs.append(shell)  # ended with the fixture, whatever happens
        return shell

    def windows_of(self, shell):
        return [wid for wid in self.fx.x.find_windows("Orvanta") if self.fx.x.window_pid(wid) == shell.pid]

    def store_and_read_back(self, value):
        """Waits for the page that stored value to load it again; returns that report."""
        report = self.fx.wait_for_report(
            "storage", timeout=scaled(60), where=lambda r: r["page"] == f"{STORAGE}?stored={value}")
        self.assertIsNotNone(report, f"the shell that stored {value} never read it back")
        return report

    def close(self, shell):
        windows = self.windows_of(shell)
        self.assertEqual(len(windows), 1, f"shell {shell.pid} has windows {windows}")
        self.fx.x.close_window(windows[0])
        self.assertEqual(shell.wait_exit(scaled(20)), 0)

    def run_both(self, first_to_end):
        first = self.fx.launch(f"orvanta://storage?set=first-{first_to_end}&verify=1")
        got_first = self.store_and_read_back(f"first-{first_to_end}")
        second = self.start_second(f"orvanta://storage?set=second-{first_to_end}&verify=1")
        got_second = self.store_and_read_back(f"second-{first_to_end}")
        self.assertTrue(wait_until(lambda: self.windows_of(second), scaled(30)), "the second shell has no window")
        self.assertTrue(first.running() and second.running())
        self.assertEqual(len(self.fx.x.find_windows("Orvanta")), 2)
        # each keeps what it stored, in its cookies and its local storage
        for got, value in ((got_first, f"first-{first_to_end}"), (got_second, f"second-{first_to_end}")):
            self.assertIn(f"ov_cookie={value}", got["cookie"])
            self.assertIn(f"ov_server={value}", got["cookie"])
            self.assertEqual(got["local"], value)
        print(f"\n{self.id()}: first read back {got_first['cookie']!r} {got_first['local']!r}; "
              f"second read back {got_second['cookie']!r} {got_second['local']!r}")
        return first, second

    def test_both_orders(self):
        for first_to_end in ("first", "second"):
            with self.subTest(first_to_end=first_to_end):
                first, second = self.run_both(first_to_end)
                for shell in ((first, second) if first_to_end == "first" else (second, first)):
                    self.close(shell)
                # the next start finds the storage readable, holding what one of them stored
                mark = self.fx.mark()
                self.fx.launch("orvanta://storage")
                after = self.fx.wait_for_report("storage", after=mark, where=lambda r: r["page"] == STORAGE)
                self.assertIsNotNone(after, "the next start did not show the application")
                print(f"\n{self.id()} [{first_to_end} ended first]: next start found "
                      f"{after['cookie']!r} {after['local']!r}")
                stored = (f"first-{first_to_end}", f"second-{first_to_end}")
                self.assertIn(after["local"], stored)
                self.assertTrue(any(f"ov_cookie={value}" in after["cookie"] for value in stored), after["cookie"])
                self.assertEqual(self.fx.diagnostic_lines(), [])
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
