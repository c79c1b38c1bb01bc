"""How the shell ends when the system asks it to (SIGTERM at shutdown and logout, SIGHUP
from a closed terminal, SIGINT from Control+C) and when its X display goes away: what the
user's session (cookies, local storage) keeps at the next start on the same storage."""

import os
import signal
import time
import unittest

from harness import ShellTestCase, scaled
from harness.display import VirtualDisplay, X11
from harness.fixture import needs_x

APP = "app.orvanta.com"


class EndingTest(ShellTestCase):
    def store_and_wait(self, value):
        """Starts the shell on a page that stores value as a cookie (the page's and a
        server's) and in localStorage; returns once both were written."""
        mark = self.fx.mark()
        self.fx.launch(f"orvanta://storage?set={value}")
        stored = self.fx.wait_for_report("storage-set", timeout=scaled(60), after=mark)
        self.assertIsNotNone(stored, "the page never stored its value")
        self.assertEqual(stored["local"], value)

    def found_at_next_start(self):
        """What the next start on the same storage finds: the cookies its first request
        carried and the page's localStorage entry."""
        mark = self.fx.mark()
        self.fx.launch("orvanta://storage")
        found = self.fx.wait_for_report("storage", timeout=scaled(60), after=mark)
        self.assertIsNotNone(found, "the next start showed no page")
        request = [r for r in self.fx.requests(APP, after=mark) if r["path"] == "/storage"][-1]
        return request["headers"].get("cookie", ""), found["local"]

    def end_next_start(self):
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(), 0)

    def test_an_end_request_keeps_what_the_page_stored_and_exits_0(self):
        for sent in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sent.name):
                value = "son-" + sent.name.lower()
                self.store_and_wait(value)
                time.sleep(0.3)
                os.kill(self.fx.shell.pid, sent)
                self.assertEqual(self.fx.wait_exit(scaled(30)), 0)
                cookies, local = self.found_at_next_start()
                self.assertIn(f"ov_cookie={value}", cookies)
                self.assertIn(f"ov_server={value}", cookies)
                self.assertEqual(local, value)
                self.assertEqual(self.fx.diagnostic_lines(), [])
                self.end_next_start()

    def test_a_second_request_while_ending_ends_at_once(self):
        self.store_and_wait("ikinci")
        # Two kinds, sent back to back: two pending signals of one kind would be delivered as
        # one, and a pause between them could outlast an orderly end that is quick.
        os.kill(self.fx.shell.pid, signal.SIGTERM)
        os.kill(self.fx.shell.pid, signal.SIGINT)
        started = time.monotonic()
        # Both pending at once: the kernel hands over the lower number first, so the second
        # one handled, the one that ends the process, is SIGTERM here; either order ends it.
        self.assertIn(self.fx.wait_exit(scaled(10)), (-signal.SIGTERM, -signal.SIGINT))
        self.assertLess(time.monotonic() - started, scaled(5))

    @needs_x("ends the X server the shell runs on")
    def test_the_display_going_away_keeps_local_storage(self):
        # As the README's known limitations say: the process ends with status 1 (X11's own
        # end), the local storage written just before is kept, the session's cookies
        # written since the engine last wrote them may be lost.
        value = "ekran"
        self.store_and_wait(value)
        time.sleep(0.3)
        screen = self.fx.xvfb.screen
        self.fx.xvfb.stop()
        self.assertEqual(self.fx.wait_exit(scaled(30)), 1)
        self.fx.xvfb = VirtualDisplay(screen).start()
        self.fx.x = X11(self.fx.xvfb.name)
        cookies, local = self.found_at_next_start()
        print(f"\n{self.id()}: after the display went away: cookies {cookies!r}, local {local!r}")
        self.assertEqual(local, value)
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.end_next_start()


if __name__ == "__main__":
    unittest.main()
