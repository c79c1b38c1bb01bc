"""The engine the shell names is the engine it runs: app.toolkit_version and the About box
against two witnesses the shell does not write, the engine's own user agent (the Qt
WebEngine and Chromium versions it was built with) and the version of the engine package
installed on this system. Runs on Debian 12 (Qt WebEngine 6.4) and Debian 13 (6.8) alike."""

import json
import re
import subprocess

from harness import ShellTestCase, needs_x, scaled
from harness.accessibility import STATE_SHOWING, AccessibilityBusStandIn, ShellAccessibility
from harness.events import wait_until


def installed_engine_version():
    """The upstream version of the installed Qt WebEngine package ("6.4.2" of
    "6.4.2+dfsg-21"), or None off Debian."""
    done = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6webenginecore6"],
                          capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout:
        return None
    version = done.stdout.split(":", 1)[-1]
    return re.split(r"[+~-]", version, maxsplit=1)[0]


class EngineVersionTest(ShellTestCase):
    # a window manager gives the About box the keyboard, as a desktop does
    fixture_options = {"window_manager": True}

    def launch(self, env=None):
        self.fx.launch(env=env)
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")
        agent = self.fx.run_js("return navigator.userAgent")
        engine = re.search(r"QtWebEngine/(\S+)", agent)
        chromium = re.search(r"Chrome/(\S+)", agent)
        self.assertTrue(engine and chromium, f"the engine's user agent names no versions: {agent}")
        installed = installed_engine_version()
        if installed is not None:
            self.assertEqual(engine.group(1), installed, "the engine running is not the one installed")
        return f"Qt WebEngine {engine.group(1)} (Chromium {chromium.group(1)})"

    def test_the_page_is_told_the_engine_it_runs_on(self):
        expected = self.launch()
        got = json.loads(self.fx.run_js(
            "return window.__ovInvoke('app.toolkit_version').then(JSON.stringify)"))
        self.assertEqual(got, expected)

    @needs_x("opens the About box from the menu with the pointer")
    def test_the_about_box_names_the_engine_it_runs_on(self):
        a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(a11y_bus.stop)
        expected = self.launch(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        _, item, popup = a11y.menu_bar()[0]
        self.fx.open_menu(0)
        self.assertTrue(wait_until(lambda: a11y.has_state(popup, STATE_SHOWING), scaled(10),
                                   interval=0.1), "the first menu did not open")
        entries = dict(a11y.visible_entries(popup))
        x, y, width, height = a11y.extents(entries["About Orvanta"])
        self.fx.click(x + width / 2, y + height / 2)

        def about_texts():
            for window in a11y.children("/org/a11y/atspi/accessible/root"):
                if a11y.name(window) == "About Orvanta" and a11y.has_state(window, STATE_SHOWING):
                    return [a11y.name(label) for label in a11y.descendants(window, "label")]
            return None
        texts = wait_until(about_texts, scaled(10), interval=0.2)
        self.assertIsNotNone(texts, "no About box appeared")
        self.assertIn(f"Orvanta 0.1.6\nWeb engine: {expected}", texts)
        self.fx.press_keys("Escape")
        self.assertTrue(wait_until(lambda: about_texts() is None, scaled(10), interval=0.2),
                        "Escape left the About box open")
