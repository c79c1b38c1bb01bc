"""Two shells started one after the other run side by side for the one user account. The
engine serves a storage folder to one process only, so the first holds the folder and the
second works on a copy of it taken at its start: it shows the application logged in, with
what the folder held, keeps what it stores while it runs, and drops its copy when it ends.
Whichever of them ends first, the folder holds what the first stored, intact, for the next
start."""

import os
import stat
import unittest

from harness import ShellProcess, ShellTestCase, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
STORAGE = f"https://{APP}/storage"
IN_USE = "Web depolama klasoru baska bir kabukta acik: "


class SharedProfileTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        # each shell's temporary folders, to see the copy come and go
        self.tmp_of = {}

    def temp_env(self, name):
        folder = os.path.join(self.fx.tmp, f"tmp-{name}")
        os.makedirs(folder)
        self.tmp_of[name] = folder
        return {"TMPDIR": folder}

    def start_second(self, name, *args):
        """A second shell next to the fixture's own, with the same user account."""
        run_dir = os.path.join(self.fx.tmp, f"second{len(self.fx.runs)}")
        os.makedirs(run_dir)
        shell = ShellProcess([self.fx.binary, *args], self.fx.shell_env(self.temp_env(name)), run_dir)
        self.fx.runs.append(shell)  # ended with the fixture, whatever happens
        return shell

    def windows_of(self, shell):
        return [wid for wid in self.fx.x.find_windows("Orvanta") if self.fx.x.window_pid(wid) == shell.pid]

    def wait_storage(self, page, after=0):
        report = self.fx.wait_for_report("storage", timeout=scaled(60), after=after, where=lambda r: r["page"] == page)
        self.assertIsNotNone(report, f"no storage report from {page}")
        return report

    def close(self, shell):
        windows = self.windows_of(shell)
        self.assertEqual(len(windows), 1, f"shell {shell.pid} has windows {windows}")
        self.fx.x.close_window(windows[0])
        self.assertEqual(shell.wait_exit(scaled(20)), 0)

    def store(self, value, env=None):
        """A shell alone on the folder stores value, reads it back and ends."""
        self.fx.launch(f"orvanta://storage?set={value}&verify=1", env=env)
        self.wait_storage(f"{STORAGE}?stored={value}")
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)

    def test_both_orders(self):
        for first_to_end in ("first", "second"):
            with self.subTest(first_to_end=first_to_end):
                earlier, mine, theirs = (f"{who}-{first_to_end}" for who in ("earlier", "first", "second"))
                self.store(earlier)

                first = self.fx.launch(f"orvanta://storage?set={mine}&verify=1", env=self.temp_env(f"first-{first_to_end}"))
                got_first = self.wait_storage(f"{STORAGE}?stored={mine}")
                mark = self.fx.mark()
                second = self.start_second(first_to_end, f"orvanta://storage?set={theirs}&verify=1")
                found_second = self.wait_storage(f"{STORAGE}?set={theirs}&verify=1", after=mark)
                got_second = self.wait_storage(f"{STORAGE}?stored={theirs}", after=mark)
                self.assertTrue(wait_until(lambda: self.windows_of(second), scaled(30)), "the second shell has no window")
                self.assertTrue(first.running() and second.running())
                self.assertEqual(len(self.fx.x.find_windows("Orvanta")), 2)
                print(f"\n{self.id()} [{first_to_end} ends first]: second found {found_second['cookie']!r} "
                      f"{found_second['local']!r}")

                # The second starts with what the folder held (the earlier run's, or the
                # first's where the engine had written them already): logged in.
                self.assertIn(found_second["local"], (earlier, mine))
                self.assertRegex(found_second["cookie"], rf"ov_server=({earlier}|{mine})")
                # each keeps what it stored, in its cookies and its local storage
                for got, value in ((got_first, mine), (got_second, theirs)):
                    self.assertIn(f"ov_cookie={value}", got["cookie"])
                    self.assertIn(f"ov_server={value}", got["cookie"])
                    self.assertEqual(got["local"], value)
                # the second says once that it works on a copy, the first says nothing
                self.assertEqual([line.startswith(IN_USE) for line in second.diagnostic_lines()], [True],
                                 second.diagnostic_lines())
                self.assertEqual(first.diagnostic_lines(), [])
                copies = os.listdir(self.tmp_of[first_to_end])
                self.assertEqual(len(copies), 1, copies)
                self.assertTrue(copies[0].startswith("app.orvanta.desktop-"), copies)
                # it holds the user's cookies: no one else may look in
                copy_mode = stat.S_IMODE(os.stat(os.path.join(self.tmp_of[first_to_end], copies[0])).st_mode)
                self.assertEqual(copy_mode, 0o700, oct(copy_mode))

                for shell in ((first, second) if first_to_end == "first" else (second, first)):
                    self.close(shell)
                self.assertEqual(os.listdir(self.tmp_of[first_to_end]), [], "the second's copy was left behind")

                # the next start finds the folder readable, holding what the first stored
                mark = self.fx.mark()
                self.fx.launch("orvanta://storage")
                after = self.wait_storage(STORAGE, after=mark)
                print(f"{self.id()} [{first_to_end} ends first]: next start found {after['cookie']!r} {after['local']!r}")
                self.assertEqual(after["local"], mine)
                self.assertIn(f"ov_cookie={mine}", after["cookie"])
                self.assertIn(f"ov_server={mine}", after["cookie"])
                self.assertEqual(self.fx.diagnostic_lines(), [])
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
