"""Start-up of the real shell in front of the stand-in application: the first page, the
main window, closing it, web storage across runs, and arguments that are not deep links."""

import os
import time
import unittest

from harness import WAYLAND, ShellTestCase, needs_x, scaled
from harness.procs import wait_group_gone

APP = "app.orvanta.com"
START_PATH = "/projeler"
# How long the window is watched for a page it should not load.
GRACE_SECONDS = 3


class StartPageTest(ShellTestCase):
    def test_first_request_is_the_start_page_in_a_window_titled_orvanta(self):
        self.fx.launch()
        start = self.fx.wait_for_request(APP, START_PATH)
        self.assertIsNotNone(start, "the start page was never requested")
        first = self.fx.requests(APP)[0]
        self.assertEqual((first["method"], first["path"]), ("GET", START_PATH))
        self.assertEqual(self.fx.navigations()[0]["_seq"], first["_seq"],
                         "a page of another host was loaded before the start page")

        load = self.fx.wait_for_report("load")
        self.assertEqual(load["page"], f"https://{APP}{START_PATH}")
        # the window keeps the product name while the page has a title of its own
        self.assertEqual(load["title"], "Projeler")
        self.assertEqual(self.fx.window_title(), "Orvanta")
        self.assertEqual(self.fx.diagnostic_lines(), [])


class ScaledFirstLayoutTests:
    """At a scale factor of 1.5 on a 1920x1200 screen (1280x800 logical pixels) the window's
    own size (1280x820 and its menu bar) does not fit, and the window opens at the largest
    size that does, with room for a frame (window_fit.h); the page must still be laid out
    first at the window's final size, on every start."""

    STARTS = 10

    def test_the_first_layout_is_at_the_final_size_on_every_start(self):
        seen = []
        for start in range(self.STARTS):
            with self.subTest(start=start):
                mark = self.fx.mark()
                self.fx.launch(env={"QT_SCALE_FACTOR": "1.5"})
                first = self.fx.wait_for_report("first-view", after=mark)
                load = self.fx.wait_for_report("load", after=mark)
                self.assertIsNotNone(load, "the start page never loaded")
                time.sleep(1)
                sizes = [(r["kind"], r["w"], r["h"]) for r in self.fx.reports(after=mark)
                         if r["kind"] in ("first-view", "load", "resize")]
                seen.append(sizes)
                self.assertEqual(first["dpr"], "1.5")
                # 1280 less the frame's allowance; the height under the menu bar leaves room for it
                self.assertEqual(first["w"], "1264")
                self.assertLessEqual(int(first["h"]), 800 - 48)
                # laid out once: no second size after the load event either (at 1.5 a height
                # that is no whole number of device pixels may send a resize event, before
                # or after the load event, that leaves the size as it was)
                self.assertEqual(sizes[0], ("first-view", first["w"], first["h"]))
                self.assertIn(("load", first["w"], first["h"]), sizes)
                self.assertEqual({(w, h) for _, w, h in sizes}, {(first["w"], first["h"])})
                self.assertEqual(self.fx.diagnostic_lines(), [])
        print(f"\n{type(self).__name__}: {seen}")


class ScaledFirstLayoutTest(ScaledFirstLayoutTests, ShellTestCase):
    fixture_options = {"screen": "1920x1200x24"}


@needs_x("openbox as the window manager; under Wayland the compositor always is one")
class ScaledFirstLayoutUnderWindowManagerTest(ScaledFirstLayoutTests, ShellTestCase):
    fixture_options = {"screen": "1920x1200x24", "window_manager": True}


@needs_x("the window's geometry, size hints and resizing from outside; test_wayland reads the "
         "size and minimum from the protocol trace")
class WindowSizeTest(ShellTestCase):
    def test_content_area_is_1280_by_820_below_the_menu_bar(self):
        self.fx.launch()
        load = self.fx.wait_for_report("load")
        self.assertEqual((load["w"], load["h"], load["dpr"]), ("1280", "820", "1"))
        geometry = self.fx.window_geometry()
        self.assertEqual(geometry.width, 1280)
        menu_bar = geometry.height - 820
        self.assertGreater(menu_bar, 0, "no room for the menu bar above the web view")
        self.assertLess(menu_bar, 100)

    def test_window_cannot_be_made_smaller_than_1024_by_700(self):
        self.fx.launch()
        self.fx.wait_for_report("load")
        menu_bar = self.fx.window_geometry().height - 820
        # what the window asks every window manager to enforce
        self.assertEqual(self.fx.size_hints()[:2], (1024, 700 + menu_bar))

        # Under bare Xvfb nothing enforces the hints, so the X window does shrink; the
        # shell's own layout must still keep the web view at its minimum.
        # (a resize report of the first layout can still be on its way: look past it)
        mark = self.fx.mark()
        self.fx.resize(800, 500)
        shrunk = self.fx.wait_for_report("resize", after=mark,
                                         where=lambda r: (r["w"], r["h"]) != ("1280", "820"))
        self.assertIsNotNone(shrunk, "the page saw no resize")
        self.assertEqual((shrunk["w"], shrunk["h"]), ("1024", "700"))
        self.assertEqual(self.fx.run_js("return innerWidth + 'x' + innerHeight"), "1024x700")

        # while sizes above the minimum are taken as they come
        mark = self.fx.mark()
        self.fx.resize(1100, 760 + menu_bar)
        grown = self.fx.wait_for_report("resize", after=mark,
                                        where=lambda r: (r["w"], r["h"]) != ("1024", "700"))
        self.assertIsNotNone(grown, "the page saw no resize")
        self.assertEqual((grown["w"], grown["h"]), ("1100", "760"))

    def test_scale_factor_1_5_gives_1920_by_1230_device_pixels(self):
        self.fx.launch(env={"QT_SCALE_FACTOR": "1.5"})
        load = self.fx.wait_for_report("load")
        self.assertEqual(float(load["dpr"]), 1.5)
        self.assertEqual((round(int(load["w"]) * 1.5), round(int(load["h"]) * 1.5)), (1920, 1230))
        geometry = self.fx.window_geometry()
        self.assertEqual(geometry.width, 1920)
        self.assertGreater(geometry.height, 1230)
        self.assertEqual(self.fx.size_hints()[0], 1536)


@needs_x("openbox enforcing the size hints on a resize")
class WindowManagerSizeTest(ShellTestCase):
    fixture_options = {"window_manager": True}

    def test_window_manager_keeps_the_window_at_its_minimum(self):
        self.fx.launch()
        self.fx.wait_for_report("load")
        menu_bar = self.fx.window_geometry().height - 820
        mark = self.fx.mark()
        self.assertEqual(self.fx.resize(800, 500)[2:], (1024, 700 + menu_bar))
        shrunk = self.fx.wait_for_report("resize", after=mark,
                                         where=lambda r: (r["w"], r["h"]) != ("1280", "820"))
        self.assertIsNotNone(shrunk, "the page saw no resize")
        self.assertEqual((shrunk["w"], shrunk["h"]), ("1024", "700"))


class CloseTest(ShellTestCase):
    def test_closing_the_window_ends_the_process_with_status_0(self):
        shell = self.fx.launch()
        self.fx.wait_for_report("load")
        self.fx.close_window()
        # bounded: a shell that lingers after its window is gone fails here
        self.assertEqual(shell.wait_exit(scaled(15)), 0)
        self.assertTrue(wait_group_gone(shell.pid, scaled(10)),
                        "engine processes outlived the shell")
        if not WAYLAND:
            # (under Wayland no window outlives its client's connection)
            self.assertEqual(self.fx.x.find_windows("Orvanta"), [])


class StorageTest(ShellTestCase):
    def test_cookie_and_local_storage_survive_a_restart(self):
        token = "v%d" % int(time.time())
        self.fx.launch()
        self.fx.wait_for_report("load")
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '/storage?set={token}'")
        before = self.fx.wait_for_report("storage", after=mark)
        self.assertEqual((before["cookie"], before["local"]), ("", "null"),
                         "a fresh user account already had web storage")
        stored = self.fx.wait_for_report("storage-set", after=mark)
        self.assertIsNotNone(stored, "the page could not store its values")
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)
        storage = self.fx.desktop.storage_dir()
        self.assertTrue(os.path.isdir(storage) and os.listdir(storage),
                        "nothing was stored in the per-user data folder " + storage)

        mark = self.fx.mark()
        self.fx.launch()
        start = self.fx.wait_for_request(APP, START_PATH, after=mark)
        self.assertIsNotNone(start)
        cookies = start["headers"].get("cookie", "")
        self.assertIn(f"ov_cookie={token}", cookies)
        self.assertIn(f"ov_server={token}", cookies)
        self.fx.wait_for_report("load", after=mark)
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/storage'")
        after = self.fx.wait_for_report("storage", after=mark)
        self.assertEqual(after["local"], token)
        self.assertIn(f"ov_cookie={token}", after["cookie"])


class IgnoredArgumentsTest(ShellTestCase):
    def test_arguments_that_are_no_single_deep_link_leave_the_start_page(self):
        for args in [
            ("orvanta://projeler/42?tab=notes", "second"),
            ("orvanta://projeler/42", "orvanta://projeler/43"),
            ("https://app.orvanta.com/report",),
            ("projeler/42",),
            ("--help",),
        ]:
            with self.subTest(args=args):
                mark = self.fx.mark()
                shell = self.fx.launch(*args)
                self.assertIsNotNone(self.fx.wait_for_request(APP, START_PATH, after=mark))
                self.assertIsNotNone(self.fx.wait_for_report("load", after=mark))
                time.sleep(GRACE_SECONDS)
                pages = [(r["host"], r["path"]) for r in self.fx.navigations(after=mark)]
                self.assertEqual(pages, [(APP, START_PATH)])
                self.assertTrue(shell.running())
                self.assertIsNotNone(self.fx.window_id())
                self.assertEqual(self.fx.diagnostic_lines(), [])


if __name__ == "__main__":
    unittest.main()
