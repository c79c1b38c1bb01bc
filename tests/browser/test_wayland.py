"""The shell on Qt's Wayland platform, under a headless weston with no X display to fall back
on, at an output scale of 1 and of 2: what the window announces in the client's own protocol
trace (application id, title, minimum size, buffer scale), the page's size in logical pixels,
a call through the channel and an address handed out. Skipped, with weston's reason, where
weston cannot start; weston has no input injection, so nothing here clicks or types."""

import json
import re
import os

from harness import ShellTestCase, scaled
from harness.procs import wait_group_gone
from harness.wayland import HeadlessWeston, WestonUnavailable, int_arguments, requests

# The window's content when it is first shown, and the least it may shrink to, in logical pixels.
DEFAULT_CONTENT = (1280, 820)
MINIMUM_CONTENT = (1024, 700)


class WaylandTestCase(ShellTestCase):
    scale = 1
    output = (2560, 1600)  # device pixels

    def setUp(self):
        super().setUp()
        self.weston = HeadlessWeston(self.fx.desktop.runtime_dir, os.path.join(self.fx.tmp, "weston.log"),
                                     width=self.output[0], height=self.output[1], scale=self.scale)
        try:
            self.weston.start(timeout=scaled(20))
        except WestonUnavailable as e:
            self.skipTest(str(e))
        # the shell ends before its compositor, as at the end of a session
        self.addCleanup(self.weston.stop)
        self.addCleanup(lambda: [run.stop() for run in self.fx.runs])

    def start_shell(self):
        shell = self.fx.launch(wait_window=False, env=self.weston.client_env())
        load = self.fx.wait_for_report("load", timeout=scaled(60))
        self.assertIsNotNone(load, "the start page did not load under Wayland: "
                             + shell.stderr_text()[-2000:] + "\nweston: " + self.weston.log_tail())
        return shell, load

    def calls(self, *operations):
        return json.loads(self.fx.run_js(f"""return (async () => {{
            const out = [];
            for (const operation of {json.dumps(operations)}) out.push(await window.__ovInvoke(operation));
            return JSON.stringify(out);
        }})();"""))

    def check_window(self):
        shell, load = self.start_shell()
        self.assertEqual((int(load["w"]), int(load["h"]), float(load["dpr"])),
                         (*DEFAULT_CONTENT, float(self.scale)), "the page's logical size and pixel ratio")

        identifier, scale_factor, inner = self.calls("app.identifier", "window.scale_factor", "window.inner_size")
        self.assertEqual(identifier, "app.orvanta.desktop")
        self.assertEqual(scale_factor, self.scale)
        # the window's inner size is in device pixels: the page plus the menu bar, scaled
        self.assertEqual(inner["width"], DEFAULT_CONTENT[0] * self.scale)
        self.assertEqual(inner["height"] % self.scale, 0, inner)
        menu_bar = inner["height"] // self.scale - DEFAULT_CONTENT[1]
        self.assertGreater(menu_bar, 0, "no menu bar above the page")

        self.fx.run_js("window.__ovInvoke('shell.open', {url: 'https://example.org/from-wayland'}); return 'sent'")
        self.assertEqual(self.fx.wait_for_open("https://example.org/from-wayland"), ["https://example.org/from-wayland"])

        trace = shell.stderr_text()
        # the desktop file ID as the application id, once, of the toplevel that stays (Qt
        # WebEngine 6.8 makes the window anew for the page's render widget: the first
        # toplevel goes at once, having said the same)
        toplevels = requests(trace, "xdg_toplevel")
        gone = {r[1] for r in toplevels if r[2] == "destroy"}
        live = {r[1] for r in toplevels} - gone
        self.assertEqual(len(live), 1, toplevels)
        self.assertEqual([r[3] for r in toplevels if r[2] == "set_app_id" and r[1] in live],
                         ['"app.orvanta.desktop"'], "the desktop file ID as the application id, once")
        self.assertEqual({r[3] for r in toplevels if r[2] == "set_app_id"}, {'"app.orvanta.desktop"'},
                         "no toplevel of the shell's under another id")
        self.assertEqual([r[3] for r in requests(trace, "xdg_toplevel", "set_title")][-1:], ['"Orvanta"'])
        # surface-local, that is logical, pixels: the content's minimum plus the menu bar; Qt
        # 6.8 counts the frame it draws itself in too (the window geometry is larger than the
        # window's inner size by that frame), Qt 6.4 leaves it out of the minimum
        geometry = requests(trace, "xdg_surface", "set_window_geometry")
        self.assertTrue(geometry, "no window geometry was set")
        _, _, width, height = int_arguments(geometry[-1][3])
        frame = (width - inner["width"] // self.scale, height - inner["height"] // self.scale)
        self.assertTrue(all(0 <= side < 64 for side in frame), f"a frame of {frame}")
        toolkit = self.calls("app.toolkit_version")[0]
        qt = tuple(int(n) for n in re.match(r"Qt WebEngine (\d+)\.(\d+)", toolkit).groups())
        if qt < (6, 8):
            frame = (0, 0)
        minimum = requests(trace, "xdg_toplevel", "set_min_size")
        self.assertTrue(minimum, "no minimum size was set")
        self.assertEqual(int_arguments(minimum[-1][3]),
                         (MINIMUM_CONTENT[0] + frame[0], MINIMUM_CONTENT[1] + menu_bar + frame[1]))
        self.assertIn(f"set_buffer_scale({self.scale})", {r[2] + "(" + r[3] + ")" for r in requests(trace, "wl_surface")})
        self.assertTrue(shell.running())
        self.assertEqual(self.fx.diagnostic_lines(), [])


class WaylandScaleOneTest(WaylandTestCase):
    scale = 1

    def test_window_announces_itself_and_the_page_fills_it(self):
        self.check_window()


class WaylandScaleTwoTest(WaylandTestCase):
    scale = 2
    # 1400x950 logical pixels: room for the window's own size, menu bar and a frame (a
    # smaller output makes the window fit it, which test_small_screens covers)
    output = (2800, 1900)

    def test_window_announces_itself_and_the_page_keeps_its_logical_size(self):
        self.check_window()


class CompositorEndsTest(WaylandTestCase):
    """The compositor goes away under the shell (it crashed, or a session ended without
    closing its windows first). Qt's Wayland platform then ends the process at once, with
    no clean-up: the shell must not linger without a display nor leave engine processes
    behind, and the next start on the same account must get its storage folder."""

    def test_the_shell_ends_with_its_compositor_and_the_next_start_works(self):
        shell, _ = self.start_shell()
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/storage?set=oturum'")
        self.assertIsNotNone(self.fx.wait_for_report("storage-set", after=mark), "the page could not store")

        self.weston.stop()
        status = shell.wait_exit(scaled(20))
        self.assertNotEqual(status, 0, "the shell reported success with its display gone")
        self.assertIn("The Wayland connection broke", shell.stderr_text())
        self.assertTrue(wait_group_gone(shell.pid, scaled(10)), "engine processes outlived the shell")

        self.weston.start(timeout=scaled(20))
        mark = self.fx.mark()
        self.fx.launch(wait_window=False, env=self.weston.client_env(trace=False))
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark, timeout=scaled(60)),
                             "the next start did not load")
        # the storage folder was free again: no second-shell line, no copy of the folder
        self.assertEqual(self.fx.diagnostic_lines(), [])
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/storage'")
        found = self.fx.wait_for_report("storage", after=mark)
        # what was stored moments before is not promised: the engine writes on its own
        # schedule and the process ended without a word to it (as after a SIGKILL)
        print(f"\n{self.id()}: exit status {status}; the next start found cookie "
              f"{found['cookie']!r}, local {found['local']!r}")
