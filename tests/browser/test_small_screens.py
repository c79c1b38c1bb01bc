"""The main window on screens smaller than its own size (laptops of 1366x768, small
netbooks of 1024x600), under a window manager: the whole window, its title bar and the
page's bottom edge on the screen, at the largest size that leaves room for the frame, and a
minimum size that fits too (a maximised window cannot be smaller than its minimum)."""

import unittest

from harness import ShellTestCase, needs_x, scaled
from harness.events import wait_until

# what the shell allows for a window manager's frame before it knows it (window_fit.h)
FRAME_ALLOWANCE = (16, 48)


class SmallScreenCases:
    screen = None  # (width, height)

    @needs_x("reads the frame and position the window manager gave the window")
    def test_the_whole_window_is_on_the_screen(self):
        width, height = self.screen
        self.fx.launch()
        load = self.fx.wait_for_report("load", timeout=scaled(60))
        self.assertIsNotNone(load, "the start page never loaded")
        wid = self.fx.window_id()
        extents = wait_until(lambda: self.fx.x.frame_extents(wid), scaled(10))
        self.assertTrue(extents, "the window manager put no frame around the window")
        left, right, top, bottom = extents
        g = self.fx.window_geometry()
        frame = (g.x - left, g.y - top, g.width + left + right, g.height + top + bottom)
        print(f"\n{self.id()}: window {g}, frame {extents}, page {load['w']}x{load['h']}")
        # the frame, title bar included, inside the screen
        self.assertGreaterEqual(frame[0], 0, frame)
        self.assertGreaterEqual(frame[1], 0, frame)
        self.assertLessEqual(frame[0] + frame[2], width, frame)
        self.assertLessEqual(frame[1] + frame[3], height, frame)
        # the page fills the window down to its bottom edge, which is on the screen
        bar = self.fx.menu_bar_height()
        self.assertGreater(bar, 0)
        self.assertEqual(int(load["h"]) + bar, g.height)
        self.assertEqual(int(load["w"]), g.width)
        # as large as the screen allows, less at most the frame's allowance
        self.assertGreaterEqual(frame[2], min(1280 + left + right, width - FRAME_ALLOWANCE[0]))
        self.assertGreaterEqual(frame[3], height - FRAME_ALLOWANCE[1])
        # a minimum the screen can hold, so that maximising shows the whole page
        hints = self.fx.size_hints()
        self.assertLessEqual(hints.min_width + left + right, width)
        self.assertLessEqual(hints.min_height + top + bottom, height)


class Laptop1366x768(SmallScreenCases, ShellTestCase):
    screen = (1366, 768)
    fixture_options = {"screen": "1366x768x24", "window_manager": True}


class Netbook1024x600(SmallScreenCases, ShellTestCase):
    screen = (1024, 600)
    fixture_options = {"screen": "1024x600x24", "window_manager": True}


if __name__ == "__main__":
    unittest.main()
