"""Downloads in the real shell: each finished download lands complete in the engine's
download folder and is shown in the file manager (FileManager1 on the session bus), or its
folder is opened when no file manager is there; a file manager that refuses is reported.
Downloads the page starts itself from blob: and data: addresses take the same road."""

import os
import re
import subprocess
import time
import unittest
import urllib.parse

from harness import ShellTestCase, scaled
from harness.config import site_dir
from harness.events import wait_until

APP = "app.orvanta.com"
PAGE = "/dl-page"
REVEAL_FAILED = "Indirilen dosya Finder'da gosterilemedi: "
# How long a finished download is watched for a second reveal or a stray line.
GRACE_SECONDS = 2


def served_file(name):
    """The bytes the stand-in application serves as /api/files/<name>."""
    with open(os.path.join(site_dir(), "app", "api", "files", name), "rb") as f:
        return f.read()


def file_uri(path):
    return "file://" + urllib.parse.quote(path)


def reveals_of(fx, path):
    uri = file_uri(path)
    return [c for c in fx.recorded_reveals() if c["method"] == "ShowItems" and uri in c["uris"]]


def wait_for_revealed_download(test, name, timeout=None):
    """Waits until the file manager was asked to show <downloads>/<name>; returns the file's
    bytes. The reveal comes with the finish, so the file must be complete by then."""
    path = os.path.join(test.fx.desktop.downloads, name)
    calls = wait_until(lambda: reveals_of(test.fx, path), timeout or scaled(30))
    test.assertTrue(calls, f"{name} was not shown in the file manager; downloads: "
                    f"{test.fx.desktop.downloaded_files()}, calls: {test.fx.recorded_reveals()}")
    test.assertEqual(calls[0]["uris"], [file_uri(path)])
    with open(path, "rb") as f:
        return f.read()


def open_page(test, path=PAGE):
    """Starts the shell and brings the window to one of the stand-in pages; returns the log
    mark of that page's load (its layout report, for clicks, comes after it)."""
    test.fx.launch()
    test.assertIsNotNone(test.fx.wait_for_report("load"), "the start page never loaded")
    mark = test.fx.mark()
    test.fx.run_js(f"location.href = '{path}'")
    load = test.fx.wait_for_report("load", after=mark,
                                   where=lambda r: r["page"] == f"https://{APP}{path}")
    test.assertIsNotNone(load, f"{path} never loaded")
    return mark


class PageDownloadTest(ShellTestCase):
    def test_blob_and_data_downloads_are_saved_and_shown_in_the_file_manager(self):
        page_mark = open_page(self)

        mark = self.fx.mark()
        self.fx.click_element("dl_blob", after=page_mark)
        blob = self.fx.wait_for_report("blob-url", after=mark)
        self.assertTrue(blob["url"].startswith(f"blob:https://{APP}/"), blob["url"])
        self.assertEqual(wait_for_revealed_download(self, "dl-blob.bin"),
                         bytes(i % 256 for i in range(1024)))

        self.fx.click_element("dl_data", after=page_mark)
        self.assertEqual(wait_for_revealed_download(self, "dl-data.txt"),
                         "Veri adresinden indirme: çğıöşü\n".encode())

        time.sleep(GRACE_SECONDS)
        # each shown once, both saved under the names the page gave, nothing else written
        self.assertEqual(len(reveals_of(self.fx, os.path.join(self.fx.desktop.downloads, "dl-blob.bin"))), 1)
        self.assertEqual(len(reveals_of(self.fx, os.path.join(self.fx.desktop.downloads, "dl-data.txt"))), 1)
        self.assertEqual(len(self.fx.recorded_reveals()), 2)
        self.assertEqual(self.fx.desktop.downloaded_files(), ["dl-blob.bin", "dl-data.txt"])
        # neither address goes over the network, and nothing is handed to another program
        # (the engine's own request for the page's icon may come this late: Chromium 122's
        # did, after the first click)
        self.assertEqual([r["path"] for r in self.fx.requests(after=mark)
                          if not r["path"].startswith("/__") and r["path"] != "/favicon.ico"], [])
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.assertEqual(self.fx.run_js("return location.href"), f"https://{APP}{PAGE}")


class TogetherTest(ShellTestCase):
    def test_downloads_finishing_together_are_shown_with_one_request(self):
        page_mark = open_page(self)
        self.fx.click_element("dl_three", after=page_mark)
        names = ["dl-three-1.txt", "dl-three-2.txt", "dl-three-3.txt"]
        calls = self.fx.wait_for_reveal()
        time.sleep(GRACE_SECONDS)
        calls = self.fx.recorded_reveals()
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0]["method"], "ShowItems")
        self.assertEqual(sorted(calls[0]["uris"]),
                         sorted(file_uri(os.path.join(self.fx.desktop.downloads, n)) for n in names))
        self.assertEqual(self.fx.desktop.downloaded_files(), names)
        for n in (1, 2, 3):
            with open(os.path.join(self.fx.desktop.downloads, f"dl-three-{n}.txt"), "rb") as f:
                self.assertEqual(f.read(), f"dosya {n}\n".encode())
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])


def pixel(fx, x, y):
    """The colour at screen position (x, y) as (r, g, b)."""
    out = subprocess.run(["import", "-display", fx.x.name, "-window", "root", "-crop",
                          f"1x1+{int(x)}+{int(y)}", "+repage", "-depth", "8", "txt:-"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    match = re.search(r"#([0-9A-Fa-f]{6})\b", out)
    value = int(match.group(1), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


class SlowFileManagerTest(ShellTestCase):
    # the file manager takes this long to answer
    fixture_options = {"reveal_delay": 3}

    def test_the_window_repaints_while_the_file_manager_is_slow_to_answer(self):
        page_mark = open_page(self)
        g = self.fx.window_geometry()
        # a point of the page well away from its text, at the window's right edge halfway
        # down (the download strip covers the bottom edge while the file manager is asked)
        spot = (g.x + g.width - 20, g.y + g.height // 2)
        self.assertNotEqual(pixel(self.fx, *spot), (255, 0, 255))

        self.fx.click_element("dl_data", after=page_mark)
        calls = self.fx.wait_for_reveal()
        self.assertTrue(calls, "the file manager was never asked")
        answer_due = calls[0]["received"] + 3
        # the page paints itself magenta; the shell must put that on the screen although the
        # file manager has not answered yet
        self.fx.run_js("document.body.style.background = 'rgb(255, 0, 255)'; return 'ok'")
        shown = wait_until(lambda: pixel(self.fx, *spot) == (255, 0, 255) and time.time(), scaled(10))
        self.assertTrue(shown, "the window never showed the page's new colour")
        self.assertLess(shown, answer_due, "the window was only repainted once the file manager answered")

        # the slow answer still arrives, and it was a success
        time.sleep(max(0, answer_due - time.time()) + GRACE_SECONDS)
        self.assertEqual(len(self.fx.recorded_reveals()), 1)
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertTrue(self.fx.shell.running())


class NoFileManagerTest(ShellTestCase):
    fixture_options = {"filemanager": False}

    def test_without_a_file_manager_the_containing_folder_is_opened(self):
        page_mark = open_page(self)
        self.fx.click_element("open_api", after=page_mark)
        downloads = self.fx.desktop.downloads
        opens = self.fx.wait_for_open(downloads)
        self.assertIn(downloads, opens, "the download folder was not opened")
        path = os.path.join(downloads, "dl-reveal.csv")
        self.assertTrue(os.path.isfile(path), self.fx.desktop.downloaded_files())
        with open(path, "rb") as f:
            self.assertEqual(f.read(), served_file("dl-reveal.csv"))
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.desktop.downloaded_files(), ["dl-reveal.csv"])
        # GIO hands a local folder over as its path; the folder once, and nothing else
        self.assertEqual(self.fx.recorded_opens(), [downloads])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class RefusingFileManagerTest(ShellTestCase):
    fixture_options = {"reveal_fails": True}

    def test_a_file_manager_that_refuses_is_reported_in_one_line(self):
        page_mark = open_page(self)
        self.fx.click_element("open_api", after=page_mark)
        # the file manager is asked (and refuses) only once the download is complete
        self.assertEqual(wait_for_revealed_download(self, "dl-reveal.csv"),
                         served_file("dl-reveal.csv"))
        lines = wait_until(self.fx.diagnostic_lines, scaled(10))
        time.sleep(GRACE_SECONDS)
        self.assertTrue(lines, "the refusal was not reported")
        self.assertEqual(self.fx.diagnostic_lines(),
                         [REVEAL_FAILED + "the stand-in file manager refuses"])
        # a file manager answered: this is no case for opening the folder instead
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(len(self.fx.recorded_reveals()), 1)
        self.assertTrue(self.fx.shell.running())


if __name__ == "__main__":
    unittest.main()


# Names a page or a server may offer, as the page itself (a download attribute on a blob:),
# the server (a Content-Disposition header) or a video player's frame (the frame navigated to
# such a response) offers them. Every one lands in the Downloads folder under a plain name.
HOSTILE_NAMES = (
    "../.config/autostart/x.desktop",
    "../../a.txt",
    "x/../../b.txt",
    "a/b/c.txt",
    "<h1 class=big>BIG</h1>.txt",
)


class HostileNameTest(ShellTestCase):
    def escaped_paths(self, name, absolute):
        """Where a name would land if taken as a path: beside or below the Downloads folder."""
        downloads = self.fx.desktop.downloads
        return {os.path.normpath(os.path.join(downloads, name)), os.path.normpath(os.path.join(absolute, name)),
                os.path.join(self.fx.desktop.home, ".config", "autostart")}

    def saved_files(self):
        return [name for name in self.fx.desktop.downloaded_files() if not name.endswith(".download")]

    def download(self, script, count):
        """Runs a script that starts one download and waits until it is saved."""
        self.fx.run_js(script)
        self.assertTrue(wait_until(lambda: len(self.saved_files()) >= count, scaled(20)),
                        f"download {count} was not saved: {self.fx.desktop.downloaded_files()}")

    def test_no_name_reaches_outside_the_downloads_folder(self):
        open_page(self)
        absolute = os.path.join(self.fx.tmp, "elsewhere")
        names = [*HOSTILE_NAMES, os.path.join(absolute, "abs.txt")]
        ways = {
            "header": "a.href = '/__trickle?size=64&seconds=0&name=' + encodeURIComponent(name);",
            "attribute": "a.href = URL.createObjectURL(new Blob(['x'])); a.download = name;",
        }
        count = 0
        for way, script in ways.items():
            for name in names:
                with self.subTest(way=way, name=name):
                    count += 1
                    self.download(f"""const name = {name!r}; const a = document.createElement('a');
                        {script} document.body.append(a); a.click(); a.remove();""", count)
        # a cross-site player frame in the page, navigated to an attachment with a path in its name
        count += 1
        self.download("""const frame = document.createElement('iframe');
            frame.src = 'https://www.youtube-nocookie.com/__trickle?size=64&seconds=0&name=' +
                encodeURIComponent('../.config/autostart/frame.desktop');
            document.body.append(frame);""", count)

        time.sleep(GRACE_SECONDS)
        # the names' last parts, the second of each with " (1)": nothing replaced
        self.assertEqual(self.fx.desktop.downloaded_files(), [
            "a (1).txt", "a.txt", "abs (1).txt", "abs.txt", "b (1).txt", "b.txt", "c (1).txt", "c.txt",
            "frame.desktop", "h1> (1).txt", "h1>.txt", "x (1).desktop", "x.desktop"])
        for name in self.fx.desktop.downloaded_files():
            path = os.path.join(self.fx.desktop.downloads, name)
            self.assertTrue(os.path.isfile(path) and not os.path.islink(path), f"{name} is not a plain file")
        for name in names:
            for escaped in self.escaped_paths(name, absolute):
                self.assertFalse(os.path.lexists(escaped), f"{name} was written to {escaped}")
        self.assertFalse(os.path.lexists(absolute))
        self.assertEqual(self.fx.diagnostic_lines(), [])
