"""The shell as the desktop knows it: the window's WM_CLASS matches the installed desktop
entry, and with the Debian package's files unpacked into a temporary prefix, an orvanta:
link opened through the desktop (`gio open`) starts the packaged shell on its route; a
second link is handed to the running shell, which goes to its route in its one window."""

import glob
import os
import signal
import subprocess
import tempfile
import time

from harness import ShellTestCase, StartPageTestCase, config, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
IDENTIFIER = "app.orvanta.desktop"
DESKTOP_ID = IDENTIFIER + ".desktop"
# ctest names the package; by hand, the newest one a build made beside the shell (build/deb/)
DEB = os.environ.get("ORVANTA_DEB_FILE") or max(
    glob.glob(os.path.join(os.path.dirname(config.binary()), "deb", "orvanta-desktop_*.deb")),
    key=os.path.getmtime, default="")


def desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)


class WindowIdentityTest(StartPageTestCase):
    def test_wm_class_matches_the_desktop_entry(self):
        build = os.path.dirname(config.binary())
        entry = desktop_entry(os.path.join(build, "generated", "linux", DESKTOP_ID))
        instance, klass = self.fx.x.wm_class(self.fx.window_id())
        self.assertEqual(klass, entry["StartupWMClass"])
        self.assertEqual(klass, IDENTIFIER)
        self.assertEqual(instance, "orvanta-desktop")

    def test_a_plain_build_reports_no_installation_package(self):
        self.assertEqual(self.fx.run_js("return __ovInvoke('app.package_kind', {})"), "none")


class DesktopLaunchTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.assertTrue(os.path.isfile(DEB), f"no Debian package at {DEB!r}: ctest's "
                        "packaging.linux builds it (or run scripts/package-deb.sh build/deb)")
        self.prefix = tempfile.mkdtemp(prefix="orvanta-deb-", dir=self.fx.tmp)
        subprocess.run(["dpkg-deb", "--extract", DEB, self.prefix], check=True)
        # what the desktop-file-utils trigger does when dpkg installs the package
        subprocess.run(["update-desktop-database",
                        os.path.join(self.prefix, "usr", "share", "applications")], check=True)
        self.binary = os.path.realpath(os.path.join(self.prefix, "usr", "bin", "orvanta-desktop"))
        env = self.fx.shell_env()
        env["XDG_DATA_DIRS"] = env["XDG_DATA_DIRS"] + ":" + os.path.join(self.prefix, "usr", "share")
        env["PATH"] = os.path.join(self.prefix, "usr", "bin") + ":" + env.get("PATH", "/usr/bin:/bin")
        self.env = env
        self.addCleanup(self.stop_packaged_shells)

    def packaged_shells(self):
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == self.binary:
                        pids.append(int(entry))
                except OSError:
                    pass
        return sorted(pids)

    def stop_packaged_shells(self):
        for pid in self.packaged_shells():
            try:
                group = os.getpgid(pid)
                if group != os.getpgrp():
                    os.killpg(group, signal.SIGKILL)
                else:
                    os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def gio(self, *args):
        # Output through files: the program gio starts inherits them, and a pipe would stay
        # open for as long as that program runs.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            done = subprocess.run(["gio", *args], env=self.env, stdout=out, stderr=err,
                                  stdin=subprocess.DEVNULL, timeout=scaled(30))
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())

    def open_link(self, link, route):
        mark = self.fx.mark()
        done = self.gio("open", link)
        self.assertEqual(done.returncode, 0, done.stderr)
        load = self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == f"https://{APP}{route}")
        self.assertIsNotNone(load, f"{link} never showed {route}")

    def test_orvanta_links_start_the_packaged_shell_on_their_route(self):
        done = self.gio("mime", "x-scheme-handler/orvanta")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"Default application for “x-scheme-handler/orvanta”: {DESKTOP_ID}",
                      done.stdout)

        self.open_link("orvanta://projeler/42?tab=notes", "/projeler/42?tab=notes")
        first = self.packaged_shells()
        self.assertEqual(len(first), 1)
        # the package's build tells its pages what it was installed from
        self.assertEqual(self.fx.run_js("return __ovInvoke('app.package_kind', {})"), "deb")
        first_window = wait_until(lambda: self.fx.x.find_windows("Orvanta"), scaled(20))
        self.assertEqual(len(first_window), 1)

        # A second link while the first shell runs: the process it starts hands the link to
        # the running shell and ends; one shell, one window, on the second route.
        self.open_link("orvanta://projeler/7", "/projeler/7")
        self.assertTrue(wait_until(lambda: self.packaged_shells() == first, scaled(20)),
                        f"shells running: {self.packaged_shells()}, the first was {first}")
        self.assertEqual(self.fx.x.find_windows("Orvanta"), first_window)

        # The shell still answers: its Reload accelerator reloads the route it was handed.
        mark = self.fx.mark()
        self.fx.press_keys("ctrl+r", window=first_window[0])
        self.assertIsNotNone(self.fx.wait_for_request(APP, "/projeler/7", after=mark),
                             "the shell did not reload its new route")

        # Closing the window ends the process.
        self.fx.x.close_window(first_window[0])
        self.assertTrue(wait_until(lambda: not self.packaged_shells(), scaled(20)))
