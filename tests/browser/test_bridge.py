"""The page bridge in the real shell: the desktop flag in the pages the window shows (and not
in what they embed), the open signal of window.__ovOpenExternal reaching the user's default
handler, window.print reaching Qt's print dialog, and the page's title put back after each
signal."""

import time
import unittest

from harness import StartPageTestCase, scaled
from harness.events import wait_until

APP = "app.orvanta.com"
BRIDGE = f"https://{APP}/bridge"
BRIDGE_TITLE = "Kopru"
OPEN_SIGNAL = "__orvanta_open__:"
PRINT_SIGNAL = "__orvanta_print__"
RESTORE_MS = 250
# How long the window is watched for a second open, a second dialog or a stray line.
GRACE_SECONDS = 1.5

OPEN_FAILED_PREFIX = "Harici adres acilamadi: "
PRINT_FAILED_PREFIX = "Yazdirma penceresi acilamadi: "


class BridgeTestCase(StartPageTestCase):
    """One shell per test, started on the start page."""

    def titles(self, mark, count):
        """The page's titles after mark as (title, ms since the page started), in the page's
        order, once at least count have been reported."""
        wait_until(lambda: len(self.fx.reports("title", after=mark)) >= count, scaled(10))
        reports = sorted(self.fx.reports("title", after=mark), key=lambda r: int(r["n"]))
        return [(r["title"], int(r["t"])) for r in reports]

    def assert_signal_then_restore(self, mark, signal):
        """The page showed exactly signal, then its own title again no earlier than the
        bridge's delay."""
        titles = self.titles(mark, 2)
        self.assertEqual([title for title, _ in titles], [signal, BRIDGE_TITLE])
        # t is taken when the page's observer runs, which can be a few milliseconds after the
        # first title was set (seen: 248 ms on a busy machine), and is rounded on both ends
        self.assertGreaterEqual(titles[1][1] - titles[0][1], RESTORE_MS - 20)

    def wait_for_diagnostic(self, before):
        wait_until(lambda: len(self.fx.diagnostic_lines()) > before, scaled(15))


class DesktopFlagTest(BridgeTestCase):
    def test_flag_is_set_in_top_level_pages_only(self):
        mark = self.fx.mark()
        self.go_to(BRIDGE)
        early = self.fx.wait_for_report("bridge", after=mark)
        # the page's first script already sees all of the bridge
        self.assertEqual((early["desktop"], early["value"], early["openExternal"], early["printNative"]),
                         ("boolean", "true", "function", "false"))

        product = "https://orvanta.com/bridge-product"
        self.assertEqual(self.go_to(product)["desktop"], "boolean")
        self.assertEqual(self.fx.run_js("return window.__OV_DESKTOP__ === true"), "true")

        mark = self.fx.mark()
        top = self.go_to(f"https://{APP}/bridge-frames")
        self.assertEqual(top["desktop"], "boolean")
        framed = {}
        for host in ("www.youtube-nocookie.com", "player.vimeo.com", APP):
            report = self.fx.wait_for_report(
                "load", after=mark, where=lambda r, h=host: r["_host"] == h and r["framed"] == "true")
            self.assertIsNotNone(report, f"the frame of {host} did not load")
            framed[host] = report["desktop"]
        self.assertEqual(framed, {"www.youtube-nocookie.com": "undefined",
                                  "player.vimeo.com": "undefined", APP: "undefined"})
        self.assertEqual(self.fx.diagnostic_lines(), [])


class OpenSignalTest(BridgeTestCase):
    def test_open_external_hands_addresses_to_the_handler_and_ignores_http(self):
        cases = [
            # button on the bridge page, the address it passes, opened
            ("open_mailto", "mailto:kopru@orvanta.com?subject=Merhaba", True),
            ("open_tel", "tel:+905551112233", True),
            ("open_whatsapp", "whatsapp://send?text=merhaba", True),
            ("open_https", "https://example.org/bridge?a=1&b=2", True),
            # the signal is no navigation: the application's own host goes out as well
            ("open_https_app", "https://app.orvanta.com/projeler", True),
            ("open_http", "http://example.org/bridge", False),
            ("open_upper", "HTTPS://example.org/upper", False),
        ]
        self.go_to(BRIDGE)
        for button, address, opened in cases:
            with self.subTest(button=button):
                before = len(self.fx.recorded_opens())
                mark = self.fx.mark()
                self.fx.click_element(button)
                self.assert_signal_then_restore(mark, OPEN_SIGNAL + address)
                if opened:
                    self.fx.wait_for_open(count=before + 1)
                time.sleep(GRACE_SECONDS)
                self.assertEqual(self.fx.recorded_opens()[before:], [address] if opened else [])
                # the window neither went to the address nor fetched it
                self.assertEqual(self.fx.navigations(after=mark), [])
                self.assertEqual(self.fx.run_js("return location.href"), BRIDGE)

        with self.subTest("a title the page sets meanwhile is kept"):
            before = len(self.fx.recorded_opens())
            # well within the bridge's delay, then well past it
            title = self.fx.run_js("""
                __ovOpenExternal("mailto:yeni@orvanta.com");
                const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
                return later(100)
                  .then(() => { document.title = "Yeni baslik"; return later(500); })
                  .then(() => document.title);
            """)
            self.assertEqual(title, "Yeni baslik")
            self.fx.wait_for_open(count=before + 1)
            self.assertEqual(self.fx.recorded_opens()[before:], ["mailto:yeni@orvanta.com"])
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.assertTrue(self.fx.shell.running())


class OpenSignalAddressTest(BridgeTestCase):
    def test_the_handler_gets_the_parsed_address_or_nothing(self):
        cases = [
            # what the page passes, what the handler gets (None: not opened, one line instead)
            ('mailto:a@b.c?body=" --x', "mailto:a@b.c?body=%22%20--x"),
            ("https://outside.test/bir iki?q=iki kelime", "https://outside.test/bir%20iki?q=iki%20kelime"),
            ("https: --help", None),
            # the engine cuts the title at 4096 characters: the address may be incomplete
            ("https://outside.test/?q=" + "a" * 5000, None),
        ]
        self.go_to(BRIDGE)
        for address, expected in cases:
            with self.subTest(address=address[:60]):
                opens = len(self.fx.recorded_opens())
                lines = len(self.fx.diagnostic_lines())
                self.fx.run_js(f"__ovOpenExternal({address!r})")
                if expected is None:
                    self.wait_for_diagnostic(lines)
                else:
                    self.fx.wait_for_open(count=opens + 1)
                time.sleep(GRACE_SECONDS)
                self.assertEqual(self.fx.recorded_opens()[opens:], [expected] if expected else [])
                new_lines = self.fx.diagnostic_lines()[lines:]
                if expected is None:
                    self.assertEqual(len(new_lines), 1, new_lines)
                    self.assertTrue(new_lines[0].startswith(OPEN_FAILED_PREFIX), new_lines[0])
                else:
                    self.assertEqual(new_lines, [])
        self.assertEqual(self.fx.run_js("return location.href"), BRIDGE)


class OpenSignalFailureTest(BridgeTestCase):
    fixture_options = {"unhandled": ("all",)}

    def test_a_failed_open_writes_one_line_and_the_page_goes_on(self):
        self.go_to(BRIDGE)
        mark = self.fx.mark()
        self.fx.click_element("open_https")
        self.assert_signal_then_restore(mark, OPEN_SIGNAL + "https://example.org/bridge?a=1&b=2")
        self.wait_for_diagnostic(0)
        time.sleep(GRACE_SECONDS)
        lines = self.fx.diagnostic_lines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith(OPEN_FAILED_PREFIX), lines[0])
        self.assertNotEqual(lines[0][len(OPEN_FAILED_PREFIX):].strip(), "",
                            "the line carries no description")
        self.assertEqual(self.fx.recorded_opens(), [])
        self.assertEqual(self.fx.run_js("return location.href"), BRIDGE)


class PrintTest(BridgeTestCase):
    def print_windows(self):
        return self.fx.x.find_windows("Print")

    def test_window_print_opens_one_print_dialog_each_time(self):
        self.go_to(BRIDGE)
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                mark = self.fx.mark()
                self.fx.click_element("print")
                self.assertIsNotNone(self.fx.print_dialog(), "no print dialog appeared")
                self.assert_signal_then_restore(mark, PRINT_SIGNAL)
                time.sleep(GRACE_SECONDS)
                self.assertEqual(len(self.print_windows()), 1)
                self.assertEqual(self.fx.run_js("return document.title"), BRIDGE_TITLE)

                # asked again while its dialog is open, the page gets no second one
                before = len(self.fx.diagnostic_lines())
                mark = self.fx.mark()
                self.fx.run_js("window.print()")
                self.assert_signal_then_restore(mark, PRINT_SIGNAL)
                self.wait_for_diagnostic(before)
                time.sleep(GRACE_SECONDS)
                self.assertEqual(len(self.print_windows()), 1)
                lines = self.fx.diagnostic_lines()[before:]
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(PRINT_FAILED_PREFIX), lines[0])

                self.assertTrue(self.fx.dismiss_print_dialog(), "the print dialog did not close")
                self.assertEqual(self.fx.run_js("return location.href"), BRIDGE)
        self.assertTrue(self.fx.shell.running())


if __name__ == "__main__":
    unittest.main()
