"""The engine's posture under the shell: every site in a renderer process of its own (the
video players' frames apart from the application's page), with the switches the user gives
the engine kept; and the application's pages kept away from local files and insecure
content."""

import json
import os
import time
import unittest
import urllib.parse

from harness import ShellTestCase, StartPageTestCase, scaled
from harness.drag import drop_uris
from harness.events import wait_until
from harness.proctree import renderers, role, tree

APP = "app.orvanta.com"
PLAYER_HOSTS = ("www.youtube-nocookie.com", "player.vimeo.com")
# How long a renderer count must hold before it counts: processes come and go while frames load.
STEADY_SECONDS = 2


class SiteIsolationTest(ShellTestCase):
    def steady_renderer_count(self):
        """The number of renderer processes once it has held for STEADY_SECONDS."""
        shell = self.fx.shell.pid
        last, since = None, time.monotonic()
        deadline = time.monotonic() + scaled(20)
        while time.monotonic() < deadline:
            count = len(renderers(shell))
            if count != last:
                last, since = count, time.monotonic()
            elif time.monotonic() - since >= STEADY_SECONDS:
                return count
            time.sleep(0.1)
        self.fail(f"the renderer count never settled (last {last}): "
                  + str([(pid, role(pid)) for pid in tree(shell)]))

    def open_start_page(self, env=None):
        self.fx.launch(env=env)
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")

    def open_player_page(self):
        """Brings the window to the page with both players' frames, once both frames loaded."""
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/frame'")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == f"https://{APP}/frame"), "/frame never loaded")
        for host in PLAYER_HOSTS:
            self.assertIsNotNone(self.fx.wait_for_report(
                "page", after=mark, where=lambda r, host=host: r["_host"] == host and r["framed"] == "true"),
                f"the {host} frame never loaded")

    def test_the_application_page_alone_has_one_renderer(self):
        self.open_start_page()
        self.assertEqual(self.steady_renderer_count(), 1)

    def test_each_video_player_frame_runs_in_a_renderer_of_its_own(self):
        self.open_start_page()
        self.open_player_page()
        self.assertEqual(self.steady_renderer_count(), 3)
        # the switches the harness gave the engine still work alongside the shell's: every
        # page came through the harness's proxy
        self.assertTrue({c["host"] for c in self.fx.connects()} >= {APP, *PLAYER_HOSTS})


class UserSwitchesTest(SiteIsolationTest):
    # The user's own switch against isolation is the user's choice, and it is kept: with it
    # the frames share the page's process again, so the three above are the shell's doing.
    fixture_options = {"engine_flags": ("--disable-site-isolation-trials",)}

    test_the_application_page_alone_has_one_renderer = None

    def test_each_video_player_frame_runs_in_a_renderer_of_its_own(self):
        self.open_start_page()
        self.open_player_page()
        self.assertEqual(self.steady_renderer_count(), 1)


class UnclosedQuoteTest(SiteIsolationTest):
    # A user's text that leaves a quote open: the engine would read the rest, the shell's
    # --site-per-process included, as part of the user's last switch. Isolation stays on, and
    # the user's switch reaches the engine as the engine reads it (its list of the switches it
    # started with).
    fixture_options = {"engine_flags": ('--user-agent="Orvanta test agent',)}

    test_the_application_page_alone_has_one_renderer = None

    def open_start_page(self, env=None):
        # The engine lists its switches in its context's log, at the info level up to 6.4
        # and at the debug level from 6.8.
        super().open_start_page(env={**(env or {}), "QT_LOGGING_RULES": "qt.webenginecontext.debug=true"})

    def test_each_video_player_frame_runs_in_a_renderer_of_its_own(self):
        super().test_each_video_player_frame_runs_in_a_renderer_of_its_own()
        switches = [line.split("*", 1)[1].strip() for line in self.fx.stderr_text().splitlines()
                    if line.lstrip().startswith("*  ")]
        self.assertIn("user-agent Orvanta test agent", switches)
        self.assertIn("site-per-process", switches)


class ContentTest(StartPageTestCase):
    def test_an_application_page_cannot_fetch_a_file_address(self):
        outcomes = json.loads(self.fx.run_js("""
            const attempt = (address) => fetch(address).then(
                (response) => response.text().then((text) => "read " + response.status + ": " + text.slice(0, 40)),
                (e) => "refused: " + e.name);
            const addresses = ["file:///etc/hostname", "file:///etc/"];
            return Promise.all(addresses.map(attempt)).then(
                (outcomes) => JSON.stringify(Object.fromEntries(addresses.map((a, i) => [a, outcomes[i]]))));"""))
        self.assertEqual(outcomes, {"file:///etc/hostname": "refused: TypeError",
                                    "file:///etc/": "refused: TypeError"})

    def test_an_http_image_on_an_application_page_never_travels_over_http(self):
        mark = self.fx.mark()
        self.go_to(f"https://{APP}/engine")
        images = json.loads(self.fx.run_js("""
            return new Promise((resolve) => setTimeout(resolve, 500)).then(() => JSON.stringify(
                Object.fromEntries([...document.images].map(
                    (i) => [i.id, {complete: i.complete, width: i.naturalWidth}]))));"""))
        # the same image over https loads: the page can show images at all
        self.assertEqual(images["secure"], {"complete": True, "width": 2})
        self.assertEqual(self.fx.plain_http_requests(after=mark), [], "the engine asked for the http: image")
        # Chromium 102 upgrades a secure page's http: image to https (mixed-content
        # autoupgrade): shown, it came over TLS like the page; otherwise it is not shown
        over_tls = [r for r in self.fx.requests(APP, after=mark) if r["path"].endswith("?via=http")]
        if images["insecure"]["width"]:
            self.assertEqual(len(over_tls), 1, "an http: image was shown but not fetched over https")
        else:
            self.assertEqual(images["insecure"], {"complete": True, "width": 0})
    def test_a_pdf_shown_inline_is_saved_as_a_download(self):
        # served inline (no attachment header): only the engine's viewer could show it
        mark = self.fx.mark()
        self.fx.run_js("location.href = '/rapor.pdf'")
        self.assertTrue(wait_until(lambda: "rapor.pdf" in self.fx.desktop.downloaded_files(), scaled(20)),
                        f"no download; the folder has {self.fx.desktop.downloaded_files()}")
        self.assertEqual(self.fx.run_js("return location.pathname"), "/projeler")
        self.assertEqual(self.fx.reports("load", after=mark), [])


class DropTest(StartPageTestCase):
    def test_a_dropped_file_reaches_the_page_and_never_becomes_a_navigation(self):
        path = os.path.join(self.fx.desktop.home, "notlar.txt")
        with open(path, "w") as f:
            f.write("bir not\n")
        uri = "file://" + urllib.parse.quote(path)
        mark = self.fx.mark()
        self.go_to(f"https://{APP}/engine")
        window = self.fx.window_id()

        # onto the page's drop zone: the page's own handler gets the file
        x, y = self.fx.element_position("drop", after=mark)
        result = drop_uris(self.fx.x.name, window, x, y, [uri])
        report = self.fx.wait_for_report("drop", after=mark)
        self.assertIsNotNone(report, f"the page's drop handler got nothing ({result})")
        self.assertEqual(json.loads(report["files"]), ["notlar.txt"])

        # beside it, where the page handles no drop: nothing at all happens
        after = self.fx.mark()
        result = drop_uris(self.fx.x.name, window, x, y + 250, [uri])
        time.sleep(2)
        self.assertEqual(self.fx.run_js("return location.href"), f"https://{APP}/engine")
        self.assertEqual(self.fx.reports("load", after=after), [])
        self.assertEqual(self.fx.diagnostic_lines(), [], f"the drop reached the navigation policy ({result})")


if __name__ == "__main__":
    unittest.main()
