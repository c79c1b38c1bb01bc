"""The application's identity as the running shell shows it: the window's icon, remote pages
left to their own server's policy, and the shell's own content scheme, which serves nothing."""

import json
import os
import struct

from harness import StartPageTestCase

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
