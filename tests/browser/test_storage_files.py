"""The shell's own files in its storage folder, as someone who can write that folder would
leave them: a pipe under the name of a file the shell reads at start, a link where it writes
the zoom levels, a folder where its lock file belongs. The shell starts at once, writes only
its own files, and never runs a second engine on one folder."""

import json
import os
import stat

from harness import ShellTestCase, scaled
from harness.events import wait_until
from test_shared_profile import IN_USE, SecondStartTestCase

APP = "app.orvanta.com"
APP_ORIGIN = "https://" + APP
STORAGE = f"https://{APP}/storage"
NOT_LOCKED = "Web depolama klasoru kilitlenemedi: "
READ_AT_START = ("zoom-levels.json", "web-permissions.json")


class StorageFilesTestCase(ShellTestCase):
    fixture_options = {"window_manager": True}

    def storage(self, name=""):
        folder = self.fx.desktop.storage_dir()
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name) if name else folder

    def dpr(self):
        return float(self.fx.run_js("return devicePixelRatio"))


class HostileEntriesTest(StorageFilesTestCase):
    def test_pipes_under_the_names_read_at_start_do_not_hold_it(self):
        for name in READ_AT_START:
            os.mkfifo(self.storage(name))
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load", timeout=scaled(30)), "the start hangs on a pipe")
        self.assertEqual(self.fx.diagnostic_lines(), [])
        # the first zoom the user chooses puts a file of the shell's own in the pipe's place
        self.fx.press_keys("ctrl+plus")
        self.assertTrue(wait_until(lambda: abs(self.dpr() - 1.1) < 0.01, scaled(10), interval=0.2))
        zoom = self.storage("zoom-levels.json")
        self.assertTrue(wait_until(lambda: stat.S_ISREG(os.lstat(zoom).st_mode), scaled(10)),
                        "the pipe is still there")
        with open(zoom, encoding="utf-8") as f:
            self.assertAlmostEqual(json.load(f)[APP], 1.1)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.storage("web-permissions.json")).st_mode))
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)

    def test_a_linked_zoom_file_is_neither_read_nor_written_through(self):
        other = os.path.join(self.fx.tmp, "the-users-own.json")
        kept = json.dumps({APP: 2.0})  # what the shell would apply if it read through the link
        with open(other, "w", encoding="utf-8") as f:
            f.write(kept)
        os.symlink(other, self.storage("zoom-levels.json"))
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        self.assertAlmostEqual(self.dpr(), 1.0)

        self.fx.press_keys("ctrl+plus")
        self.assertTrue(wait_until(lambda: abs(self.dpr() - 1.1) < 0.01, scaled(10), interval=0.2))
        zoom = self.storage("zoom-levels.json")
        self.assertTrue(wait_until(lambda: not os.path.islink(zoom), scaled(10)), "the link is still there")
        with open(zoom, encoding="utf-8") as f:
            self.assertAlmostEqual(json.load(f)[APP], 1.1)
        with open(other, encoding="utf-8") as f:
            self.assertEqual(f.read(), kept)
        # the shell's own file, and nothing it wrote on the way
        self.assertEqual(sorted(n for n in os.listdir(self.storage()) if "zoom" in n), ["zoom-levels.json"])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class LockFolderTest(SecondStartTestCase):
    """A lock that cannot be taken at all: each shell says so and works on a copy of its own,
    as when another shell holds the folder."""

    def test_a_folder_in_place_of_the_lock_file(self):
        storage = self.fx.desktop.storage_dir()
        os.makedirs(os.path.join(storage, "shell.lock"))
        first = self.fx.launch("orvanta://storage?set=first&verify=1", env=self.temp_env("first"))
        self.wait_storage(f"{STORAGE}?stored=first")
        second = self.start_second("second", "orvanta://storage?set=second&verify=1")
        self.assertTrue(wait_until(lambda: self.windows_of(second), scaled(30)), "the second shell has no window")
        self.wait_storage(f"{STORAGE}?stored=second")
        self.assertTrue(first.running() and second.running())

        for name, shell in (("first", first), ("second", second)):
            with self.subTest(shell=name):
                lines = shell.diagnostic_lines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(NOT_LOCKED + storage + " ("), lines)
                self.assertIn("works on a copy", lines[0])
                self.assertFalse(lines[0].startswith(IN_USE))
                copies = os.listdir(self.tmp_of[name])
                self.assertEqual(len(copies), 1, copies)
        # neither engine runs on the folder itself: no cookies, no local storage, no file of
        # the shell's there
        self.assertEqual(self.files_under(storage), [])

        for shell in (first, second):
            self.close(shell)
        for name in ("first", "second"):
            self.assertEqual(os.listdir(self.tmp_of[name]), [], f"the {name} shell's copy was left behind")
        self.assertEqual(self.files_under(storage), [])
        self.assertTrue(os.path.isdir(os.path.join(storage, "shell.lock")))

    @staticmethod
    def files_under(folder):
        """The files below folder but for the engine's: Qt WebEngine 6.4 writes the preferences
        of a named profile (user_prefs.json) under QtWebEngine/<name> in the application's
        data folder when the profile is made, before the shell names the storage it uses."""
        found = []
        for where, folders, names in os.walk(folder):
            if where == folder and "QtWebEngine" in folders:
                folders.remove("QtWebEngine")
            found += [os.path.relpath(os.path.join(where, name), folder) for name in names]
        return sorted(found)


if __name__ == "__main__":
    import unittest
    unittest.main()
