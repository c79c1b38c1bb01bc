"""The page's renderer process ends under the shell (here: SIGKILL, as the kernel's
out-of-memory killer would): the window is not left blank, but a renderer that dies again
at once is not reloaded in a loop."""

import signal
import time
import unittest

from harness import ShellTestCase, scaled
from harness.events import wait_until
from harness.proctree import kill, renderers, role, tree

APP = "app.orvanta.com"
START_PAGE = f"https://{APP}/projeler"
ENDED_PREFIX = "Sayfa islemi beklenmedik bicimde sona erdi: "
# How long the window is watched for a reload that should not come.
GRACE_SECONDS = 4


class RendererEndTest(ShellTestCase):
    def kill_renderers(self):
        pids = wait_until(lambda: renderers(self.fx.shell.pid), scaled(10))
        self.assertTrue(pids, "the shell has no renderer process: " +
                        str([(pid, role(pid)) for pid in tree(self.fx.shell.pid)]))
        kill(pids, signal.SIGKILL)
        return pids

    def wait_for_lines(self, count):
        self.assertTrue(wait_until(lambda: len(self.ended_lines()) >= count, scaled(20)),
                        f"expected {count} line(s) about the renderer, got {self.ended_lines()}")
        return self.ended_lines()

    def ended_lines(self):
        return [line for line in self.fx.diagnostic_lines() if line.startswith(ENDED_PREFIX)]

    def test_killed_renderer_is_reloaded_once_then_left(self):
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")

        # the first end: one line, and the page comes back in a new renderer
        mark = self.fx.mark()
        killed = self.kill_renderers()
        lines = self.wait_for_lines(1)
        self.assertRegex(lines[0], r"^" + ENDED_PREFIX + r"killed \(exit code \d+\); the page is reloaded$")
        load = self.fx.wait_for_report("load", after=mark)
        self.assertIsNotNone(load, "the page was not reloaded")
        self.assertEqual(load["page"], START_PAGE)
        self.assertFalse(set(renderers(self.fx.shell.pid)) & set(killed))

        # the new renderer ends too, well within the interval: one more line, no reload
        mark = self.fx.mark()
        self.kill_renderers()
        lines = self.wait_for_lines(2)
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[1], r"^" + ENDED_PREFIX +
                         r"killed \(exit code \d+\); the page is left as it is, reloaded less than \d+ s ago$")
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.navigations(APP, after=mark), [], "the page was reloaded again")
        self.assertEqual(len(self.ended_lines()), 2)

        # the shell itself lives on and still ends cleanly
        self.assertTrue(self.fx.shell.running())
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(scaled(10)), 0)


if __name__ == "__main__":
    unittest.main()
