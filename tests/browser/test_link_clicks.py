"""The two services' link-click scripts with real pointer clicks: script A takes `_blank`
links to http, https, mailto and tel addresses to the shell service's open command, script
B takes Control- and Shift-clicks to the URL-opening service's. Both cancel the click
whatever the host answers, so such a click never reaches the new-window hook: on an
application page an https address is opened once, anything else not at all; on a remote
page nothing is opened. An ordinary click is left to the navigation policy."""

import json
import time

from harness import StartPageTestCase, scaled

APP = "app.orvanta.com"
REMOTE_PAGE = "https://orvanta.com/link-clicks"
GRACE_SECONDS = 1.5

# id, the link's markup around the clicked element, modifiers, what an application page
# hands to the default handler (None: nothing), whether the click is cancelled (None: the
# button raises no click event). Rows that are cancelled are the scripts'; on a remote page
# they open nothing, and the others behave as on an application page.
CASES = [
    ("lc_blank_https", '<a id="lc_blank_https" href="https://example.org/lc-blank" target="_blank">A https</a>',
     (), "https://example.org/lc-blank", True),
    ("lc_blank_nested",
     '<a href="https://example.org/lc-nested" target="_blank"><b><span id="lc_blank_nested">A nested</span></b></a>',
     (), "https://example.org/lc-nested", True),
    ("lc_blank_http", '<a id="lc_blank_http" href="http://example.org/lc-blank-http" target="_blank">A http</a>',
     (), None, True),
    ("lc_blank_mailto", '<a id="lc_blank_mailto" href="mailto:lc@orvanta.com" target="_blank">A mailto</a>',
     (), None, True),
    ("lc_blank_tel", '<a id="lc_blank_tel" href="tel:+905550000001" target="_blank">A tel</a>',
     (), None, True),
    # an interface file asked for as a new window: script A hands it on, nothing is downloaded
    ("lc_blank_api", '<a id="lc_blank_api" href="/api/files/report.csv" target="_blank">A interface file</a>',
     (), f"https://{APP}/api/files/report.csv", True),
    ("lc_ctrl_https", '<a id="lc_ctrl_https" href="https://example.org/lc-ctrl">B ctrl https</a>',
     ("ctrl",), "https://example.org/lc-ctrl", True),
    ("lc_shift_https", '<a id="lc_shift_https" href="https://example.org/lc-shift">B shift https</a>',
     ("shift",), "https://example.org/lc-shift", True),
    ("lc_ctrl_app", '<a id="lc_ctrl_app" href="/report?lc-ctrl">B ctrl application page</a>',
     ("ctrl",), f"https://{APP}/report?lc-ctrl", True),
    ("lc_ctrl_http", '<a id="lc_ctrl_http" href="http://example.org/lc-ctrl-http">B ctrl http</a>',
     ("ctrl",), None, True),
    ("lc_shift_mailto", '<a id="lc_shift_mailto" href="mailto:lc-shift@orvanta.com">B shift mailto</a>',
     ("shift",), None, True),
    ("lc_ctrl_tel", '<a id="lc_ctrl_tel" href="tel:+905550000002">B ctrl tel</a>',
     ("ctrl",), None, True),
    # A does not look at modifiers: Alt (which would download the link) is taken over too
    ("lc_alt_blank", '<a id="lc_alt_blank" href="https://example.org/lc-alt" target="_blank">A alt https</a>',
     ("alt",), "https://example.org/lc-alt", True),
    # neither script: an ordinary click is a navigation, which the policy sends out
    ("lc_plain_https", '<a id="lc_plain_https" href="https://example.org/lc-plain">plain https</a>',
     (), "https://example.org/lc-plain", False),
    # the middle button raises no click: the engine asks for a new window, and the
    # new-window hook hands the address on
    ("lc_middle_https", '<a id="lc_middle_https" href="https://example.org/lc-middle">middle https</a>',
     (), "https://example.org/lc-middle", None),
]
BUTTONS = {"lc_middle_https": 2}

INSTALL_JS = """
    document.body.insertAdjacentHTML('afterbegin',
        '<div style="font: 13px sans-serif">' + %s.map(html => '<p style="margin: 4px">' + html + '</p>').join('') + '</div>');
    window.ovStayed = 'yes';
    window.ovClicks = [];
    // After both scripts (they were added before the page's own): what became of each click.
    window.addEventListener('click', event => {
        const hit = event.composedPath().find(node => node.id && String(node.id).startsWith('lc_'));
        if (hit) window.ovClicks.push({id: hit.id, cancelled: event.defaultPrevented});
    });
    ovReport('resize', {title: document.title, w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
                        framed: false, layout: ovLayout()});
    return 'installed';
""" % json.dumps([case[1] for case in CASES])


class LinkClickTestCase(StartPageTestCase):
    def install(self, host=None):
        mark = self.fx.mark()
        self.fx.run_js(INSTALL_JS, host=host)
        self.assertIsNotNone(self.fx.wait_for_report("resize", after=mark), "the links were not laid out")
        return mark

    def click_all(self, mark, host, address, expected_opens):
        for element, _, modifiers, _, cancelled in CASES:
            with self.subTest(element=element):
                before = list(self.fx.recorded_opens())
                self.fx.click_element(element, modifiers=modifiers, button=BUTTONS.get(element, 1), after=mark)
                wanted = expected_opens.get(element)
                if wanted is not None:
                    self.fx.wait_for_open(wanted)
                time.sleep(scaled(GRACE_SECONDS))
                self.assertEqual(self.fx.recorded_opens()[len(before):], [wanted] if wanted else [])
                seen = json.loads(self.fx.run_js("return JSON.stringify(window.ovClicks.splice(0))", host=host))
                self.assertEqual(seen, [] if cancelled is None else [{"id": element, "cancelled": cancelled}])
                self.assertEqual(self.fx.run_js("return window.ovStayed + ' ' + location.href", host=host),
                                 "yes " + address, "the window stayed on the page")
        self.assertEqual(self.fx.diagnostic_lines(), [])
        self.assertEqual(self.fx.desktop.downloaded_files(), [], "nothing reached the new-window hook")
        self.assertTrue(self.fx.shell.running())


class OwnPageLinkClickTest(LinkClickTestCase):
    def test_link_click_table_on_an_application_page(self):
        mark = self.install()
        address = self.fx.run_js("return location.href")
        self.assertTrue(address.startswith(f"https://{APP}/"))
        self.click_all(mark, None, address, {case[0]: case[3] for case in CASES})


class RemotePageLinkClickTest(LinkClickTestCase):
    def test_link_click_table_on_a_remote_page_opens_nothing(self):
        loaded = self.fx.mark()
        self.fx.run_js(f"location.href = {REMOTE_PAGE!r}")
        self.assertIsNotNone(self.fx.wait_for_report("page", after=loaded, where=lambda r: r.get("url") == REMOTE_PAGE))
        mark = self.install(host="orvanta.com")
        # the scripts' calls are refused; what the scripts leave alone goes out as before
        self.click_all(mark, "orvanta.com", REMOTE_PAGE,
                       {case[0]: case[3] for case in CASES if case[4] is not True})


if __name__ == "__main__":
    import unittest
    unittest.main()
