"""The page API playground (site/app/playground.html), pressed through as an author would:
reached from the start page, each button clicked with the real pointer, and what each one
shows checked against what the host did: the answers and error codes, the addresses the
default handler got, the events, a context menu and a menu bar, a tray icon on a stand-in
tray host, pixels read back, base folders of the user account, and a notification on a
stand-in notification service."""

import json
import os
import time

from harness import ShellTestCase, scaled
from harness.config import REPO_ROOT
from harness.events import wait_until
from harness.notifications import NotificationService
from harness.tray import StatusNotifierWatcherStandIn, call_item, item_properties

APP = "app.orvanta.com"
PLAYGROUND = f"https://{APP}/playground"
PROMPT_TITLE = "Permission request"
# How long something that must not happen is waited for.
GRACE_SECONDS = 1.5

# As the page's image section makes them: 4 x 2 pixels, RGBA.
PIXELS = [255, 0, 0, 255, 0, 160, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
          255, 200, 0, 255, 128, 0, 128, 255, 0, 0, 0, 255, 0, 200, 200, 128]

READ_LOGS = """return JSON.stringify(Object.fromEntries([...document.querySelectorAll('.log')].map(
    log => [log.id, [...log.children].map(line => [line.className, line.textContent])])));"""


def answers(lines):
    """The answers and errors among a log's lines, in order: the decoded JSON of an answer,
    or {"code": ...} for an error."""
    out = []
    for kind, text in lines:
        if kind == "answer":
            out.append(json.loads(text))
        elif kind == "error":
            out.append({"code": text.split(":", 1)[0], "text": text})
    return out


def events(lines):
    """(name, payload) of each event line."""
    found = []
    for kind, text in lines:
        if kind == "event":
            name, _, payload = text.partition(" ")
            found.append((name, json.loads(payload) if payload else None))
    return found


class PlaygroundTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        # Qt decides once per process whether a tray host is there: start it before the shell.
        self.watcher = StatusNotifierWatcherStandIn(self.fx.bus.address).start()
        self.addCleanup(self.watcher.stop)
        self.notifier = NotificationService(self.fx.bus.address).start()
        self.addCleanup(self.notifier.stop)
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        self.open_playground()

    def open_playground(self):
        """A real click on the start page's link."""
        mark = self.fx.mark()
        self.fx.click_element("to_playground")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == PLAYGROUND), "the playground did not open")
        # the listeners the page makes on load have answered
        self.assertTrue(wait_until(lambda: len(answers(self.logs()["events-log"])) == 1, scaled(10)),
                        self.logs())

    def logs(self):
        return json.loads(self.fx.run_js(READ_LOGS))

    def click(self, element_id, right=False):
        """A real click on the middle of the element, placed from where the page has it now.
        (The layout reports that click_element reads can arrive out of order while the menu
        bar is swapped for the page's and back, and a click then lands a bar's height off.)"""
        box = json.loads(self.fx.run_js(f"""
            const r = document.getElementById({json.dumps(element_id)}).getBoundingClientRect();
            return JSON.stringify({{x: r.left + r.width / 2, y: r.top + r.height / 2,
                                    w: innerWidth, h: innerHeight, dpr: devicePixelRatio}});"""))
        g = self.fx.window_geometry()
        # the web view fills the window below the menu bar
        left = g.x + g.width - round(box["w"] * box["dpr"])
        top = g.y + g.height - round(box["h"] * box["dpr"])
        self.fx.click(left + box["x"] * box["dpr"], top + box["y"] * box["dpr"], button=3 if right else 1)

    def press(self, button, log, count, right=False):
        """Clicks the button and waits for count more answers or errors in the log; returns
        the log's new lines."""
        before = len(self.logs()[log])
        self.click(button, right)

        def settled():
            lines = self.logs()[log][before:]
            return len(answers(lines)) >= count and lines
        lines = wait_until(settled, scaled(15), interval=0.2)
        self.assertTrue(lines, f"{button}: {self.logs()[log][before:]}")
        return lines

    def wait_for_events(self, log, name, count, before):
        found = wait_until(lambda: len([e for e in events(self.logs()[log][before:]) if e[0] == name]) >= count,
                           scaled(10), interval=0.2)
        self.assertTrue(found, f"no {name} event in {log}: {self.logs()[log][before:]}")
        return [e[1] for e in events(self.logs()[log][before:]) if e[0] == name]


class CallsTest(PlaygroundTestCase):
    def test_information_opening_paths_images_and_events_answer_as_documented(self):
        with open(os.path.join(REPO_ROOT, "config", "app.json"), encoding="utf-8") as f:
            version = json.load(f)["identity"]["version"]

        got = answers(self.press("app-info", "app-log", 7))
        self.assertEqual(got[:3], ["Orvanta", version, "app.orvanta.desktop"])
        self.assertRegex(got[3], r"^Qt WebEngine 6\.\d+\.\d+ \(Chromium \d+\.")
        self.assertEqual(got[4:], ["none", True, None], "a plain start has no deep link")
        geometry = self.fx.window_geometry()
        self.assertEqual(answers(self.press("app-window", "app-log", 3)),
                         ["Orvanta", {"width": geometry.width, "height": geometry.height}, 1.0])
        [refused] = answers(self.press("app-refused", "app-log", 1))
        self.assertEqual(refused["text"], "not-allowed: not allowed: window.set_title")

        # The same http address is out of each service's scope, each with its own code.
        opened = [answers(self.press(button, "open-log", 1))[0]
                  for button in ("open-opener-in", "open-opener-out", "open-shell-in", "open-shell-out")]
        self.assertEqual(opened[0], None)
        self.assertEqual(opened[1]["code"], "not-allowed")
        self.assertEqual(opened[2], None)
        self.assertEqual(opened[3]["code"], "validation")
        mark = self.fx.mark()
        self.click("open-link")
        self.fx.wait_for_open("https://example.org/from-a-link")
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(sorted(self.fx.recorded_opens()),
                         ["https://example.org/from-a-link", "https://example.org/from-the-opener",
                          "https://example.org/from-the-shell"], "each https address once, nothing else")
        self.assertEqual(self.fx.navigations(after=mark), [], "the link left the window where it was")

        home = self.fx.desktop.home
        self.assertEqual(answers(self.press("path-operations", "path-log", 6)),
                         ["projects/notes.txt", "/projects/42/notes.txt", "/projects/42", "notes", ".pdf", False])
        folders = answers(self.press("path-folders", "path-log", 7))
        storage = self.fx.desktop.storage_dir()
        self.assertEqual(folders[:4], [storage, os.path.join(self.fx.desktop.cache_home, "app.orvanta.desktop"),
                                       home, self.fx.desktop.downloads])
        self.assertTrue(os.path.isabs(folders[4]), folders[4])
        self.assertEqual(folders[5], os.path.join(storage, "exports", "today.json"))
        self.assertEqual(folders[6]["code"], "invalid-argument")

        rid, size, rgba, closed = answers(self.press("image-make", "image-log", 4))
        self.assertIsInstance(rid, int)
        self.assertEqual((size, rgba, closed), ({"width": 4, "height": 2}, PIXELS, None))
        drawn = json.loads(self.fx.run_js(
            "return JSON.stringify([...document.getElementById('pixels').getContext('2d').getImageData(0, 0, 4, 2).data])"))
        # the last pixel is half transparent, which a canvas keeps only approximately
        self.assertEqual(drawn[:28], PIXELS[:28], "the pixels read back are drawn on the page")
        [wrong] = answers(self.press("image-wrong", "image-log", 1))
        self.assertEqual(wrong["code"], "invalid-argument")

        # Events: heard while listening, to every window and to "main"; not after unlisten.
        [listener] = answers(self.press("events-listen", "events-log", 1))
        self.assertIsInstance(listener, int)
        before = len(self.logs()["events-log"])
        self.assertEqual(answers(self.press("events-emit", "events-log", 1)), [None])
        self.assertEqual(answers(self.press("events-emit-to", "events-log", 1)), [None])
        self.assertEqual(self.wait_for_events("events-log", "playground:note", 2, before), [{"n": 1}, {"n": 2}])
        self.assertEqual(answers(self.press("events-unlisten", "events-log", 1)), [None])
        before = len(self.logs()["events-log"])
        self.assertEqual(answers(self.press("events-emit", "events-log", 1)), [None])
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(events(self.logs()["events-log"][before:]), [], "heard after unlisten")

        # The arrival event: a web link is only heard; an orvanta link moves the window.
        mark = self.fx.mark()
        before = len(self.logs()["events-log"])
        self.assertEqual(answers(self.press("events-arrival-web", "events-log", 1)), [None])
        self.assertEqual(self.wait_for_events("events-log", "deep-link:arrival", 1, before),
                         [["https://example.org/not-a-route"]])
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(self.fx.navigations(APP, after=mark), [], "a web link moved the window")
        self.click("events-arrival-route")
        route = PLAYGROUND + "?arrived=1"
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark, where=lambda r: r["page"] == route),
                             "the window did not go to the route")
        self.assertTrue(wait_until(lambda: ["note", "this page was opened at /playground?arrived=1"]
                                   in self.logs()["events-log"], scaled(10)), self.logs()["events-log"])
        self.assertEqual(self.fx.diagnostic_lines(), [])


class HostObjectsTest(PlaygroundTestCase):
    def test_menus_tray_icon_and_notification_reach_the_desktop_and_report_back(self):
        # The page's menu bar: its accelerator fires while it is the bar, and not after the
        # shell's own bar is back.
        bar = answers(self.press("menu-bar", "menu-log", 4))
        self.assertEqual(bar[3], None)
        before = len(self.logs()["menu-log"])
        self.fx.press_keys("ctrl+shift+y")
        self.assertEqual(self.wait_for_events("menu-log", "menu", 1, before), [{"rid": bar[0], "id": "hello"}])
        self.assertEqual(answers(self.press("menu-bar-close", "menu-log", 1)), [None])
        before = len(self.logs()["menu-log"])
        self.fx.press_keys("ctrl+shift+y")
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(events(self.logs()["menu-log"][before:]), [], "the closed bar's accelerator fired")

        # The tray icon: registered with the tray host, its clicks reported, gone when removed.
        [tray] = answers(self.press("tray-add", "tray-log", 1))
        self.assertIsInstance(tray, int)
        self.assertTrue(wait_until(self.watcher.items, scaled(10), interval=0.2), "no item registered")
        (service,) = self.watcher.items()
        self.assertIn("Orvanta playground", item_properties(self.fx.bus.address, service)["ToolTip"][2:])
        before = len(self.logs()["tray-log"])
        call_item(self.fx.bus.address, service, "Activate", 10, 10)
        self.assertEqual(self.wait_for_events("tray-log", "tray", 1, before),
                         [{"rid": tray, "id": "playground", "click": "left"}])
        self.assertEqual(answers(self.press("tray-tooltip", "tray-log", 1)), [None])
        self.assertTrue(wait_until(lambda: item_properties(self.fx.bus.address, service)["ToolTip"][2].startswith("Clicked")
                                   or item_properties(self.fx.bus.address, service)["ToolTip"][3].startswith("Clicked"),
                                   scaled(10), interval=0.2), "the tooltip did not change")
        self.assertEqual(answers(self.press("tray-remove", "tray-log", 1)), [None])
        self.assertTrue(wait_until(lambda: ("unregistered", service) in self.watcher.events(), scaled(10),
                                   interval=0.2), "the item stayed on the bus")

        # The notification: asked with a real click, allowed in the shell's prompt, shown by
        # the desktop, clicked there, withdrawn by the page.
        self.click("note-ask")
        prompt = self.fx.x.wait_for_window(PROMPT_TITLE, scaled(20))
        self.assertIsNotNone(prompt, "no permission prompt appeared")
        self.fx.press_keys("alt+a", window=prompt)
        self.assertTrue(wait_until(lambda: answers(self.logs()["note-log"]) == ["granted"], scaled(10)),
                        self.logs()["note-log"])
        before = len(self.logs()["note-log"])
        self.click("note-show")
        self.assertTrue(wait_until(self.notifier.notifications, scaled(10)), "no notification reached the desktop")
        [note] = self.notifier.notifications()
        self.assertEqual((note["summary"], note["body"]), ("Build finished", "Project 42 is ready"))
        self.wait_for_events("note-log", "show", 1, before)
        self.notifier.click(note["id"])
        self.wait_for_events("note-log", "click", 1, before)
        # a click closes the bubble: the next one is the one the page withdraws
        self.click("note-show")
        self.assertTrue(wait_until(lambda: len(self.notifier.notifications()) == 2, scaled(10)))
        second = self.notifier.notifications()[1]["id"]
        self.wait_for_events("note-log", "show", 2, before)
        self.click("note-close")
        self.assertTrue(wait_until(lambda: second in self.notifier.closed_by_shell(), scaled(10)),
                        "the page's close() did not withdraw the notification")
        self.assertEqual(self.notifier.closed_by_shell(), [second])

        # A right click pops the page's menu up; Delete is chosen with the keyboard.
        baseline = self.fx.x.popup_windows()
        made = answers(self.press("menu-context", "menu-log", 6, right=True))
        self.assertTrue(all(isinstance(rid, int) for rid in made[:5]), made)
        self.assertEqual(made[5], None)
        self.assertTrue(wait_until(lambda: self.fx.x.popup_windows() - baseline, scaled(10)),
                        "the menu did not pop up")
        before = len(self.logs()["menu-log"])
        # Rename, Pinned, past the separator to Delete
        self.fx.x.press_keys("Down", "Down", "Down", "Return")
        self.assertEqual(self.wait_for_events("menu-log", "menu", 1, before), [{"rid": made[3], "id": "delete"}])

        self.assertTrue(self.fx.shell.running())
