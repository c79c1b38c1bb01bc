"""The shell killed with SIGKILL (a crash, the out-of-memory killer, a power cut as far as
the process can tell) during start-up, during a page load and during a download: the next
start works on the same storage folder, keeps the cookies the engine had already written to
disk, and a download cut short is never left under its finished file's name."""

import os
import shutil
import signal
import sqlite3
import tempfile
import unittest

from harness import ShellTestCase, scaled
from harness.events import wait_until
from test_download_strip import start_download

APP = "app.orvanta.com"
STORAGE = f"https://{APP}/storage"
DOWNLOAD_NAME = "kesik.bin"
DOWNLOAD_SIZE = 4_000_000


def persisted_cookies(storage_dir):
    """Names of the cookies in the engine's cookie database on disk (read from a copy: the
    engine may hold the file locked)."""
    found = set()
    for root, _, files in os.walk(storage_dir):
        if "Cookies" not in files:
            continue
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "Cookies")
            shutil.copy(os.path.join(root, "Cookies"), copy)
            try:
                with sqlite3.connect(copy) as db:
                    found |= {name for (name,) in db.execute("SELECT name FROM cookies")}
            except sqlite3.DatabaseError:
                pass  # caught mid-write; the next look will do
    return found


class KillTest(ShellTestCase):
    def kill_shell(self):
        """SIGKILL to the shell and every engine process of its group, all at once."""
        shell = self.fx.shell
        os.killpg(shell.pid, signal.SIGKILL)
        self.assertEqual(shell.wait_exit(scaled(10)), -signal.SIGKILL)

    def assert_next_start_works(self, *args):
        """The next start shows the application; returns the load report of its first page."""
        mark = self.fx.mark()
        self.fx.launch(*args)
        load = self.fx.wait_for_report("load", after=mark)
        self.assertIsNotNone(load, "the next start showed no page")
        self.assertEqual(self.fx.diagnostic_lines(), [])
        return load

    def test_killed_during_start_up(self):
        storage = self.fx.desktop.storage_dir()
        moments = (
            ("as soon as it runs", lambda: True),
            ("once the engine has made its storage folder", lambda: os.path.isdir(storage)),
            ("when the start page is asked for", lambda: self.fx.requests(APP)),
        )
        for moment, ready in moments:
            with self.subTest(moment=moment):
                self.fx.launch(wait_window=False)
                self.assertTrue(wait_until(ready, scaled(60)), f"never got to: {moment}")
                self.kill_shell()
                self.assert_next_start_works()
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)

    def test_killed_during_page_load_keeps_persisted_cookies(self):
        self.fx.launch("orvanta://storage?set=kalici&verify=1")
        stored = self.fx.wait_for_report("storage", timeout=scaled(60),
                                         where=lambda r: r["page"] == f"{STORAGE}?stored=kalici")
        self.assertIsNotNone(stored, "the page never read back what it stored")
        # The engine writes cookies to disk on its own schedule (within about half a minute).
        storage = self.fx.desktop.storage_dir()
        self.assertTrue(wait_until(lambda: {"ov_cookie", "ov_server"} <= persisted_cookies(storage),
                                   scaled(90), interval=1),
                        f"the engine never wrote the cookies to disk: {persisted_cookies(storage)}")

        # killed while the next page is on its way
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/projeler?yarim'; return 'going'")
        self.assertIsNotNone(self.fx.wait_for_request(APP, "/projeler?yarim", after=mark))
        self.kill_shell()

        load = self.assert_next_start_works("orvanta://storage")
        self.assertEqual(load["page"], STORAGE)
        request = [r for r in self.fx.requests(APP, after=mark) if r["path"] == "/storage"][-1]
        self.assertIn("ov_cookie=kalici", request["headers"].get("cookie", ""))
        self.assertIn("ov_server=kalici", request["headers"].get("cookie", ""))
        found = self.fx.wait_for_report("storage", after=mark)
        print(f"\n{self.id()}: after the kill the page found {found['cookie']!r}, local {found['local']!r}")

    def test_killed_during_download_leaves_no_finished_looking_file(self):
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"))
        start_download(self.fx, f"name={DOWNLOAD_NAME}&size={DOWNLOAD_SIZE}&seconds=60")
        downloads = self.fx.desktop.downloads

        def partial_on_disk():
            sizes = {name: os.path.getsize(os.path.join(downloads, name))
                     for name in os.listdir(downloads)} if os.path.isdir(downloads) else {}
            return any(0 < size < DOWNLOAD_SIZE for size in sizes.values()) and sizes

        sizes = wait_until(partial_on_disk, scaled(60), interval=0.2)
        self.assertTrue(sizes, "no part of the download reached the disk")
        self.kill_shell()
        left = {name: os.path.getsize(os.path.join(downloads, name)) for name in os.listdir(downloads)}
        print(f"\n{self.id()}: while running {sizes}, after the kill {left}")
        # the finished file's name only ever holds the whole file
        if DOWNLOAD_NAME in left:
            self.assertEqual(left[DOWNLOAD_NAME], DOWNLOAD_SIZE,
                             f"a cut download sits under its finished name: {left}")
        self.assert_next_start_works()
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
