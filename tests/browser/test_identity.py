"""The application's identity as the running shell shows it: the window's icon, remote pages
left to their own server's policy, and the shell's own content scheme, which serves nothing,
and which sends what it would serve with the application's policy (the test-only build
gives it a page to serve)."""

import json
import os
import re
import struct

from harness import ShellTestCase, StartPageTestCase, config
from harness.devtools import DevTools, free_port

APP = "app.orvanta.com"
BACKEND = "orvanta.supabase.co"
ICON_RGBA = os.path.join(os.path.dirname(__file__), "..", "..", "icons", "32x32.rgba")


def premultiplied(argb):
    alpha = argb >> 24
    return tuple((((argb >> shift) & 0xFF) * alpha + 127) // 255 for shift in (16, 8, 0))


class WindowIconTest(StartPageTestCase):
    def test_main_window_shows_the_32_pixel_artwork(self):
        icons = self.fx.x.window_icons(self.fx.window_id())
        self.assertEqual([(w, h) for w, h, _ in icons], [(32, 32)],
                         "the window's icon is the default 32-pixel one")
        with open(ICON_RGBA, "rb") as f:
            rgba = f.read()
        expected = [(a << 24) | (r << 16) | (g << 8) | b
                    for r, g, b, a in struct.iter_unpack("4B", rgba)]
        pixels = [p & 0xFFFFFFFF for p in icons[0][2]]
        self.assertEqual(len(pixels), len(expected))
        # Qt keeps pixmaps premultiplied, which loses the colour of nearly transparent
        # pixels by a step: compare alpha exactly and the colours as they are shown.
        self.assertEqual([p >> 24 for p in pixels], [p >> 24 for p in expected])
        self.assertEqual([premultiplied(p) for p in pixels], [premultiplied(p) for p in expected])
        self.assertEqual(sum(1 for p in pixels if p >> 24 == 0), 16, "only the corners are clear")


class RemotePolicyTest(StartPageTestCase):
    """The stand-in server sends no policy; the shell must not add one of its own. Its own
    policy would block eval and a fetch to a host outside connect-src."""

    def test_application_page_runs_unhindered(self):
        # listen first, so that any violation of what follows is seen
        self.fx.run_js("""
            window.__violations = [];
            document.addEventListener('securitypolicyviolation',
                e => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
            return 'listening';""")
        mark = self.fx.mark()
        result = json.loads(self.fx.run_js(f"""return (async () => {{
            const script = document.createElement('script');
            script.textContent = 'window.__inline = 6 * 7;';
            document.head.appendChild(script);
            const evaluated = eval('20 + 22');
            const backend = await fetch('https://{BACKEND}/rest/v1/ping', {{mode: 'no-cors'}});
            const outside = await fetch('https://outside.test/data.json', {{mode: 'no-cors'}});
            await new Promise(resolve => setTimeout(resolve, 200));
            return JSON.stringify({{
                inline: window.__inline, evaluated: evaluated,
                backend: backend.type, outside: outside.type,
                metas: document.querySelectorAll('meta[http-equiv]').length,
                violations: window.__violations}});
            }})();"""))
        self.assertEqual(result, {"inline": 42, "evaluated": 42, "backend": "opaque",
                                  "outside": "opaque", "metas": 0, "violations": []})
        self.assertIsNotNone(self.fx.wait_for_request(BACKEND, "/rest/v1/ping", after=mark))
        self.assertIsNotNone(self.fx.wait_for_request("outside.test", "/data.json", after=mark))


class ContentSchemeTest(StartPageTestCase):
    def test_requests_to_the_content_scheme_fail_and_the_shell_goes_on(self):
        result = self.fx.run_js("""return (async () => {
            const outcomes = [];
            for (const path of ['/', '/index.html', '/api/x?y=1']) {
                try {
                    const response = await fetch('orvanta-app://localhost' + path);
                    outcomes.push('status ' + response.status);
                } catch (e) {
                    outcomes.push(e.name);
                }
            }
            return outcomes.join(',');
            })();""")
        self.assertEqual(result, "TypeError,TypeError,TypeError")
        # the window and its page still answer
        self.assertEqual(self.fx.run_js("return document.title"), "Projeler")
        self.assertTrue(self.fx.shell.running())
        self.assertEqual(self.fx.diagnostic_lines(), [])


CONFIG = os.path.join(os.path.dirname(__file__), "..", "..", "config", "app.json")
CONTENT_PAGE = os.path.join(os.path.dirname(__file__), "content-page.html")
DEBUG_PORT = free_port()


def expected_policy():
    """The policy as the shell writes it: config/app.json's directives with the build's
    settings filled in, as the stand-in application's build has them."""
    with open(CONFIG, encoding="utf-8") as f:
        directives = json.load(f)["security"]["contentSecurityPolicy"]
    settings = {"APP_ORIGIN": f"https://{APP}", "BACKEND_DOMAIN": "supabase.co", "CHANNEL_SCHEME": "orvanta-ipc",
                "CHANNEL_LOOPBACK_HOST": "ipc.localhost", "CONTENT_SCHEME": "orvanta-app",
                "YOUTUBE_EMBED_HOST": "www.youtube-nocookie.com", "VIMEO_PLAYER_HOST": "player.vimeo.com"}
    return "; ".join(" ".join(re.sub(r"@(\w+)@", lambda m: settings[m.group(1)], part) for part in row)
                     for row in directives)


class ContentSchemePolicyTest(ShellTestCase):
    """The test-only build serves content-page.html at orvanta-app://localhost/test.html. The
    window never shows a page of the content scheme (the navigation policy refuses it, in
    frames too), so what the engine reports of the response is what is checked: Qt 6.6 and
    later send it with the policy; Qt 6.4 cannot attach a header, and the shell then does
    not serve it at all."""
    fixture_options = {"binary": os.environ.get("ORVANTA_DESKTOP_FAULTS_BIN") or os.path.join(
        os.path.dirname(config.binary()), "orvanta-desktop-faults"),
        "engine_flags": (f"--remote-debugging-port={DEBUG_PORT}",)}

    def test_a_served_page_carries_the_policy_where_the_engine_can_attach_it(self):
        self.fx.launch(env={"ORVANTA_TEST_CONTENT_PAGE": CONTENT_PAGE})
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")
        version = self.fx.run_js("return window.__ovInvoke('app.toolkit_version')")
        found = re.match(r"Qt WebEngine (\d+)\.(\d+)\.", version or "")
        self.assertIsNotNone(found, f"app.toolkit_version: {version!r}")
        engine = tuple(int(n) for n in found.groups())
        devtools = DevTools(DEBUG_PORT)
        page = next(p for p in devtools.pages() if p["url"].startswith(f"https://{APP}/"))
        with open(CONTENT_PAGE, encoding="utf-8") as f:
            served = f.read()
        outcome, events = devtools.evaluate_watching(page, "Network", """new Promise(resolve => {
            const request = new XMLHttpRequest();
            request.open('GET', 'orvanta-app://localhost/test.html');
            request.onload = () => resolve({status: request.status, text: request.responseText});
            request.onerror = () => resolve({error: 'network error'});
            request.send();
        })""")
        responses = [e["params"]["response"] for e in events if e["method"] == "Network.responseReceived"
                     and e["params"]["response"]["url"] == "orvanta-app://localhost/test.html"]
        if engine < (6, 6):
            self.assertEqual(outcome, {"error": "network error"}, "without its policy the page is not served")
            self.assertEqual([(r["status"], r["headers"]) for r in responses], [(403, {})])
            return
        self.assertEqual(outcome, {"status": 200, "text": served})
        self.assertEqual(len(responses), 1, events)
        headers = {k.lower(): v for k, v in responses[0]["headers"].items()}
        self.assertEqual(headers.get("content-security-policy"), expected_policy())
        # an address it has no file for is still no answer
        missing, _ = devtools.evaluate_watching(page, "Network", """new Promise(resolve => {
            const request = new XMLHttpRequest();
            request.open('GET', 'orvanta-app://localhost/other.html');
            request.onload = () => resolve(request.status);
            request.onerror = () => resolve('network error');
            request.send();
        })""")
        self.assertEqual(missing, "network error")
