"""The navigation policy in the real shell: which destinations load in the window, which go
to the user's default handler (once, with the window left where it was and nothing fetched
by the engine), which are refused, for every kind of navigation the engine reports: link
clicks, script navigations, form submissions (GET and POST), server redirects, and the
navigations of embedded frames, which Qt WebEngine submits to the shell's hook as well and
which reach the system only when the user clicked.
Only file: addresses never reach the hook: the engine stops them inside the page."""

import time
import unittest

from harness import WAYLAND, StartPageTestCase, needs_x, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
LINKS = f"https://{APP}/nav-links"
FRAMES = f"https://{APP}/frame-policy"
FRAME_LINK = f"https://{APP}/frame-link"
# a new window no user action asked for is declined with this line and its address
POPUP_LINE = "Kullanici istemeden acilmak istenen pencere engellendi: "
# How long the window is watched for a second hand-off, a late fetch or a stray line.
GRACE_SECONDS = 1.5

REFUSED_PREFIX = "Desteklenmeyen adres acilmadi: "
HANDOFF_FAILED_PREFIX = "Harici baglanti sistem tarayicisinda acilamadi: "
# The page's console line when the engine itself stops a page's way to a local file.
ENGINE_BLOCKED_FILE = "Not allowed to load local resource: file:///etc/hostname"


class NavigationTestCase(StartPageTestCase):
    """One shell per test, started on the start page."""

    def stay_on(self, address):
        """Back to address unless the window is still there (a failed case may have left)."""
        if self.current_page() != address:
            self.go_to(address)

    def current_page(self):
        return self.fx.run_js("return location.href")

    def wait_for_diagnostic(self, before):
        """Until the shell has written more than before lines of its own (bounded)."""
        wait_until(lambda: len(self.fx.diagnostic_lines()) > before, scaled(15))

    def act(self, action):
        """('click', element id) is a real pointer click; ('js', code) runs in the page."""
        kind, what = action
        if kind == "click":
            if WAYLAND:
                # in a sub-test this skips that case alone, and says so
                self.skipTest("needs X: a real pointer click (xdotool)")
            self.fx.click_element(what)
        else:
            self.fx.run_js(what)

    def assert_engine_fetched_nothing(self, mark, expected_paths=()):
        """After mark: no document request but expected_paths, no tunnel to any address but
        the application's own (the page's reports and command channel use it), and no plain
        http request."""
        pages = [(r["host"], r["port"], r["path"]) for r in self.fx.navigations(after=mark)
                 if r["path"] not in expected_paths]
        self.assertEqual(pages, [], "the engine loaded a document")
        tunnels = [(c["host"], c["port"]) for c in self.fx.connects(after=mark)
                   if (c["host"], c["port"]) != (APP, 443)]
        self.assertEqual(tunnels, [], "the engine connected to another address")
        self.assertEqual(self.fx.plain_http_requests(after=mark), [])

    def assert_handed_off_once(self, action, expected, page, fetched_paths=()):
        """action from page gives exactly one recorded open of expected, the window stays on
        page, and the engine fetches nothing for it."""
        self.stay_on(page)
        before = len(self.fx.recorded_opens())
        diagnostics = self.fx.diagnostic_lines()
        mark = self.fx.mark()
        self.act(action)
        self.fx.wait_for_open(count=before + 1)
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.recorded_opens()[before:], [expected])
        self.assertEqual(self.current_page(), page)
        self.assert_engine_fetched_nothing(mark, fetched_paths)
        self.assertEqual(self.fx.diagnostic_lines(), diagnostics)


class InWindowTest(NavigationTestCase):
    @needs_x("real pointer clicks on links (xdotool)")
    def test_application_backend_product_and_video_players_load_in_the_window(self):
        cases = [
            # element on the links page, host, path
            ("in_app", APP, "/report?nav=link"),
            ("in_product", "orvanta.com", "/nav-in-product"),
            ("in_backend", "orvanta.supabase.co", "/nav-in-backend"),
            ("in_youtube", "www.youtube-nocookie.com", "/embed/nav-in-youtube"),
            ("in_vimeo", "player.vimeo.com", "/video/nav-in-vimeo"),
        ]
        for element, host, path in cases:
            with self.subTest(element=element):
                # coming back from another host is a script navigation into the window
                self.stay_on(LINKS)
                mark = self.fx.mark()
                self.fx.click_element(element)
                request = self.fx.wait_for_request(host, path, after=mark)
                self.assertIsNotNone(request, f"https://{host}{path} was never requested")
                self.assertEqual(request["headers"].get("sec-fetch-dest"), "document")
                address = f"https://{host}{path}"
                load = self.fx.wait_for_report(
                    "load", after=mark,
                    where=lambda r: r["page"] == address and r["framed"] == "false")
                self.assertIsNotNone(load, f"{address} was not shown in the window")
                self.assertEqual(self.current_page(), address)
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class HandOffTest(NavigationTestCase):
    def test_outside_destinations_go_to_the_handler_once_and_the_window_stays(self):
        cases = [
            # how, what the handler gets, document requests the engine does make
            (("click", "ext_https"), "https://example.org/nav-ext-https?a=1&b=2", ()),
            (("click", "ext_http_app"), "http://app.orvanta.com/nav-ext-http-app", ()),
            (("click", "ext_port"), "https://app.orvanta.com:8443/nav-ext-port", ()),
            (("click", "ext_user"), "https://user@app.orvanta.com/nav-ext-user", ()),
            (("click", "ext_dot"), "https://app.orvanta.com./nav-ext-dot", ()),
            (("click", "ext_sub"), "https://x.app.orvanta.com/nav-ext-sub", ()),
            (("click", "ext_mailto"), "mailto:destek@orvanta.com?subject=Gezinme", ()),
            (("click", "ext_tel"), "tel:+905551112233", ()),
            (("click", "ext_whatsapp"), "whatsapp://send?text=gezinme", ()),
            # as the URL Standard writes it: nothing re-encoded on the way out of the engine
            (("click", "ext_raw"), "https://outside.test/a|b?q={x}^y|z", ()),
            # the application page itself loads; its redirect is what goes out
            (("click", "ext_redirect"), "https://example.org/nav-ext-redirected",
             ("/__redirect?to=https%3A%2F%2Fexample.org%2Fnav-ext-redirected",)),
            (("js", "location.href = '/__redirect?to=mailto%3Aredirect%40orvanta.com'"),
             "mailto:redirect@orvanta.com", ("/__redirect?to=mailto%3Aredirect%40orvanta.com",)),
            (("click", "form_get_submit"), "https://example.org/nav-form-get?q=orvanta", ()),
            # a POST goes out as its address alone
            (("click", "form_post_submit"), "https://example.org/nav-form-post", ()),
            (("js", "location.href = 'https://example.org/nav-script'"),
             "https://example.org/nav-script", ()),
            (("js", "location.assign('http://example.org/nav-script-http')"),
             "http://example.org/nav-script-http", ()),
            (("js", "location.href = 'mailto:script@orvanta.com'"), "mailto:script@orvanta.com", ()),
            (("js", "location.href = 'tel:+905550000000'"), "tel:+905550000000", ()),
            (("js", "location.href = 'whatsapp://send?text=script'"),
             "whatsapp://send?text=script", ()),
        ]
        self.go_to(LINKS)
        for action, expected, fetched in cases:
            with self.subTest(action=action):
                self.assert_handed_off_once(action, expected, LINKS, fetched)
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def test_ftp_is_refused_with_its_scheme_and_file_never_leaves_the_page(self):
        self.go_to(LINKS)
        cases = [
            (("click", "ref_ftp"), "ftp"),
            (("js", "location.href = 'ftp://files.example.org/nav-script.txt'"), "ftp"),
            (("js", "location.href = '/__redirect?to=ftp%3A%2F%2Ffiles.example.org%2Fr.txt'"), "ftp"),
            (("click", "ref_file"), "file"),
            (("js", "location.href = 'file:///etc/hostname'"), "file"),
        ]
        for action, scheme in cases:
            with self.subTest(action=action):
                self.stay_on(LINKS)
                before = len(self.fx.diagnostic_lines())
                blocked_before = self.fx.stderr_text().count(ENGINE_BLOCKED_FILE)
                mark = self.fx.mark()
                self.act(action)
                if scheme == "ftp":
                    self.wait_for_diagnostic(before)
                time.sleep(GRACE_SECONDS)
                lines = self.fx.diagnostic_lines()[before:]
                if scheme == "ftp":
                    self.assertEqual(lines, [REFUSED_PREFIX + "ftp"])
                elif lines == []:
                    # Chromium stops a web page's way to a file: address inside the page,
                    # so the hook is never asked; the page's console says so.
                    self.assertGreater(self.fx.stderr_text().count(ENGINE_BLOCKED_FILE),
                                       blocked_before, "neither refused nor stopped by the engine")
                else:
                    self.assertEqual(lines, [REFUSED_PREFIX + "file"])
                self.assertEqual(self.fx.recorded_opens(), [])
                self.assertEqual(self.current_page(), LINKS)
                self.assert_engine_fetched_nothing(
                    mark, ["/__redirect?to=ftp%3A%2F%2Ffiles.example.org%2Fr.txt"])


class FrameTest(NavigationTestCase):
    """An embedded frame reaches the system only through the user: its first load, its own
    scripts and its parent's scripts stop silently when they go outside the window; a link
    the user clicks inside it takes the full policy."""

    def open_frames(self):
        mark = self.fx.mark()
        self.go_to(FRAMES)
        inner = self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["framed"] == "true" and r["page"] == FRAME_LINK)
        self.assertIsNotNone(inner, "the application frame did not load")
        # the frames' contents are shown a moment after their load events; a click before
        # that would find nothing to click on
        time.sleep(GRACE_SECONDS)
        return mark

    def frame_page(self):
        return self.fx.run_js("return document.getElementById('own').contentWindow.location.href")

    def assert_nothing_left_the_window(self, mark, lines=()):
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.requests("outside.test", after=mark), [])
        self.assertEqual([c for c in self.fx.connects(after=mark) if c["host"] == "outside.test"], [])
        self.assertEqual(self.fx.diagnostic_lines(), list(lines))
        self.assertEqual(self.current_page(), FRAMES)

    def test_frames_on_their_own_reach_nothing_outside_the_window(self):
        mark = self.open_frames()
        # the outside frame's own first load: neither handed out nor fetched
        time.sleep(GRACE_SECONDS)
        self.assert_nothing_left_the_window(mark)

        own = "document.getElementById('own')"
        cases = [
            # the frame navigates itself by script
            f"{own}.contentWindow.eval(\"location.href = 'tel:+905551112233'\")",
            f"{own}.contentWindow.eval(\"location.href = 'https://outside.test/frame-script'\")",
            f"{own}.contentWindow.eval(\"location.href = 'mailto:frame@orvanta.com'\")",
            f"{own}.contentWindow.eval(\"location.href = 'ftp://files.example.org/frame.txt'\")",
            # its parent navigates it
            f"{own}.contentWindow.location.href = 'https://outside.test/frame-parent'",
            f"{own}.src = 'https://outside.test/frame-src'",
            # a window the frame's script asks for, with no user action: declined with a line
            f"{own}.contentWindow.eval(\"window.open('https://outside.test/frame-popup')\")",
            f"{own}.contentWindow.eval(\"window.open('/api/files/report.csv')\")",
        ]
        declined = {cases[-2]: "https://outside.test/frame-popup",
                    cases[-1]: f"https://{APP}/api/files/report.csv"}
        lines = []
        for js in cases:
            with self.subTest(js=js):
                mark = self.fx.mark()
                self.fx.run_js(js)
                time.sleep(GRACE_SECONDS)
                if js in declined:
                    lines.append(POPUP_LINE + declined[js])
                self.assert_nothing_left_the_window(mark, lines)
                self.assertEqual(self.frame_page(), FRAME_LINK)
        self.assertEqual(self.fx.desktop.downloaded_files(), [])

    @needs_x("a real pointer click inside the frame (xdotool)")
    def test_a_link_clicked_inside_a_frame_takes_the_full_policy(self):
        self.open_frames()
        before = self.fx.mark()
        # the frame's one link fills it
        self.fx.click_element("own")
        self.fx.wait_for_open("https://outside.test/frame-clicked?x=1")
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.recorded_opens(), ["https://outside.test/frame-clicked?x=1"])
        self.assertEqual(self.fx.requests("outside.test", after=before), [])
        self.assertEqual(self.frame_page(), FRAME_LINK)
        self.assertEqual(self.current_page(), FRAMES)
        self.assertEqual(self.fx.diagnostic_lines(), [])

    @needs_x("a real pointer click inside the frame (xdotool)")
    def test_a_frame_of_another_origin_cannot_save_its_bytes_as_an_interface_file(self):
        self.open_frames()
        # a data: frame whose one button asks for data://app.orvanta.com/api/,x as a window
        self.fx.click_element("foreign")
        wait_until(self.fx.diagnostic_lines, scaled(15))
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.diagnostic_lines(), [REFUSED_PREFIX + "data"])
        self.assertEqual(self.fx.desktop.downloaded_files(), [])
        self.assertEqual(self.fx.recorded_reveals(), [])
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.current_page(), FRAMES)


class FailingHandlerTests:
    """A default handler that cannot be started: one line per hand-off, the window stays."""

    def test_a_failed_hand_off_writes_one_line_and_the_window_stays(self):
        self.go_to(LINKS)
        for action in [("click", "ext_https"), ("js", "location.href = 'mailto:hata@orvanta.com'")]:
            with self.subTest(action=action):
                self.stay_on(LINKS)
                before = len(self.fx.diagnostic_lines())
                mark = self.fx.mark()
                self.act(action)
                self.wait_for_diagnostic(before)
                time.sleep(GRACE_SECONDS)
                lines = self.fx.diagnostic_lines()[before:]
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(HANDOFF_FAILED_PREFIX), lines[0])
                self.assertNotEqual(lines[0][len(HANDOFF_FAILED_PREFIX):].strip(), "",
                                    "the line carries no description")
                self.assertEqual(self.current_page(), LINKS)
                self.assert_engine_fetched_nothing(mark)
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertTrue(self.fx.shell.running())


class NoHandlerTest(FailingHandlerTests, NavigationTestCase):
    fixture_options = {"unhandled": ("all",)}


class BrokenHandlerTest(FailingHandlerTests, NavigationTestCase):
    fixture_options = {"broken_handler": True}


if __name__ == "__main__":
    unittest.main()
