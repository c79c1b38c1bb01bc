"""Deep links in the real shell: started with an orvanta: address, the window first loads
the start page and then the link's route below the application's origin. Whatever the
link holds, the engine is never sent to another host and nothing is handed to another
program."""

import re
import time
import unittest

from harness import ShellTestCase

APP = "app.orvanta.com"
ORIGIN = f"https://{APP}"
START_PATH = "/projeler"
# How long the window is watched for a request that must not come.
GRACE_SECONDS = 1.5

# A host of 2,400 characters or so, in labels of the longest length DNS allows.
LONG_HOST = ".".join(["a" * 63] * 38) + ".evil.com"


class DeepLinkTestCase(ShellTestCase):
    def launch_and_wait_for(self, link, page):
        """Starts the shell with link; waits until the window reports page (None: the start
        page, the link being no deep link) and a grace period after it."""
        self.fx.launch(link)
        load = self.fx.wait_for_report(
            "load", where=lambda r: r["page"] == (page or ORIGIN + START_PATH))
        self.assertIsNotNone(load, f"the window never showed {page}; pages: "
                             f"{[r['page'] for r in self.fx.reports('load')]}")
        time.sleep(GRACE_SECONDS)
        return load

    def assert_stayed_on_the_application_host(self):
        self.assertEqual({r["host"] for r in self.fx.requests()}, {APP})
        self.assertEqual({c["host"] for c in self.fx.connects()}, {APP})
        self.assertEqual(self.fx.plain_http_requests(), [])
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class DeepLinkRouteTest(DeepLinkTestCase):
    def test_the_window_goes_from_the_start_page_to_the_links_route(self):
        cases = [
            # link, the request of its route, the address the page then has
            ("orvanta://projeler/42?tab=notes#x", "/projeler/42?tab=notes",
             f"{ORIGIN}/projeler/42?tab=notes"),
            ("orvanta:projeler/42", "/projeler/42", f"{ORIGIN}/projeler/42"),
            ("orvanta://projeler/42?", "/projeler/42?", f"{ORIGIN}/projeler/42?"),
        ]
        for link, route, page in cases:
            with self.subTest(link=link):
                mark = self.fx.mark()
                self.launch_and_wait_for(link, page)
                # The route is the last page; before it, the start page at most. (The engine
                # drops the start page's load when the route's comes at once, before any
                # request is sent, so the server does not see it today.)
                documents = [r["path"] for r in self.fx.navigations(APP, after=mark)]
                self.assertEqual(documents[-1:], [route])
                self.assertIn(documents[:-1], ([], [START_PATH]))
                # the fragment stays out of the window, not only out of the request
                self.assertEqual(self.fx.run_js("return location.href + '|' + location.hash"),
                                 page + "|")
                self.assertEqual([r["page"] for r in self.fx.reports("load", after=mark)],
                                 [page])
                self.assert_stayed_on_the_application_host()


class ExactRouteTest(DeepLinkTestCase):
    def chromium_major(self):
        """The major version of the engine's Chromium, as its user agent names it."""
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")
        agent = self.fx.run_js("return navigator.userAgent")
        match = re.search(r" Chrome/(\d+)\.", agent)
        self.assertIsNotNone(match, agent)
        return int(match.group(1))

    def test_the_route_reaches_the_server_as_the_url_standard_writes_it(self):
        cases = [
            # link, the request of its route
            # characters QUrl's strict mode rejects and its encoded form escapes
            ("orvanta://projeler/42?filter=a|b&q={x}", "/projeler/42?filter=a|b&q={x}"),
            # escapes of unreserved characters, which QUrl would decode: the query keeps its
            # %41; in the path Chromium 102's own parser decodes %7E (escaped unreserved
            # characters, equivalent by RFC 3986), while Chromium 122 keeps it, as the URL
            # Standard does (the engine's major version is filled in below)
            ("orvanta://projeler/%7Ex?s=%41", {102: "/projeler/~x?s=%41", 122: "/projeler/%7Ex?s=%41"}),
            # "^" is escaped in a path by the URL Standard itself
            ("orvanta://projeler/a^b", "/projeler/a%5Eb"),
        ]
        for link, route in cases:
            with self.subTest(link=link):
                if isinstance(route, dict):
                    route = route[self.chromium_major()]
                mark = self.fx.mark()
                self.launch_and_wait_for(link, ORIGIN + route)
                documents = [r["path"] for r in self.fx.navigations(APP, after=mark)]
                self.assertEqual(documents[-1:], [route])
                self.assertIn(documents[:-1], ([], [START_PATH]))
                self.assertEqual(self.fx.run_js("return location.href"), ORIGIN + route)
                self.assert_stayed_on_the_application_host()


class HostileDeepLinkTest(DeepLinkTestCase):
    def test_no_deep_link_leads_the_engine_off_the_application_host(self):
        cases = [
            # link, where the window ends (None: no deep link at all, the start page stays)
            ("orvanta:////evil.com", f"{ORIGIN}//evil.com"),
            ("orvanta://@evil.com", f"{ORIGIN}/evil.com"),
            # a route that, glued to the origin without its "/", would make it user information
            ("orvanta:@evil.com/x", f"{ORIGIN}/@evil.com/x"),
            ("orvanta://evil.com:80/x", f"{ORIGIN}/evil.com/x"),
            # the escapes reach the engine as the URL Standard keeps them, in lower case
            ("orvanta://x/..%2f..%2fevil.com", f"{ORIGIN}/x/..%2f..%2fevil.com"),
            # a backslash cannot stand in a host: no deep link
            ("orvanta://projeler\\..\\evil.com", None),
            # without slashes the backslashes are the path; below https they turn into slashes
            ("orvanta:\\\\evil.com", f"{ORIGIN}///evil.com"),
            ("orvanta:https://evil.com/%5c%5cx", f"{ORIGIN}/https://evil.com/%5c%5cx"),
            ("orvanta://projeler/42?next=https://evil.com",
             f"{ORIGIN}/projeler/42?next=https://evil.com"),
            # a Cyrillic "е" in the host
            ("orvanta://\u0435vil.com/\u00fc", f"{ORIGIN}/%D0%B5vil.com/%C3%BC"),
            (f"orvanta://{LONG_HOST}/x", f"{ORIGIN}/{LONG_HOST}/x"),
        ]
        for link, page in cases:
            with self.subTest(link=link[:80]):
                mark = self.fx.mark()
                self.launch_and_wait_for(link, page)
                self.assertEqual(self.fx.run_js("return location.href"), page or ORIGIN + START_PATH)
                # each launch has a fresh engine, but one server: look at this launch only
                self.assertEqual({r["host"] for r in self.fx.requests(after=mark)}, {APP})
                self.assertEqual({c["host"] for c in self.fx.connects(after=mark)}, {APP})
                self.assert_stayed_on_the_application_host()


if __name__ == "__main__":
    unittest.main()
