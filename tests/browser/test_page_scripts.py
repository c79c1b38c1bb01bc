"""Every application document has the shell's page scripts (the call primitive, the page
bridge with its print replacement, the link-click scripts), whatever renderer process it
lands in. With strict site isolation a page with a video player's frame puts that frame in
a process of its own, and the engine may move the next document to yet another one: each
way on from such a page (a script, a clicked link, a hand-over's deep link, back and
forward, a reload) is checked on the page it leads to, as well as on the player's page
itself, and so is the player's page brought back in a new renderer after its own died."""

import json
import os
import signal
import time

from harness import ShellProcess, StartPageTestCase, scaled
from harness.events import wait_until
from harness.proctree import kill, renderers

APP = "app.orvanta.com"
# One player's frame, and two of different sites.
PLAYER_PAGES = {
    f"https://{APP}/player": ("www.youtube-nocookie.com",),
    f"https://{APP}/players": ("www.youtube-nocookie.com", "player.vimeo.com"),
}

SCRIPTS_JS = """return (async () => {
    const seen = {
        invoke: typeof window.__ovInvoke,
        open: typeof window.__ovOpenExternal,
        desktop: typeof window.__OV_DESKTOP__,
        print: String(window.print).includes('[native code]') ? 'the engine\\'s' : 'replaced',
    };
    try {
        seen.name = await window.__ovInvoke('app.name');
    } catch (e) {
        seen.name = String(e && e.message);
    }
    return JSON.stringify(seen);
})();"""
# How long a second opening of one click is waited for.
GRACE_SECONDS = 1.5
EVERY_SCRIPT = {"invoke": "function", "open": "function", "desktop": "boolean", "print": "replaced",
                "name": "Orvanta"}


class PageScriptsTest(StartPageTestCase):
    def assert_scripts(self, where):
        seen = json.loads(self.fx.run_js(SCRIPTS_JS))
        self.assertEqual(seen, EVERY_SCRIPT, f"the page scripts on {where}")

    def wait_load(self, address, after):
        load = self.fx.wait_for_report(
            "load", after=after, where=lambda r: r["page"] == address and r["framed"] == "false")
        self.assertIsNotNone(load, f"{address} did not load in the window")

    def open_player_page(self, address):
        """Goes to a player page, waits for its frames, and checks the page's own scripts."""
        mark = self.fx.mark()
        self.go_to(address)
        for host in PLAYER_PAGES[address]:
            self.assertTrue(wait_until(lambda: self.fx.navigations(host, after=mark), scaled(15)),
                            f"the {host} frame did not load")
        self.assert_scripts(address)
        return mark

    def for_each_player_page(self, way):
        for address in PLAYER_PAGES:
            with self.subTest(after=address):
                self.open_player_page(address)
                way(address)

    def test_a_script_navigation(self):
        def way(_):
            self.go_to(f"https://{APP}/report?next=script")
            self.assert_scripts("the page a script went to")
        self.for_each_player_page(way)

    def test_a_clicked_link(self):
        def way(_):
            mark = self.fx.mark()
            self.fx.click_element("next")
            self.wait_load(f"https://{APP}/links?next=link", mark)
            self.assert_scripts("the page a link led to")
            # the services' link-click script takes over a _blank link of that page, once
            opened = len(self.fx.recorded_opens())
            self.fx.click_element("blank_ext", after=mark)
            self.assertEqual(self.fx.wait_for_open(count=opened + 1)[opened:], ["https://example.org/blank"])
            time.sleep(scaled(GRACE_SECONDS))
            self.assertEqual(self.fx.recorded_opens()[opened:], ["https://example.org/blank"])
        self.for_each_player_page(way)

    def test_a_hand_over_of_a_deep_link(self):
        def way(address):
            mark = self.fx.mark()
            run_dir = os.path.join(self.fx.tmp, f"second-{len(self.fx.runs)}")
            os.makedirs(run_dir)
            second = ShellProcess([self.fx.binary, "orvanta://report?next=handover"], self.fx.shell_env(), run_dir)
            self.fx.runs.append(second)
            self.assertEqual(second.wait_exit(scaled(20)), 0, "the second start did not hand over")
            self.wait_load(f"https://{APP}/report?next=handover", mark)
            self.assert_scripts("the page a hand-over went to")
        self.for_each_player_page(way)

    def test_back_and_forward(self):
        def way(address):
            self.go_to(f"https://{APP}/report?next=history")
            mark = self.fx.mark()
            self.fx.run_js("history.back()")
            self.wait_load(address, mark)
            self.assert_scripts("the player page, back again")
            mark = self.fx.mark()
            self.fx.run_js("history.forward()")
            self.wait_load(f"https://{APP}/report?next=history", mark)
            self.assert_scripts("the page forward again")
        self.for_each_player_page(way)

    def test_a_reload(self):
        def way(address):
            mark = self.fx.mark()
            self.fx.run_js("location.reload()")
            self.wait_load(address, mark)
            self.assert_scripts("the reloaded player page")
            self.go_to(f"https://{APP}/report?next=reload")
            self.assert_scripts("the page after the reloaded one")
        self.for_each_player_page(way)

    def kill_renderers_and_wait_for(self, address):
        mark = self.fx.mark()
        pids = wait_until(lambda: renderers(self.fx.shell.pid), scaled(10))
        self.assertTrue(pids, "the shell has no renderer process")
        kill(pids, signal.SIGKILL)
        self.wait_load(address, mark)

    def test_a_renderer_that_died(self):
        # the shell reloads a page once per interval only: a fresh shell for the second page
        for i, address in enumerate(PLAYER_PAGES):
            with self.subTest(after=address):
                if i:
                    mark = self.fx.mark()
                    self.fx.launch()
                    self.assertIsNotNone(self.fx.wait_for_report("load", after=mark), "the start page never loaded")
                self.open_player_page(address)
                self.kill_renderers_and_wait_for(address)
                self.assert_scripts("the player page in a new renderer")
