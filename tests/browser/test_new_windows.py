"""New-window requests in the real shell: window.open and middle clicks. None of them ever
gets a window: an interface file (/api/ on the application host) is downloaded in place and
shown in the file manager, other web addresses go to the system's handler, and the rest is
refused with a diagnostic. `_blank` links and Control- or Shift-clicks never come here: the
services' link-click scripts take them over (test_link_clicks)."""

import os
import select
import threading
import time
import unittest

from Xlib import X, display as xdisplay, error as xerror

from harness import ShellTestCase, scaled
from harness.events import wait_until
from test_downloads import APP, reveals_of, served_file, wait_for_revealed_download

PAGE = "/nw-open"
UNSUPPORTED = "Desteklenmeyen adres acilmadi: "
# How long the window is watched for something that must not happen.
GRACE_SECONDS = 2


class MapWatcher:
    """Notes every window mapped directly below the X root (where a new top-level window
    appears when no window manager runs) from start() on, as it happens: a window that
    shows for a moment and goes again is caught too. Pop-ups that bypass window managers
    (menus, tooltips) are override-redirect and are left out."""

    def __init__(self, display_name):
        self._display = xdisplay.Display(display_name)
        self._root = self._display.screen().root
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._mapped = []
        self._thread = None

    def start(self):
        self._root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._display.sync()
        self._thread = threading.Thread(target=self._run, name="x-map-watcher", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=5)
        self._display.close()

    def mapped(self):
        """(window id, title, WM_CLASS) of each top-level window mapped since start()."""
        time.sleep(0.3)  # the watcher's own poll interval, and then some
        with self._lock:
            return list(self._mapped)

    def _run(self):
        while not self._stop.is_set():
            readable, _, _ = select.select([self._display], [], [], 0.2)
            if not readable and not self._display.pending_events():
                continue
            try:
                while self._display.pending_events():
                    event = self._display.next_event()
                    if event.type == X.MapNotify and not event.override:
                        self._note(event.window)
            except (xerror.XError, OSError):
                if self._stop.is_set():
                    return

    def _note(self, window):
        title, wm_class = None, None
        try:
            title = window.get_wm_name()
            wm_class = window.get_wm_class()
        except xerror.XError:
            pass  # already gone again: it still showed
        with self._lock:
            self._mapped.append((window.id, title, wm_class))


def top_level_shell_windows(x, wm_class):
    """Viewable children of the root window whose WM_CLASS is the shell's."""
    d = xdisplay.Display(x.name)
    try:
        found = []
        for w in d.screen().root.query_tree().children:
            try:
                if w.get_attributes().map_state == X.IsViewable and w.get_wm_class() == wm_class:
                    found.append(w.id)
            except xerror.XError:
                continue
        return found
    finally:
        d.close()


class NewWindowTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")
        self.page_mark = self.fx.mark()
        self.fx.run_js(f"location.href = '{PAGE}'")
        load = self.fx.wait_for_report("load", after=self.page_mark,
                                       where=lambda r: r["page"] == f"https://{APP}{PAGE}")
        self.assertIsNotNone(load, f"{PAGE} never loaded")
        # A value of this document alone: still there later, the page was never replaced.
        self.fx.run_js("window.ovStayed = 'yes'")

        d = xdisplay.Display(self.fx.x.name)
        try:
            main = d.create_resource_object("window", self.fx.window_id())
            self.wm_class = main.get_wm_class()
        finally:
            d.close()
        self.assertIsNotNone(self.wm_class, "the main window has no WM_CLASS")
        self.assertEqual(top_level_shell_windows(self.fx.x, self.wm_class), [self.fx.window_id()])
        self.watcher = MapWatcher(self.fx.x.name).start()
        self.addCleanup(self.watcher.stop)

    def click(self, element_id, **kwargs):
        self.fx.click_element(element_id, after=self.page_mark, **kwargs)

    def assert_one_window_and_page_kept(self, since):
        self.assertEqual(self.watcher.mapped(), [], "a second window was shown")
        self.assertEqual(top_level_shell_windows(self.fx.x, self.wm_class), [self.fx.window_id()])
        self.assertEqual(self.fx.run_js("return window.ovStayed + ' ' + location.href"),
                         f"yes https://{APP}{PAGE}")
        # a download is fetched as a navigation too, but one without a document to show
        loads = [r["path"] for r in self.fx.navigations(after=since)
                 if r["headers"].get("sec-fetch-dest") != "empty"]
        self.assertEqual(loads, [], "the window loaded another page")
        self.assertTrue(self.fx.shell.running())


class InterfaceFileTest(NewWindowTestCase):
    def test_interface_files_asked_for_as_new_windows_are_downloaded_in_place(self):
        cases = [
            # element, how it is clicked, file, the request the server must see
            ("open_api", {}, "nw-open.bin", "/api/files/nw-open.bin"),
            # the query survives as the page wrote it; the name comes from the server
            ("open_api_query", {}, "nw-query.csv",
             "/api/files/nw-query.csv?a=1&b=%222%22&c=x%20y&u=%C3%BC"),
            ("plain_api", {"button": 2}, "report.csv", "/api/files/report.csv"),
        ]
        start = self.fx.mark()
        for element, click, name, request_path in cases:
            with self.subTest(element=element):
                mark = self.fx.mark()
                self.click(element, **click)
                request = self.fx.wait_for_request(APP, request_path, after=mark)
                self.assertIsNotNone(request, f"{request_path} was never requested")
                self.assertEqual(wait_for_revealed_download(self, name), served_file(name))
                time.sleep(GRACE_SECONDS)
                # fetched once (by the page, not also by a window), shown once
                fetched = [r["path"] for r in self.fx.requests(APP, after=mark)
                           if r["path"].startswith("/api/")]
                self.assertEqual(fetched, [request_path])
                self.assertEqual(
                    len(reveals_of(self.fx, os.path.join(self.fx.desktop.downloads, name))), 1)
                self.assert_one_window_and_page_kept(since=mark)

        self.assertEqual(self.fx.desktop.downloaded_files(), sorted(c[2] for c in cases))
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.assertEqual({c["host"] for c in self.fx.connects(after=start)} - {APP}, set())


class OtherAddressTest(NewWindowTestCase):
    def test_other_new_window_requests_go_to_the_handler_or_are_refused(self):
        cases = [
            # element, how it is clicked, what the handler gets (None: refused)
            ("open_noarg", {}, None),
            ("open_ext", {}, "https://example.org/nw-popup?x=1"),
            ("open_app_page", {}, f"https://{APP}/report?nw-popup"),
            ("plain_ext", {"button": 2}, "https://example.org/nw-middle"),
        ]
        start = self.fx.mark()
        expected_opens = []
        for element, click, handed_on in cases:
            with self.subTest(element=element):
                mark = self.fx.mark()
                self.click(element, **click)
                if handed_on is None:
                    lines = wait_until(self.fx.diagnostic_lines, scaled(10))
                    self.assertEqual(lines, [UNSUPPORTED + "about"])
                else:
                    expected_opens.append(handed_on)
                    self.assertIn(handed_on, self.fx.wait_for_open(handed_on))
                time.sleep(GRACE_SECONDS)
                self.assertEqual(self.fx.recorded_opens(), expected_opens)
                self.assert_one_window_and_page_kept(since=mark)

        # window.open still hands the page a window object; the declined window is closed
        handles = self.fx.run_js("return Object.entries(ovHandles).map(([k, w]) =>"
                                 " k + '=' + (w === null ? 'null' : w.closed)).join(' ')")
        self.assertEqual(handles, "open_noarg=true open_ext=true open_app_page=true")
        self.assertEqual(self.fx.diagnostic_lines(), [UNSUPPORTED + "about"])
        # nothing of the handed-on pages was fetched in the shell
        self.assertEqual({c["host"] for c in self.fx.connects(after=start)} - {APP}, set())
        self.assertEqual([r["path"] for r in self.fx.requests(APP, after=start)
                          if not r["path"].startswith("/__")], [])
        self.assertEqual(self.fx.plain_http_requests(), [])
        self.assertEqual(self.fx.desktop.downloaded_files(), [])
        self.assertEqual(self.fx.recorded_reveals(), [])


if __name__ == "__main__":
    unittest.main()
