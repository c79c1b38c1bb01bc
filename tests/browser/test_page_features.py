"""What the engine asks the shell about on a page's behalf, with the real shell under Xvfb:
permission requests (the prompt, the kept answer, refusals for pages not the
application's), desktop notifications through a notification-service stand-in on the
private session bus, leaving an element's full screen with Escape, and the page's
context menu."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from xml.sax.saxutils import escape

from gi.repository import GLib
from Xlib import display as xdisplay

from harness import WAYLAND, ShellTestCase, config, needs_x, proctree, scaled
from harness.accessibility import (ROLE_ALERT, ROOT, STATE_SHOWING, AccessibilityBusStandIn, EventRegistryStandIn,
                                   ShellAccessibility)
from harness.display import Geometry
from harness.events import wait_until
from harness.notifications import NotificationService
from harness.signals import SignalRecorder

APP_ORIGIN = "https://app.orvanta.com"
PAGE = APP_ORIGIN + "/features"
PRODUCT_PAGE = "https://orvanta.com/features-remote"
PROMPT_TITLE = "Permission request"
# How long a prompt that must not come is waited for.
GRACE_SECONDS = 2


class FeaturesTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.notifier = NotificationService(self.fx.bus.address).start()
        self.addCleanup(self.notifier.stop)

    def open_page(self, env=None):
        self.fx.launch(env=env)
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page did not load")
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = {PAGE!r}")
        self.assertIsNotNone(self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == PAGE), "the features page did not load")

    def ask(self, feature, host=None):
        """Starts a request on the page; returns the log position before it."""
        mark = self.fx.mark()
        self.assertEqual(self.fx.run_js(f"return ovAsk.{feature}()", host=host), "asked")
        return mark

    def outcome(self, feature, after, timeout=None):
        report = self.fx.wait_for_report("permission", timeout or scaled(20), after=after,
                                         where=lambda r: r["feature"] == feature)
        self.assertIsNotNone(report, f"the {feature} request never settled")
        return report["outcome"]

    def prompt(self, timeout=None):
        return self.fx.wait_for_shown_window(PROMPT_TITLE, scaled(20) if timeout is None else timeout)

    def answer_prompt(self, keys):
        prompt = self.prompt()
        self.assertIsNotNone(prompt, "no permission prompt appeared")
        self.fx.press_keys(keys, window=prompt)
        self.assertTrue(wait_until(lambda: not self.fx.shown_windows(PROMPT_TITLE), scaled(10)),
                        "the prompt stayed after its answer")

    def close_prompt(self):
        """Closes the prompt through the desktop (window manager or compositor)."""
        prompt = self.prompt()
        self.assertIsNotNone(prompt, "no permission prompt appeared")
        self.fx.close_window(prompt)
        self.assertTrue(wait_until(lambda: not self.fx.shown_windows(PROMPT_TITLE), scaled(10)),
                        "the prompt stayed after it was closed")

    def show_a_notification(self):
        """Shows one notification from the page: it reaches the service with its title, body,
        default action and desktop entry, and the page hears "show"."""
        mark = self.fx.mark()
        self.assertEqual(self.fx.run_js("return ovNotify('Build finished', 'Project 42 is ready')"), "made")
        self.assertTrue(wait_until(lambda: self.notifier.notifications(), scaled(10)),
                        "no notification reached the service")
        [note] = self.notifier.notifications()
        self.assertEqual((note["summary"], note["body"], note["app_name"]),
                         ("Build finished", "Project 42 is ready", "Orvanta"))
        self.assertIn("default", note["actions"])
        self.assertEqual(note["hints"].get("desktop-entry"), "app.orvanta.desktop")
        self.assertIsNotNone(self.fx.wait_for_report("notification", after=mark,
                                                     where=lambda r: r["event"] == "show"))
        return note

    def withdraw_a_second_notification(self):
        """A second notification, withdrawn by the page's close()."""
        self.fx.run_js("ovNotify('Second', 'to be withdrawn'); return 'ok'")
        self.assertTrue(wait_until(lambda: len(self.notifier.notifications()) == 2, scaled(10)))
        second = self.notifier.notifications()[1]["id"]
        self.fx.run_js("ovNotifications[ovNotifications.length - 1].close(); return 'closed'")
        self.assertTrue(wait_until(lambda: second in self.notifier.closed_by_shell(), scaled(10)),
                        "the page's close() did not withdraw the notification")

    def assert_no_prompt(self):
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(self.fx.shown_windows(PROMPT_TITLE), [], "a prompt appeared")

    def keep_answer(self, feature, answer):
        """The answer the user gave on an earlier run, in the file where the shell keeps it."""
        os.makedirs(self.fx.desktop.storage_dir(), exist_ok=True)
        with open(os.path.join(self.fx.desktop.storage_dir(), "web-permissions.json"), "w",
                  encoding="utf-8") as f:
            json.dump({"version": 1, "answers": [{"origin": APP_ORIGIN, "feature": feature, "answer": answer}]}, f)

    def active_window(self):
        d = xdisplay.Display(self.fx.x.name)
        try:
            prop = d.screen().root.get_full_property(d.intern_atom("_NET_ACTIVE_WINDOW"), 0)
            return prop.value[0] if prop and len(prop.value) else None
        finally:
            d.close()


@needs_x("the prompt answered with real keys, and the active window from the window manager")
class NotificationTest(FeaturesTestCase):
    # the window manager says which window is active
    fixture_options = {"window_manager": True}

    def test_allowed_once_then_notifications_reach_the_desktop_and_a_second_start_is_not_asked(self):
        self.open_page()
        mark = self.ask("notifications")
        prompt = self.prompt()
        self.assertIsNotNone(prompt, "no permission prompt appeared")
        self.answer_prompt("alt+a")
        self.assertEqual(self.outcome("notifications", mark), "granted")
        with open(self.fx.desktop.storage_dir() + "/web-permissions.json", encoding="utf-8") as f:
            kept = json.load(f)
        self.assertEqual(kept["answers"], [{"origin": APP_ORIGIN, "feature": "notifications",
                                            "answer": "allow"}])

        # shown on the desktop, with title and body; the page hears "show"
        note = self.show_a_notification()

        # a click on the bubble fires the page's handler and brings the window back
        wid = self.fx.window_id()
        self.fx.x.xdotool("windowminimize", str(wid))
        self.assertTrue(wait_until(lambda: self.active_window() != wid, scaled(10)),
                        "the window stayed active after it was minimised")
        mark = self.fx.mark()
        self.notifier.click(note["id"])
        self.assertIsNotNone(self.fx.wait_for_report(
            "notification", after=mark, where=lambda r: r["event"] == "click"), "the page's click handler did not run")
        self.assertTrue(wait_until(lambda: self.active_window() == wid, scaled(10)),
                        "the window did not become active")

        # the page's close() withdraws a notification from the desktop
        self.withdraw_a_second_notification()

        # a second start keeps the answer: granted without a prompt
        self.fx.close_window()
        self.assertEqual(self.fx.wait_exit(scaled(20)), 0)
        self.open_page()
        self.assertEqual(self.fx.run_js("return Notification.permission + ''"), "default")
        mark = self.ask("notifications")
        self.assertEqual(self.outcome("notifications", mark), "granted")
        self.assert_no_prompt()


class KeptNotificationAnswerTest(FeaturesTestCase):
    def test_an_allow_kept_from_an_earlier_run_shows_clicks_and_withdraws_without_a_prompt(self):
        self.keep_answer("notifications", "allow")
        self.open_page()
        mark = self.ask("notifications")
        self.assertEqual(self.outcome("notifications", mark), "granted")
        self.assert_no_prompt()

        note = self.show_a_notification()
        mark = self.fx.mark()
        self.notifier.click(note["id"])
        self.assertIsNotNone(self.fx.wait_for_report(
            "notification", after=mark, where=lambda r: r["event"] == "click"), "the page's click handler did not run")
        self.withdraw_a_second_notification()


class NotificationMarkupTest(FeaturesTestCase):
    def setUp(self):
        ShellTestCase.setUp(self)
        self.notifier = NotificationService(self.fx.bus.address, body_markup=True).start()
        self.addCleanup(self.notifier.stop)

    def test_a_service_that_reads_markup_gets_the_page_text_escaped(self):
        self.keep_answer("notifications", "allow")
        self.open_page()
        mark = self.ask("notifications")
        self.assertEqual(self.outcome("notifications", mark), "granted")
        body = '<a href="file:///etc/passwd">see</a> <img src="file:///x.png"> & more'
        self.fx.run_js(f"return ovNotify('Plain <b>title</b>', {body!r})")
        self.assertTrue(wait_until(lambda: self.notifier.notifications(), scaled(10)))
        [note] = self.notifier.notifications()
        self.assertEqual(note["body"], '&lt;a href=&quot;file:///etc/passwd&quot;&gt;see&lt;/a&gt; '
                                       '&lt;img src=&quot;file:///x.png&quot;&gt; &amp; more')
        self.assertEqual(note["summary"], "Plain <b>title</b>")  # a summary is never markup


class PermissionTest(FeaturesTestCase):
    def test_a_prompt_closed_through_the_desktop_blocks_and_is_not_asked_again(self):
        self.open_page()
        mark = self.ask("notifications")
        self.close_prompt()
        self.assertEqual(self.outcome("notifications", mark), "denied")
        mark = self.ask("notifications")
        self.assertEqual(self.outcome("notifications", mark), "denied")
        self.assert_no_prompt()

    def test_an_end_request_with_a_prompt_open_keeps_no_answer(self):
        # Ending the shell (SIGTERM, as at a logout) closes the window under an unanswered
        # prompt; that is no Block of the user's, so the next start asks again.
        self.open_page()
        self.ask("notifications")
        self.assertIsNotNone(self.prompt(), "no permission prompt appeared")
        os.kill(self.fx.shell.pid, signal.SIGTERM)
        self.assertEqual(self.fx.shell.wait_exit(scaled(30)), 0)
        self.open_page()
        self.ask("notifications")
        self.assertIsNotNone(self.prompt(), "an unanswered prompt was kept as an answer")

    @needs_x("the prompt answered with a real key press")
    def test_blocked_with_escape_is_denied_and_not_asked_again(self):
        self.open_page()
        mark = self.ask("notifications")
        self.answer_prompt("Escape")
        self.assertEqual(self.outcome("notifications", mark), "denied")
        # a notification of a page that was refused goes nowhere
        self.fx.run_js("try { ovNotify('Refused', 'no'); } catch (e) {} return 'ok'")
        mark = self.ask("notifications")
        self.assertEqual(self.outcome("notifications", mark), "denied")
        self.assert_no_prompt()
        self.assertEqual(self.notifier.notifications(), [])

    @needs_x("the prompt answered with a real key press")
    def test_block_button_and_enter_both_deny_geolocation(self):
        self.open_page()
        mark = self.ask("geolocation")
        # Enter takes the default button, which is Block
        self.answer_prompt("Return")
        self.assertEqual(self.outcome("geolocation", mark), "error 1")  # PERMISSION_DENIED

    def test_camera_request_never_stays_pending(self):
        self.open_page()
        mark = self.ask("camera")
        # this display has no camera: the engine may refuse before it asks; if it asks,
        # the prompt is answered with Block
        prompt = self.prompt(scaled(5))
        if prompt:
            # Block, or under Wayland (no key presses there) a close, which also blocks
            self.close_prompt() if WAYLAND else self.answer_prompt("alt+b")
        self.assertTrue(self.outcome("camera", mark).startswith("error "))

    @needs_x("a real pointer click (a clipboard write needs a user gesture)")
    def test_clipboard_write_on_a_click_works_and_a_read_is_refused_at_once(self):
        self.open_page()
        mark = self.fx.mark()
        self.fx.click_element("copy_text")
        written = self.fx.wait_for_report("clipboard-write", after=mark)
        self.assertIsNotNone(written, "the page's clipboard write never settled")
        self.assertEqual(written["outcome"], "written")
        # Qt 6.4 gives the embedder no request to answer for a read: it stays refused
        mark = self.ask("clipboardRead")
        self.assertEqual(self.outcome("clipboard-read", mark), "error NotAllowedError")
        self.assertEqual(self.fx.x.find_windows(PROMPT_TITLE), [])

    def test_a_product_domain_page_is_refused_without_a_prompt(self):
        self.open_page()
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = {PRODUCT_PAGE!r}")
        self.assertIsNotNone(self.fx.wait_for_report("page", after=mark,
                                                     where=lambda r: r.get("url") == PRODUCT_PAGE))
        results = {}
        for feature, script in (
                ("notifications", "return Notification.requestPermission()"),
                ("geolocation", "return new Promise((ok) => navigator.geolocation"
                                ".getCurrentPosition(() => ok('position'), (e) => ok('error ' + e.code)))"),
                ("camera", "return navigator.mediaDevices.getUserMedia({video: true})"
                           ".then(() => 'stream', (e) => 'error ' + e.name)")):
            results[feature] = self.fx.run_js(script, host="orvanta.com")
        self.assertEqual(results["notifications"], "denied")
        self.assertEqual(results["geolocation"], "error 1")
        self.assertTrue(results["camera"].startswith("error "), results["camera"])
        self.assert_no_prompt()
        self.assertEqual(self.fx.run_js("return new Notification('x').onshow === null ? 'made' : 'odd'",
                                        host="orvanta.com"), "made")
        time.sleep(scaled(1))
        self.assertEqual(self.notifier.notifications(), [])


@needs_x("openbox granting full screen, the window's geometry and a real Escape key")
class FullScreenTest(FeaturesTestCase):
    # full screen is the window manager's to grant
    fixture_options = {"window_manager": True}

    def test_escape_leaves_an_element_full_screen_and_the_window_comes_back(self):
        self.open_page()
        screen_width, screen_height = (int(n) for n in self.fx.options["screen"].split("x")[:2])
        wid = self.fx.window_id()
        windowed = self.fx.window_geometry()
        mark = self.fx.mark()
        # a real click: the page may ask for full screen only on the user's gesture
        self.fx.click_element("go_full")
        self.assertIsNotNone(self.fx.wait_for_report("fullscreen", after=mark,
                                                     where=lambda r: r["event"] == "entered"))
        full = self.fx.x.wait_for_geometry(
            wid, lambda g: (g.width, g.height) == (screen_width, screen_height), scaled(10))
        self.assertEqual(full, (0, 0, screen_width, screen_height), "the element did not fill the screen")

        mark = self.fx.mark()
        self.fx.press_keys("Escape")
        left = self.fx.wait_for_report("fullscreen", after=mark,
                                       where=lambda r: r["event"] == "change" and r["element"] == "")
        self.assertIsNotNone(left, "the page heard no fullscreenchange to leave")
        back = self.fx.x.wait_for_geometry(wid, lambda g: g == windowed, scaled(10))
        self.assertEqual(back, windowed, "the window did not come back to its size and place")

        # out of full screen, Escape is the page's again
        mark = self.fx.mark()
        self.fx.press_keys("Escape")
        self.assertIsNotNone(self.fx.wait_for_report(
            "features-keydown", after=mark, where=lambda r: r["key"] == "Escape"))


ACCESSIBLE_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

# What the context menu may offer: each works in this window. Anything else (View page
# source, Open link in new window or tab, Inspect) would be dead or bypass the policy.
WORKING_ITEMS = {
    "Back", "Forward", "Stop", "Reload", "Cut", "Copy", "Paste", "Paste and match style", "Undo", "Redo",
    "Select all", "Unselect", "Copy link address", "Copy image", "Copy image address",
    "Copy media address", "Show controls", "Loop", "Toggle Play/Pause", "Toggle Mute", "Save page",
    "Exit full screen", "-",
}


class AccessibleFeaturesTestCase(FeaturesTestCase):
    """The shell's widgets read as a screen reader reads them (start with ACCESSIBLE_ENV)."""

    def setUp(self):
        super().setUp()
        self.a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_bus.stop)
        self.a11y_registry = EventRegistryStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_registry.stop)
        self.a11y_events = SignalRecorder(self.fx.bus.address, "org.a11y.atspi.Event.Object").start()
        self.addCleanup(self.a11y_events.stop)

    def context_menu(self, a11y, element_id, point=None):
        """Right-clicks the element (or the screen point); returns the open menu and its
        [(text, path)]. Qt keeps popup menus out of the accessible tree, so the menu is found
        by the "showing" state change it announces."""
        x, y = point or self.fx.element_position(element_id)
        self.fx.x.click(x, y, button=3)

        def shown_menu():
            for path in dict.fromkeys(path for path, _, _ in reversed(self.a11y_events.signals())):
                try:
                    if a11y.role(path) in ("menu", "popup menu") and a11y.has_state(path, STATE_SHOWING):
                        entries = a11y.visible_entries(path)
                        if entries:
                            return path, entries
                except Exception:
                    continue  # an object that is gone again, or a menu still being filled
            return None

        shown = wait_until(shown_menu, scaled(10), interval=0.2)
        if shown is None:
            seen = sorted({(member, str(args[0])) for _, member, args in self.a11y_events.signals()})
            self.fail(f"no context menu opened on {element_id}; accessibility events: {seen}")
        return shown

    def close_menu(self, a11y, popup):
        self.fx.press_keys("Escape")

        def closed():
            try:
                return not a11y.has_state(popup, STATE_SHOWING)
            except GLib.Error:
                return True  # the closed menu is deleted
        self.assertTrue(wait_until(closed, scaled(10)), "the context menu did not close")

@needs_x("real right clicks and key presses")
class ContextMenuTest(AccessibleFeaturesTestCase):
    def test_a_link_and_a_text_field_offer_only_working_items(self):
        self.open_page(env=ACCESSIBLE_ENV)
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)

        popup, entries = self.context_menu(a11y, "a_link")
        texts = [text for text, _ in entries]
        self.assertTrue({"Back", "Reload", "Save page", "Copy link address"} <= set(texts), texts)
        self.assertEqual([t for t in texts if t not in WORKING_ITEMS], [], texts)
        self.assertNotEqual(texts[0], "-")
        self.assertNotEqual(texts[-1], "-")
        self.close_menu(a11y, popup)

        popup, entries = self.context_menu(a11y, "field")
        texts = [text for text, _ in entries]
        self.assertTrue({"Cut", "Copy", "Paste"} <= set(texts), texts)
        self.assertEqual([t for t in texts if t not in WORKING_ITEMS], [], texts)
        self.close_menu(a11y, popup)
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def test_a_misspelt_word_is_marked_and_a_suggestion_replaces_it(self):
        for language, misspelt, suggestion in SPELLING:
            with self.subTest(language=language):
                self.misspelt_word_is_marked_and_replaced(misspelt, suggestion)

    def misspelt_word_is_marked_and_replaced(self, misspelt, suggestion):
        self.open_page(env=ACCESSIBLE_ENV)
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        self.fx.click_element("speller")
        # the space ends the word: the engine checks a word once it is ended
        self.fx.type_text(misspelt + " ")
        left, top, width, height = json.loads(self.fx.run_js(
            "const r = document.createRange(), t = document.getElementById('speller').firstChild;"
            f"r.setStart(t, 0); r.setEnd(t, {len(misspelt)});"
            "const b = r.getBoundingClientRect();"
            "return JSON.stringify([b.left, b.top, b.width, b.height])"))
        x0, y0 = (round(v) for v in self.fx.page_point(left, top))
        x1, y1 = (round(v) for v in self.fx.page_point(left + width, top + height))
        # Qt's accessibility bridge loses the entries of a menu opened a second time, so the
        # menu is opened once, after the engine has drawn its mark under the word.
        self.assertTrue(wait_until(lambda: self.red_pixels(Geometry(x0, y0, x1 - x0, y1 - y0 + 4)) > 0,
                                   scaled(20), interval=0.5), "the misspelt word was never marked")

        popup, entries = self.context_menu(a11y, "speller", point=((x0 + x1) / 2, (y0 + y1) / 2))
        texts = [text for text, _ in entries]
        # the suggestions first, then a separator, then only items that work here
        self.assertIn("-", texts)
        offered = texts[:texts.index("-")]
        self.assertIn(suggestion, offered)
        self.assertEqual([t for t in texts[len(offered):] if t not in WORKING_ITEMS], [], texts)

        x, y, w, h = a11y.extents(dict(entries)[suggestion])
        self.fx.x.click(x + w // 2, y + h // 2)
        speller = "return document.getElementById('speller').textContent"
        self.assertTrue(wait_until(lambda: self.fx.run_js(speller).strip() == suggestion,
                                   scaled(10), interval=0.3), self.fx.run_js(speller))
        self.assertEqual(self.fx.diagnostic_lines(), [])

    def red_pixels(self, region):
        """How many pixels of the screen's region are the red of a spelling mark."""
        path = os.path.join(self.fx.tmp, "word.png")
        self.fx.x.screenshot(path, region)
        text = subprocess.run(["convert", path, "-depth", "8", "txt:-"], check=True,
                              capture_output=True, text=True).stdout
        count = 0
        for match in re.finditer(r"\((\d+),(\d+),(\d+)", text):
            r, g, b = (int(v) for v in match.groups())
            count += r > 180 and g < 100 and b < 100
        return count


# The user's locale, and what the engine and Qt then show: a required field's message (the
# engine's own locale files), the buttons of a page's confirm dialog (Qt's base catalogue)
# and an entry of the context menu (Qt WebEngine's catalogue, which Debian 12 has in German
# but not in Turkish, so Turkish users see those entries in English).
LOCALES = (
    ("tr_TR.UTF-8", "tr", "Lütfen bu alanı doldurun.", ("Tamam", "İptal"), None),
    ("de_DE.UTF-8", "de", "Fülle dieses Feld aus.", ("OK", "Abbrechen"), "Kopieren"),
)


@needs_x("a real right click opens the context menu that is read")
class LanguageTest(AccessibleFeaturesTestCase):
    def test_the_engine_and_qt_speak_the_users_language(self):
        for lang, language, message, (ok, cancel), copy in LOCALES:
            with self.subTest(lang=lang):
                self.open_page(env=dict(ACCESSIBLE_ENV, LANG=lang, LC_ALL="", LC_MESSAGES="", LANGUAGE=""))
                a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
                self.addCleanup(a11y.close)
                # the engine runs in the user's language, which pages see
                self.assertEqual(self.fx.run_js("return navigator.language"), language)
                self.assertEqual(self.fx.run_js(
                    "const i = document.createElement('input'); i.required = true; document.body.append(i);"
                    "const m = i.validationMessage; i.remove(); return m"), message)

                mark = self.fx.mark()
                self.fx.run_js("setTimeout(() => ovReport('confirm', {answer: confirm('?')}), 0); return 1")
                buttons = wait_until(lambda: self.dialog_buttons(a11y), scaled(10), interval=0.3)
                self.assertIsNotNone(buttons, "no confirm dialog")
                self.assertEqual(sorted(buttons), sorted((ok, cancel)))
                x, y, w, h = a11y.extents(buttons[cancel])
                self.fx.x.click(x + w // 2, y + h // 2)
                answer = self.fx.wait_for_report("confirm", after=mark)
                self.assertIsNotNone(answer, "the dialog did not close")
                self.assertEqual(answer["answer"], "false")

                if copy:
                    popup, entries = self.context_menu(a11y, "field")
                    self.assertIn(copy, [text for text, _ in entries])
                    self.close_menu(a11y, popup)

    @staticmethod
    def dialog_buttons(a11y):
        """{name: path} of the push buttons in the shell's windows other than the main one."""
        buttons = {}
        for window in a11y.children(ROOT):
            if a11y.name(window) == "Orvanta":
                continue
            for button in a11y.descendants(window, "push button"):
                buttons[a11y.name(button)] = button
        return buttons or None


# The shell's own prompt in the user's language: its title, question and buttons as a screen
# reader reads them, and the Alt key its translated button names answers it. Each row asks
# about another feature, as the answer of the row before is kept.
PROMPT_LOCALES = (
    # LANG, feature, title, question, buttons, key, outcome
    ("tr_TR.UTF-8", "notifications", "İzin isteği", "app.orvanta.com bildirim göstermek istiyor",
     ("Engelle", "İzin ver"), "alt+v", "granted"),
    ("C", "geolocation", "Permission request", "app.orvanta.com wants to know your location",
     ("Allow", "Block"), "alt+b", "error 1"),
)


class PromptLanguageTest(AccessibleFeaturesTestCase):
    @needs_x("answers the prompt with real key presses (xdotool)")
    def test_the_prompt_speaks_the_users_language(self):
        for lang, feature, title, question, buttons, key, outcome in PROMPT_LOCALES:
            with self.subTest(lang=lang):
                self.open_page(env=dict(ACCESSIBLE_ENV, LANG=lang, LC_ALL="", LC_MESSAGES="", LANGUAGE=""))
                a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
                self.addCleanup(a11y.close)
                mark = self.ask(feature)
                shown = wait_until(lambda: self.prompt_texts(a11y), scaled(20), interval=0.3)
                self.assertIsNotNone(shown, "no permission prompt appeared")
                name, labels, names = shown
                self.assertEqual(name, title)
                self.assertIn(question, labels)
                self.assertEqual(sorted(names), sorted(buttons))
                prompt = self.fx.x.wait_for_window(title, scaled(5))
                self.assertIsNotNone(prompt, f"no window titled {title!r}")
                self.fx.press_keys(key, window=prompt)
                self.assertEqual(self.outcome(feature, mark), outcome)

    @staticmethod
    def prompt_texts(a11y):
        """(title, label texts, button names) of the first shell window other than the main
        one that has buttons, or None."""
        try:
            for window in a11y.children(ROOT):
                if a11y.name(window) == "Orvanta":
                    continue
                names = [a11y.name(b) for b in a11y.descendants(window, "push button")]
                if names:
                    return (a11y.name(window), [a11y.name(p) for p in a11y.descendants(window, "label")], names)
        except GLib.Error:
            pass  # a window still being built
        return None


def only_root_and_user_can_change(folder):
    """Whether the folder and every folder above it are owned by root or this user and writable
    by neither their group nor others: the rule the shell applies to its installed folders."""
    path = os.path.realpath(folder)
    while True:
        info = os.stat(path)
        if info.st_uid not in (0, os.getuid()) or info.st_mode & 0o022:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


class InstalledLayout:
    """A copy of the shell binary as an installation lays it out: <root>/bin/orvanta-desktop with
    Qt catalogues of its own in bin/translations, and the spelling dictionaries in
    <root>/share/orvanta-desktop/qtwebengine_dictionaries. Made beside the build's binary, or in
    the home folder where the build lies below a folder others can change (a checkout under
    /tmp), since the shell trusts only folders no one but root and the user can change."""

    def __init__(self, test):
        built = config.binary()
        places = [os.path.dirname(os.path.abspath(built)), os.path.expanduser("~")]
        place = next((folder for folder in places if only_root_and_user_can_change(folder)), None)
        if place is None:
            test.skipTest(f"no folder here that only root and the user can change: {places}")
        self.root = tempfile.mkdtemp(prefix="orvanta-installed-layout-", dir=place)
        test.addCleanup(self.remove)
        os.chmod(self.root, 0o755)
        self.bin = os.path.join(self.root, "bin")
        self.translations = os.path.join(self.bin, "translations")
        self.share = os.path.join(self.root, "share", "orvanta-desktop")
        self.dictionaries = os.path.join(self.share, "qtwebengine_dictionaries")
        for folder in (self.translations, self.dictionaries):
            os.makedirs(folder, mode=0o755)
        self.binary = os.path.join(self.bin, "orvanta-desktop")
        shutil.copy2(built, self.binary)
        built_dictionaries = os.path.join(os.path.dirname(os.path.abspath(built)), "qtwebengine_dictionaries")
        for name in os.listdir(built_dictionaries):
            shutil.copy2(os.path.join(built_dictionaries, name), self.dictionaries)

    def add_qt_catalogue(self, name, context, source, translation):
        """A compiled Qt catalogue (name: "qtwebengine_fr") holding one translated text."""
        ts = os.path.join(self.root, name + ".ts")
        with open(ts, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1">\n'
                    f"<context><name>{escape(context)}</name><message><source>{escape(source)}</source>"
                    f"<translation>{escape(translation)}</translation></message></context>\n</TS>\n")
        subprocess.run([LRELEASE, "-silent", ts, "-qm", os.path.join(self.translations, name + ".qm")], check=True)

    def remove(self):
        for folder, _, _ in os.walk(self.root):
            os.chmod(folder, 0o755)
        shutil.rmtree(self.root, ignore_errors=True)


LRELEASE = "/usr/lib/qt6/bin/lrelease"
# A Qt catalogue that holds a text of the shell's: markup in place of its words.
MARKUP_QUESTION = "<b>SAHTE</b> %1"


class PromptCatalogueTest(AccessibleFeaturesTestCase):
    """The prompt's words are the shell's own wherever it has a catalogue for the language, and
    whatever reaches the prompt is shown as written, markup included."""

    ROWS = (
        # LANG, Qt catalogue beside the binary, the question a screen reader reads
        ("tr_TR.UTF-8", "qtwebengine_tr", "app.orvanta.com bildirim göstermek istiyor"),
        ("fr_FR.UTF-8", "qtwebengine_fr", "<b>SAHTE</b> app.orvanta.com"),
    )

    def test_the_shells_words_come_first_and_markup_is_shown_as_written(self):
        layout = InstalledLayout(self)
        for _, catalogue, _ in self.ROWS:
            layout.add_qt_catalogue(catalogue, "PermissionPrompt", "%1 wants to show notifications", MARKUP_QUESTION)
        self.fx.binary = layout.binary
        for lang, _, question in self.ROWS:
            with self.subTest(lang=lang):
                self.open_page(env=dict(ACCESSIBLE_ENV, LANG=lang, LC_ALL="", LC_MESSAGES="", LANGUAGE=""))
                a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
                self.addCleanup(a11y.close)
                self.ask("notifications")
                shown = wait_until(lambda: PromptLanguageTest.prompt_texts(a11y), scaled(20), interval=0.3)
                self.assertIsNotNone(shown, "no permission prompt appeared")
                _, labels, _ = shown
                self.assertIn(question, labels)


class DictionariesFolderTest(FeaturesTestCase):
    """The installed dictionaries folder is handed to the engine only when no one but root and
    the user can change it or a folder above it."""

    def dictionary_folders_open(self):
        """The folders of the spelling dictionaries the shell's processes hold open."""
        folders = set()
        for pid in proctree.tree(self.fx.shell.pid):
            try:
                descriptors = os.listdir(f"/proc/{pid}/fd")
            except OSError:
                continue
            for fd in descriptors:
                try:
                    target = os.readlink(f"/proc/{pid}/fd/{fd}")
                except OSError:
                    continue
                if target.endswith(".bdic"):
                    folders.add(os.path.dirname(target))
        return folders

    @needs_x("a real click into the checked field and typing into it (xdotool)")
    def test_only_a_folder_no_one_else_can_change_is_used(self):
        layout = InstalledLayout(self)
        self.fx.binary = layout.binary
        rows = (
            # what is changed, (folder, mode), whether the engine uses the folder
            ("nothing", None, True),
            ("the folder writable by others", (layout.dictionaries, 0o757), False),
            ("a parent writable by the group", (layout.share, 0o775), False),
        )
        for what, change, used in rows:
            with self.subTest(what):
                for folder in (layout.share, layout.dictionaries):
                    os.chmod(folder, 0o755)
                if change:
                    os.chmod(*change)
                self.open_page()
                # the engine opens its dictionaries once a text field is checked
                self.fx.click_element("speller")
                self.fx.type_text(MISSPELT + " ")
                if used:
                    self.assertTrue(wait_until(lambda: self.dictionary_folders_open() == {layout.dictionaries},
                                               scaled(20), interval=0.3), self.dictionary_folders_open())
                else:
                    time.sleep(scaled(GRACE_SECONDS))
                    self.assertEqual(self.dictionary_folders_open(), set())


# The shell's notices over the window, in the user's language: a new zoom level (Turkish puts
# the percent sign first) and the way out of an element's full screen.
NOTICE_LOCALES = (
    ("tr_TR.UTF-8", "Yakınlaştırma %110", "Tam ekrandan çıkmak için Esc tuşuna basın"),
    ("C", "Zoom 110%", "Press Esc to leave full screen"),
)


class NoticeLanguageTest(AccessibleFeaturesTestCase):
    # full screen is the window manager's to grant
    fixture_options = {"window_manager": True}

    @needs_x("real clicks and key presses for full screen and zoom (xdotool)")
    def test_the_notices_speak_the_users_language(self):
        for lang, zoom, fullscreen in NOTICE_LOCALES:
            with self.subTest(lang=lang):
                self.open_page(env=dict(ACCESSIBLE_ENV, LANG=lang, LC_ALL="", LC_MESSAGES="", LANGUAGE=""))
                a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
                self.addCleanup(a11y.close)
                mark = self.fx.mark()
                self.fx.click_element("go_full")
                self.assertIsNotNone(self.fx.wait_for_report("fullscreen", after=mark,
                                                             where=lambda r: r["event"] == "entered"))
                self.assertTrue(wait_until(lambda: fullscreen in self.window_labels(a11y), scaled(10),
                                           interval=0.3), self.window_labels(a11y))
                mark = self.fx.mark()
                self.fx.press_keys("Escape")
                self.assertIsNotNone(self.fx.wait_for_report(
                    "fullscreen", after=mark, where=lambda r: r["event"] == "change" and r["element"] == ""))

                self.fx.press_keys("ctrl+plus")
                self.assertTrue(wait_until(lambda: zoom in self.window_labels(a11y), scaled(10), interval=0.3),
                                self.window_labels(a11y))
                # the level is kept per host: forgotten again for the next row
                self.fx.press_keys("ctrl+0")
                self.assertTrue(wait_until(lambda: self.fx.run_js("return devicePixelRatio") == "1", scaled(10),
                                           interval=0.2))

    @needs_x("real clicks and key presses for full screen and zoom (xdotool)")
    def test_the_notices_are_announced_and_the_page_keeps_the_focus(self):
        self.open_page(env=ACCESSIBLE_ENV)
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        self.fx.click_element("field")
        self.assertTrue(wait_until(lambda: self.fx.run_js("return document.activeElement.id") == "field",
                                   scaled(10), interval=0.2), "the text field did not take the focus")

        def alert_shown(text, after):
            """An alert with this text went "showing" after the recorder's `after`th signal."""
            for path, member, args in self.a11y_events.signals()[after:]:
                if member == "StateChanged" and args[0] == "showing" and args[1] == 1:
                    try:
                        if a11y.role_number(path) == ROLE_ALERT and a11y.name(path) == text:
                            return True
                    except GLib.Error:
                        continue
            return False

        def page_has_keyboard():
            return self.fx.run_js("return document.hasFocus() && document.activeElement.id") == "field"

        ratio = self.fx.run_js("return String(window.devicePixelRatio)")
        # each step's notice is announced, the second zoom level too while the first is shown
        steps = (
            ("ctrl+plus", "Zoom 110%"),
            ("ctrl+plus", "Zoom 125%"),
            ("ctrl+0", "Zoom 100%"),
        )
        for keys, text in steps:
            with self.subTest(text):
                seen = len(self.a11y_events.signals())
                self.fx.press_keys(keys)
                self.assertTrue(wait_until(lambda: alert_shown(text, seen), scaled(10), interval=0.2),
                                f"{text!r} was not announced")
                self.assertTrue(page_has_keyboard(), f"{text!r} took the focus from the page")

        # the page lays itself out at 100% again a moment after the notice: the button is
        # clicked where it then is
        self.assertTrue(wait_until(lambda: self.fx.run_js("return String(window.devicePixelRatio)") == ratio,
                                   scaled(10), interval=0.2), "the page did not come back to 100%")
        seen = len(self.a11y_events.signals())
        mark = self.fx.mark()
        self.fx.click_element("go_full")
        self.assertIsNotNone(self.fx.wait_for_report("fullscreen", after=mark,
                                                     where=lambda r: r["event"] == "entered"))
        self.assertTrue(wait_until(lambda: alert_shown("Press Esc to leave full screen", seen), scaled(10),
                                   interval=0.2), "the full-screen notice was not announced")
        self.assertEqual(self.fx.run_js("return document.hasFocus()"), "true",
                         "the full-screen notice took the focus from the page")

    @staticmethod
    def window_labels(a11y):
        """The texts of the labels and alerts (the notices) in the main window."""
        try:
            return [a11y.name(label) for window in a11y.children(ROOT) if a11y.name(window) == "Orvanta"
                    for label in a11y.descendants(window)
                    if a11y.role(label) == "label" or a11y.role_number(label) == ROLE_ALERT]
        except GLib.Error:
            return []


# A misspelling of "merhaba", and no English word either.
MISSPELT = "merhba"
SUGGESTION = "merhaba"
# The shell's spelling languages: a word misspelt in the language and in the other one, and a
# suggestion that mends it.
SPELLING = (
    ("tr-TR", MISSPELT, SUGGESTION),
    ("en-US", "wrold", "world"),
)


if __name__ == "__main__":
    unittest.main()
