"""Everyday habits of any browser window, with the real shell under a window manager and
real key and pointer input (xdotool): undo and redo in text fields, zoom with its memory,
back, forward and reload, spelling suggestions, the shell's page when the application
cannot be reached, and the line for a pop-up no user asked for."""

import json
import os
import re
import shutil
import subprocess
import time
import unittest

from harness import ShellTestCase, needs_x, scaled
from harness.devtools import DevTools, free_port
from harness.events import wait_until

APP = "app.orvanta.com"
APP_ORIGIN = "https://" + APP
PAGE = "/habits"
GRACE_SECONDS = 2
EDIT_MENU = 2


class HabitsTestCase(ShellTestCase):
    fixture_options = {"window_manager": True}

    def open_page(self, query="", launch=True):
        if launch:
            self.fx.launch()
            self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = '{PAGE}{query}'")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"].startswith(APP_ORIGIN + PAGE)))
        return mark

    def js(self, body):
        return self.fx.run_js(body)

    def focus(self, element, after=0):
        self.fx.click_element(element, after=after)
        self.assertTrue(wait_until(lambda: self.js("return document.activeElement.id") == element,
                                   scaled(10), interval=0.2), f"{element} did not take the focus")

    def value(self, element):
        return self.js(f"const e = document.getElementById('{element}');"
                       "return e.isContentEditable ? e.textContent : e.value")

    def wait_value(self, element, expected):
        self.assertTrue(wait_until(lambda: self.value(element) == expected, scaled(10), interval=0.2),
                        f"{element} holds {self.value(element)!r}, not {expected!r}")

    def undo_keydowns(self, after):
        return [r for r in self.fx.reports("habits-keydown", after=after)
                if r["key"].lower() == "z" and r["metaKey"] == "true"]

    def choose_edit_item(self, label):
        """Edit → label with the pointer-free keyboard path of a menu: opened, walked down."""
        self.fx.open_menu(EDIT_MENU)
        order = ["Undo", "Redo"]
        for _ in range(order.index(label)):
            self.fx.press_keys("Down")
        self.fx.press_keys("Return")


class UndoRedoTest(HabitsTestCase):
    def test_typed_text_is_undone_and_redone_in_every_kind_of_field(self):
        load = self.open_page()
        for element in ("area", "line", "rich"):
            with self.subTest(element=element):
                self.focus(element, after=load)
                self.fx.type_text("hello world")
                self.wait_value(element, "hello world")
                self.fx.press_keys("ctrl+z")
                self.wait_value(element, "")
                self.fx.press_keys("ctrl+shift+z")
                self.wait_value(element, "hello world")
                self.fx.press_keys("ctrl+z")
                self.wait_value(element, "")
                self.fx.press_keys("ctrl+y")
                self.wait_value(element, "hello world")
                # and from the Edit menu
                self.choose_edit_item("Undo")
                self.wait_value(element, "")
                self.choose_edit_item("Redo")
                self.wait_value(element, "hello world")

    def test_the_application_that_claims_undo_keeps_its_text_and_sees_the_event_once(self):
        for query, kept in (("?cancel=undo", True), ("", False)):
            with self.subTest(query=query):
                if self.fx.shell is not None and self.fx.shell.running():
                    load = self.open_page(query, launch=False)
                else:
                    load = self.open_page(query)
                self.focus("area", after=load)
                self.fx.type_text("abc")
                self.wait_value("area", "abc")
                mark = self.fx.mark()
                self.fx.press_keys("ctrl+z")
                self.assertIsNotNone(self.fx.wait_for_report(
                    "habits-keydown", after=mark, where=lambda r: r["key"] == "z"))
                time.sleep(GRACE_SECONDS)
                seen = [(r["trusted"], r["cancelable"], r["shiftKey"]) for r in self.undo_keydowns(mark)]
                self.assertEqual(seen, [("false", "true", "false")])
                # unclaimed, the user's own Control+Z follows once; claimed, nothing more
                pressed = [(r["ctrlKey"], r["shiftKey"]) for r in self.fx.reports("habits-keydown", after=mark)
                           if r["trusted"] == "true" and r["key"].lower() == "z"]
                self.assertEqual(pressed, [] if kept else [("true", "false")])
                self.assertEqual(self.value("area"), "abc" if kept else "")


class ZoomTest(HabitsTestCase):
    def dpr(self):
        return float(self.js("return devicePixelRatio"))

    def wait_dpr(self, expected):
        self.assertTrue(wait_until(lambda: abs(self.dpr() - expected) < 0.01, scaled(10), interval=0.2),
                        f"devicePixelRatio is {self.dpr()}, not {expected}")

    def test_zoom_keys_step_reset_and_survive_a_restart(self):
        self.open_page()
        self.assertAlmostEqual(self.dpr(), 1.0)
        self.fx.press_keys("ctrl+plus")
        self.wait_dpr(1.1)
        self.fx.press_keys("ctrl+equal")
        self.wait_dpr(1.25)
        self.fx.press_keys("ctrl+KP_Add")
        self.wait_dpr(1.5)
        self.fx.press_keys("ctrl+minus")
        self.wait_dpr(1.25)
        self.fx.press_keys("ctrl+0")
        self.wait_dpr(1.0)
        self.fx.press_keys("ctrl+minus")
        self.wait_dpr(0.9)
        self.fx.press_keys("ctrl+plus", "ctrl+plus")
        self.wait_dpr(1.1)

        # the level is the host's, kept in the storage folder, and the next start shows it
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(scaled(20)), 0)
        self.fx.launch()
        load = self.fx.wait_for_report("load")
        self.assertIsNotNone(load)
        self.wait_dpr(1.1)
        self.fx.press_keys("ctrl+0")
        self.wait_dpr(1.0)

    def test_a_page_that_cancels_control_plus_keeps_it(self):
        self.open_page("?cancel=zoom")
        mark = self.fx.mark()
        self.fx.press_keys("ctrl+plus")
        self.assertIsNotNone(self.fx.wait_for_report(
            "habits-keydown", after=mark, where=lambda r: r["key"] in ("+", "=")))
        time.sleep(GRACE_SECONDS)
        self.assertAlmostEqual(self.dpr(), 1.0)
        # Control+minus is not cancelled by that page
        self.fx.press_keys("ctrl+minus")
        self.wait_dpr(0.9)


class HistoryTest(HabitsTestCase):
    def test_alt_arrows_mouse_buttons_and_reload_keys(self):
        # The history is made as a user makes it, with a click: the engine's back and forward
        # pass over a page that navigated away by script before anyone touched it.
        load = self.open_page()
        first = APP_ORIGIN + PAGE
        second = APP_ORIGIN + PAGE + "?step=2"
        mark = self.fx.mark()
        self.fx.click_element("onward", after=load)
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark, where=lambda r: r["page"] == second))

        def now_at(expected):
            # A page taken back from the engine's back-forward cache fires no load event:
            # ask the page where it is.
            def there():
                try:
                    return self.fx.run_js("return location.href", timeout=scaled(3)) == expected
                except TimeoutError:
                    return False
            self.assertTrue(wait_until(there, scaled(15), interval=0.3), f"did not land on {expected}")

        self.fx.press_keys("alt+Left")
        now_at(first)
        self.fx.press_keys("alt+Right")
        now_at(second)
        # the mouse's back (8) and forward (9) buttons over the page
        x, y = self.fx.element_position("area")
        self.fx.click(x, y, button=8)
        now_at(first)
        self.fx.click(x, y, button=9)
        now_at(second)

        # F5 asks the server again, through the cache's check; Control+F5 and
        # Control+Shift+R past the cache, as browsers send it
        for keys, past_cache in (("F5", False), ("ctrl+F5", True), ("ctrl+shift+r", True)):
            with self.subTest(keys=keys):
                mark = self.fx.mark()
                self.fx.press_keys(keys)
                request = self.fx.wait_for_request(APP, PAGE + "?step=2", after=mark)
                self.assertIsNotNone(request, f"{keys} did not reload")
                self.assertEqual(request["headers"].get("cache-control") == "no-cache", past_cache,
                                 request["headers"])
                self.assertIsNotNone(self.fx.wait_for_report(
                    "load", after=mark, where=lambda r: r["page"] == second))
                self.assertEqual([(r["host"], r["path"]) for r in self.fx.navigations(after=mark)],
                                 [(APP, PAGE + "?step=2")])


class PopupLineTest(HabitsTestCase):
    def test_a_declined_popup_leaves_one_line(self):
        self.open_page()
        self.js("setTimeout(() => window.open('https://outside.test/unasked', '_blank'), 0); return 1")
        line = "Kullanici istemeden acilmak istenen pencere engellendi: https://outside.test/unasked"
        self.assertTrue(wait_until(lambda: line in self.fx.diagnostic_lines(), scaled(10)),
                        self.fx.diagnostic_lines())
        self.assertEqual(self.fx.recorded_opens(), [])


class OfflineTest(HabitsTestCase):
    """The shell's page in the user's language: Turkish under tr_TR, English under C."""
    fixture_options = {"window_manager": True}
    TURKISH = {"LANG": "tr_TR.UTF-8", "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": ""}
    ENGLISH = {"LANG": "C", "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": ""}

    def page_text(self):
        """The window's text as a person copies it: select all, copy, read the clipboard."""
        self.fx.press_keys("ctrl+a", "ctrl+c")
        time.sleep(0.5)
        return self.fx.x.clipboard_text()

    def test_started_behind_a_refusing_proxy_then_the_network_comes_back(self):
        self.fx.proxy.refusing = True
        self.fx.launch(env=self.TURKISH)
        self.assertTrue(wait_until(lambda: self.fx.proxy.refused(), scaled(20)), "the engine never asked")
        text = ""
        for _ in range(20):
            text = self.page_text() or ""
            if "Yeniden dene" in text:
                break
            time.sleep(0.5)
        self.assertIn("Orvanta", text)
        self.assertIn("Sayfa açılamadı", text)
        self.assertIn("Vekil sunucuya (proxy) bağlanılamadı.", text)
        self.assertIn(APP_ORIGIN + "/projeler", text)
        self.assertIn("Yeniden dene", text)
        self.assertIn("Bağlantı gelince sayfa kendiliğinden yeniden denenecek.", text)
        self.assertEqual(self.fx.requests(APP), [])
        # the network comes back: the application loads by itself, with no click
        self.fx.proxy.refusing = False
        load = self.fx.wait_for_report("load", timeout=scaled(40))
        self.assertIsNotNone(load, "the application did not load once the network was back")
        self.assertEqual(load["page"], APP_ORIGIN + "/projeler")
        # the shell's page was not an entry in the history
        self.assertEqual(self.js("return history.length"), "1")

    def test_a_first_load_that_hangs_says_it_is_still_trying_then_loads(self):
        self.fx.proxy.hanging = True
        self.fx.launch(env=self.ENGLISH)
        self.assertTrue(wait_until(lambda: self.fx.proxy.held(), scaled(20)), "the engine never asked")
        # the window says that it is still trying (after 8 s), never stays blank
        text = ""
        deadline = time.monotonic() + scaled(30)
        while "Connecting" not in text and time.monotonic() < deadline:
            time.sleep(1)
            text = self.page_text() or ""
        self.assertIn("Connecting\u2026", text)
        self.assertIn("The server has not answered yet; still trying.", text)
        self.assertIn("Try again", text)
        self.assertIn("Orvanta", text)
        self.assertIn(APP_ORIGIN + "/projeler", text)
        self.assertEqual(self.fx.requests(APP), [])
        # the network answers: the load that was waiting lands, with no click
        self.fx.proxy.hanging = False
        load = self.fx.wait_for_report("load", timeout=scaled(40))
        self.assertIsNotNone(load, "the application did not load once the network answered")
        self.assertEqual(load["page"], APP_ORIGIN + "/projeler")

    def test_a_page_in_use_whose_load_event_waits_is_never_replaced(self):
        # The start page is shown at once, but its load event waits 14 s for one image:
        # longer than the 8 s after which a window that shows nothing says it is connecting.
        self.fx.server.site.stand_ins["/projeler"] = "/slow-load"
        self.fx.launch(env=self.ENGLISH)
        self.assertIsNotNone(self.fx.wait_for_report("slow-shown", timeout=scaled(20)), "the page never showed")
        self.fx.type_text("typed while it loads")
        load = self.fx.wait_for_report("load", timeout=scaled(40))
        self.assertIsNotNone(load, "the page's load event never came")
        self.assertGreater(int(load["t"]), 12000, "the load event came after the shell's wait")
        self.assertEqual(self.js("const d = document.getElementById('draft'); return d ? d.value : 'no field'"),
                         "typed while it loads")
        self.assertNotIn("Connecting", self.js("return document.body.innerText"))
        self.assertEqual(load["page"], APP_ORIGIN + "/projeler")


DEBUG_PORT = free_port()


class OfflinePageTestCase(HabitsTestCase):
    # The offline page lives in the engine's error document, which no page script reaches;
    # the engine's debugging protocol looks into it.
    fixture_options = {"window_manager": True, "engine_flags": (f"--remote-debugging-port={DEBUG_PORT}",)}

    def offline_page(self):
        """The window's page as the debugging protocol sees it, once it is the shell's page."""
        devtools = DevTools(DEBUG_PORT)

        def shown():
            try:
                pages = devtools.pages()
                if len(pages) == 1 and devtools.evaluate(pages[0], "!!document.getElementById('retry')"):
                    return pages[0]
            except (OSError, RuntimeError):
                pass
            return None
        page = wait_until(shown, scaled(30), interval=0.5)
        self.assertIsNotNone(page, "the shell's page never showed")
        return devtools, page


class OfflineHostileTest(OfflinePageTestCase):
    def test_a_page_gets_no_way_into_the_offline_page(self):
        self.open_page()
        # The document the offline page is written into cannot be reached by address: the
        # window neither goes there nor hands the address to the system.
        mark = self.fx.mark()
        self.js("const f = document.createElement('iframe'); f.src = 'chrome-error://chromewebdata/';"
                "document.body.append(f); setTimeout(() => location.href = 'chrome-error://chromewebdata/', 0);"
                "return 1")
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.js("return location.href"), APP_ORIGIN + PAGE)
        self.assertEqual(self.fx.recorded_opens(), [])

        # A page sends the window to an address of the application full of markup and quotes
        # just as the network goes down.
        target = PAGE + "?q=\"'><img src=x onerror=alert(1)><b>bold</b>#</code><i>x</i>"
        self.js(f"setTimeout(() => location.href = {json.dumps(target)}, {int(scaled(1) * 1000)}); return 1")
        self.fx.proxy.go_down()
        devtools, page = self.offline_page()
        seen = json.loads(devtools.evaluate(page, """(async () => {
            const call = async (operation, args) => {
                if (typeof window.__ovInvoke !== 'function') return 'absent';
                try { return 'answered ' + JSON.stringify(await window.__ovInvoke(operation, args)); }
                catch (e) { return 'refused'; }
            };
            return JSON.stringify({
                address: document.getElementById('address').textContent,
                images: [...document.images].map(i => i.src.split(',')[0]),
                elements: document.querySelectorAll('b, i, code *').length,
                name: await call('app.name', {}),
                open: await call('opener.open_url', {url: 'https://example.org/from-offline'}),
            });
        })()"""))
        # the address is text, markup and all, and nothing of it became part of the page
        self.assertIn("onerror=alert(1)", seen["address"])
        self.assertTrue(seen["address"].startswith(APP_ORIGIN + PAGE + "?q="), seen)
        self.assertEqual(seen["images"], ["data:image/png;base64"])
        self.assertEqual(seen["elements"], 0)
        # the page has no grants on the call channel
        self.assertIn(seen["name"], ("absent", "refused"))
        self.assertIn(seen["open"], ("absent", "refused"))
        time.sleep(GRACE_SECONDS)
        self.assertEqual(self.fx.recorded_opens(), [])

        # once the network is back, the retry lands on the address that failed, as sent
        self.fx.proxy.refusing = False
        sent = seen["address"][len(APP_ORIGIN):].split("#")[0]
        self.assertIsNotNone(self.fx.wait_for_request(APP, sent, timeout=scaled(30), after=mark),
                             f"no retry of {sent}")


def luminance(css_colour):
    """Relative luminance (WCAG 2) of a computed colour, 'rgb(r, g, b)' or 'rgba(r, g, b, 1)'."""
    r, g, b = (int(v) for v in re.findall(r"\d+", css_colour)[:3])

    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


# What the page shows, read from its document: texts by element, the focused element, and the
# colours a person sees (the ring around the focused button stands on the page's background).
PAGE_STATE = """JSON.stringify((() => {
    const style = e => getComputedStyle(e);
    const retry = document.getElementById('retry');
    const active = document.activeElement;
    return {
        text: Object.fromEntries(['heading', 'reason', 'address', 'next-step', 'retry'].map(
            id => [id, document.getElementById(id).textContent])),
        alerts: [...document.querySelectorAll('[role=alert]')].map(e => e.textContent),
        active: active ? active.id : null,
        kept: !!(active && active.__keptByTheTest),
        focus_visible: retry.matches(':focus-visible'),
        dark: matchMedia('(prefers-color-scheme: dark)').matches,
        page: style(document.body).backgroundColor,
        text_colour: style(document.body).color,
        button: style(retry).backgroundColor,
        button_text: style(retry).color,
        ring: [style(retry).outlineStyle, style(retry).outlineColor, parseFloat(style(retry).outlineWidth),
               parseFloat(style(retry).outlineOffset)],
    };
})())"""

# The engine's own switch for a dark desktop: prefers-color-scheme answers dark. The engine
# of Debian 13 (Qt WebEngine 6.8) no longer reads --force-dark-mode for it; Blink's own
# setting is read by both.
DARK_MODE_FLAG = "--blink-settings=preferredColorScheme=0"


class OfflinePageAccessTest(OfflinePageTestCase):
    """The offline page for keyboard and screen-reader users."""

    def state(self, devtools, page):
        return json.loads(devtools.evaluate(page, PAGE_STATE))

    def tab_to_retry(self, devtools, page):
        self.fx.press_keys("Tab")
        self.assertTrue(wait_until(lambda: self.state(devtools, page)["active"] == "retry", scaled(10),
                                   interval=0.3), "Tab did not reach the retry button")

    @needs_x("moves the focus with the Tab key")
    def test_the_focused_button_and_the_one_alert_outlast_two_automatic_retries(self):
        self.fx.proxy.refusing = True
        self.fx.launch(env=OfflineTest.ENGLISH)
        devtools, page = self.offline_page()
        self.tab_to_retry(devtools, page)
        devtools.evaluate(page, "document.activeElement.__keptByTheTest = true")
        asked = len(self.fx.proxy.refused())
        # the window tries again after 2 s and 4 s, each time through the refusing proxy
        self.assertTrue(wait_until(lambda: len(self.fx.proxy.refused()) >= asked + 2, scaled(30), interval=0.5),
                        "the window did not try again twice")
        time.sleep(GRACE_SECONDS)
        seen = self.state(devtools, page)
        # the same button element (not a rebuilt one) still has the focus, its ring showing
        self.assertEqual(seen["active"], "retry")
        self.assertTrue(seen["kept"], "the page was rebuilt: the focused element is a new one")
        self.assertTrue(seen["focus_visible"])
        # one alert region, with what failed
        self.assertEqual(len(seen["alerts"]), 1, seen["alerts"])
        self.assertIn("The page could not be opened", seen["alerts"][0])
        self.assertIn("The proxy server could not be reached.", seen["alerts"][0])
        self.assertIn("try again by itself", seen["text"]["next-step"])

    @needs_x("moves the focus with the Tab key")
    def test_light_and_dark_variants_keep_their_contrast_and_a_visible_focus_ring(self):
        for scheme, flags, dark in (("light", (), False), ("dark", (DARK_MODE_FLAG,), True)):
            with self.subTest(scheme=scheme):
                self.fx.proxy.refusing = True
                self.fx.launch(env=dict(OfflineTest.ENGLISH,
                                        QTWEBENGINE_CHROMIUM_FLAGS=" ".join([*self.fx.engine_flags(), *flags])))
                devtools, page = self.offline_page()
                self.tab_to_retry(devtools, page)
                seen = self.state(devtools, page)
                self.assertEqual(seen["dark"], dark, "the engine's colour scheme is not the one asked for")
                if dark:
                    self.assertLess(luminance(seen["page"]), 0.05, seen["page"])
                else:
                    self.assertGreater(luminance(seen["page"]), 0.8, seen["page"])
                style, colour, width, offset = seen["ring"]
                self.assertEqual(style, "solid")
                self.assertGreaterEqual(width, 2)
                # the ring stands off the button, on the page's background
                self.assertGreater(offset, 0)
                self.assertGreaterEqual(contrast(colour, seen["page"]), 3, seen)
                self.assertGreaterEqual(contrast(seen["text_colour"], seen["page"]), 4.5, seen)
                self.assertGreaterEqual(contrast(seen["button_text"], seen["button"]), 4.5, seen)


CERTUTIL = shutil.which("certutil")
MODUTIL = shutil.which("modutil")
P11_KIT_TRUST = "/usr/lib/x86_64-linux-gnu/pkcs11/p11-kit-trust.so"
AUTHORITY_NAME = "stand-in company authority"
# The two ways README's Troubleshooting gives to trust a company's authority in the user's NSS
# database, as commands on the database and the authority's certificate. The trust module
# reads /etc/ssl/certs/ca-certificates.crt unless told otherwise; here it is told the test's
# authority, so that the machine's own trust is left alone.
TRUST_WAYS = (
    ("certutil", lambda database, authority: [
        CERTUTIL, "-d", "sql:" + database, "-A", "-t", "C,,", "-n", AUTHORITY_NAME, "-i", authority]),
    ("p11-kit trust module", lambda database, authority: [
        MODUTIL, "-force", "-dbdir", "sql:" + database, "-add", "p11-kit-trust", "-libfile", P11_KIT_TRUST,
        "-string", "paths=" + authority]),
)


class CertificateTest(OfflinePageTestCase):
    """A server whose certificate a company's own authority issued, with the engine checking
    certificates as it does for users."""
    fixture_options = dict(OfflinePageTestCase.fixture_options, verify_certificates=True,
                           certificate_authority=True)

    def test_an_unknown_authority_gets_the_certificate_text_and_no_retry(self):
        self.fx.launch(env=OfflineTest.ENGLISH)
        devtools, page = self.offline_page()
        text = json.loads(devtools.evaluate(page, PAGE_STATE))["text"]
        self.assertIn("certificate is not trusted", text["reason"])
        self.assertIn("administrator", text["next-step"])
        self.assertNotIn("by itself", text["next-step"])
        self.assertEqual(text["address"], APP_ORIGIN + "/projeler")
        self.assertEqual(self.fx.requests(APP), [])
        # nothing tries again by itself: no further connection after the 2 s and 4 s retries' time
        asked = len(self.fx.connects())
        time.sleep(scaled(8))
        self.assertEqual(self.fx.connects()[asked:], [])

    @unittest.skipIf(CERTUTIL is None or MODUTIL is None, "needs certutil and modutil (Debian: libnss3-tools)")
    def test_an_authority_in_the_users_nss_database_is_trusted(self):
        # What README's Troubleshooting tells the user to do, in the user's own account.
        database = os.path.join(self.fx.desktop.home, ".pki", "nssdb")
        for way, command in TRUST_WAYS:
            with self.subTest(way=way):
                if way == "p11-kit trust module" and not os.path.exists(P11_KIT_TRUST):
                    self.skipTest("needs the p11-kit trust module (Debian: p11-kit-modules)")
                shutil.rmtree(database, ignore_errors=True)
                os.makedirs(database)
                for step in ([CERTUTIL, "-d", "sql:" + database, "-N", "--empty-password"],
                             command(database, self.fx.server.authority)):
                    subprocess.run(step, check=True, capture_output=True, timeout=30)
                mark = self.fx.mark()
                self.fx.launch(env=OfflineTest.ENGLISH)
                load = self.fx.wait_for_report("load", timeout=scaled(30), after=mark)
                self.assertIsNotNone(load, "the application did not load over the trusted certificate")
                self.assertEqual(load["page"], APP_ORIGIN + "/projeler")
