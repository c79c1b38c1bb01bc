"""Host objects an application page builds through the channel, with the real engine: a
context menu popped up and chosen from with the keyboard, a menu that replaces the menu
bar and whose accelerator fires in a text field, a tray icon on a stand-in tray host,
images from pixels, PNG bytes and files, and that all of them belong to one document:
gone after a reload, refused to remote pages."""

import json
import os
import ctypes
import struct
import threading
import time
import zlib

from harness import ShellTestCase, StartPageTestCase, needs_x, scaled
from harness.accessibility import STATE_SHOWING, AccessibilityBusStandIn, ShellAccessibility
from harness.events import wait_until
from harness.tray import StatusNotifierWatcherStandIn, call_item, item_properties
from test_menu import APP_ORIGIN, KEYS_PAGE, MENUS, MenuTestCase

APP = "app.orvanta.com"
PRODUCT_PAGE = "https://orvanta.com/channel-remote"


def calls_js(calls):
    """A function body that makes each (operation, args) call in turn; a "$n" text in the
    arguments stands for the result of call n. Returns the outcomes as JSON:
    {"ok": result} or {"code", "message"}."""
    return f"""return (async () => {{
        const out = [];
        const fill = v => typeof v === 'string' && /^\\$\\d+$/.test(v) ? out[+v.slice(1)].ok
            : Array.isArray(v) ? v.map(fill)
            : v && typeof v === 'object' ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, fill(x)]))
            : v;
        for (const [operation, args] of {json.dumps(calls)}) {{
            try {{
                out.push({{ok: await window.__ovInvoke(operation, fill(args))}});
            }} catch (e) {{
                out.push({{code: e.code, message: e.message}});
            }}
        }}
        return JSON.stringify(out);
    }})();"""


LISTEN_JS = """return (async () => {
    window.__hostEvents = [];
    window.addEventListener('orvanta:event', e => window.__hostEvents.push(e.detail));
    for (const name of ['menu', 'tray']) await window.__ovInvoke('event.listen', {event: name});
    return 'ok';
})();"""


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rgba=None, rows=None):
    """A PNG file (8-bit RGBA, no filter) of the given pixels, or of the given compressed
    rows as they are (which need not fit the size)."""
    if rows is None:
        rows = zlib.compress(b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4])
                                      for y in range(height)))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + _chunk(b"IDAT", rows) + _chunk(b"IEND", b""))


KEYS_ADDRESS = APP_ORIGIN + KEYS_PAGE

# 2 x 2: opaque red, half-transparent green, opaque blue, fully transparent white
PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0]


class PageCalls:
    def call_all(self, calls, host=None):
        return json.loads(self.fx.run_js(calls_js(calls), host=host))

    def host_events(self, kind=None):
        events = json.loads(self.fx.run_js("return JSON.stringify(window.__hostEvents || [])"))
        return [e for e in events if kind is None or e["event"] == kind]

    def wait_for_host_event(self, kind):
        found = wait_until(lambda: self.host_events(kind), scaled(10), interval=0.2)
        self.assertTrue(found, f"no {kind} event reached the page")
        return found


class ContextMenuTest(PageCalls, StartPageTestCase):
    @needs_x("the open menu found among X's override-redirect windows, chosen with real keys")
    def test_page_pops_up_a_context_menu_and_learns_the_item_chosen_with_the_keyboard(self):
        self.assertEqual(self.fx.run_js(LISTEN_JS), "ok")
        baseline = self.fx.x.popup_windows()
        out = self.call_all([
            ["menu.create", {"kind": "item", "id": "rename", "text": "Rename"}],
            ["menu.create", {"kind": "item", "id": "archive", "text": "Archive", "enabled": False}],
            ["menu.create", {"kind": "separator"}],
            ["menu.create", {"kind": "item", "id": "delete", "text": "Delete"}],
            ["menu.create", {"kind": "menu", "items": ["$0", "$1", "$2"]}],
            ["menu.append", {"rid": "$4", "items": ["$3"]}],
            ["menu.items", {"rid": "$4"}],
            ["menu.popup", {"rid": "$4", "x": 40, "y": 40}],
        ])
        self.assertTrue(all("ok" in o for o in out), out)
        delete = out[3]["ok"]
        listed = out[6]["ok"]
        self.assertEqual([(i["id"], i["text"], i["enabled"]) for i in listed],
                         [("rename", "Rename", True), ("archive", "Archive", False),
                          (listed[2]["id"], "", True), ("delete", "Delete", True)])
        self.assertTrue(wait_until(lambda: self.fx.x.popup_windows() - baseline, scaled(10)),
                        "the menu did not pop up")
        # Down to the first item, past the disabled one and the separator to Delete.
        self.fx.x.press_keys("Down", "Down", "Return")
        events = self.wait_for_host_event("menu")
        self.assertEqual([e["payload"] for e in events], [{"rid": delete, "id": "delete"}])
        self.assertTrue(wait_until(lambda: not self.fx.x.popup_windows() - baseline, scaled(5)))

    def test_menu_arguments_that_are_wrong_are_errors_not_crashes(self):
        out = self.call_all([
            ["menu.create", {"kind": "submenu", "text": "Outer"}],
            ["menu.create", {"kind": "submenu", "text": "Inner", "items": ["$0"]}],
            ["menu.append", {"rid": "$0", "items": ["$1"]}],       # Outer inside Inner inside Outer
            ["menu.append", {"rid": "$0", "items": ["$0"]}],       # a menu inside itself
            ["menu.create", {"kind": "item", "id": "file_print", "text": "Print"}],  # a shell identifier
            ["menu.create", {"kind": "item", "text": "x", "accelerator": "Ctrl+Nope"}],
            ["menu.create", {"kind": "predefined", "item": "format_disk"}],
            ["menu.popup", {"rid": 987654}],
            ["menu.set_text", {"rid": "$0"}],
            ["menu.remove_at", {"rid": "$1", "position": 5}],
            ["menu.create", {"kind": "item", "text": "Check", "checked": True}],
            ["menu.set_checked", {"rid": "$10", "checked": True}],
        ])
        self.assertEqual([o.get("code") for o in out[2:10]],
                         ["invalid-argument", "invalid-argument", "invalid-argument", "invalid-argument",
                          "invalid-argument", "failed", "invalid-argument", None], out)
        self.assertEqual(out[11].get("code"), "failed", "only a check item has a checked state")
        self.assertTrue(self.fx.shell.running())


@needs_x("accelerators pressed as real keys (xdotool)")
class PageMenuBarTest(PageCalls, MenuTestCase):
    def setUp(self):
        super().setUp()
        self.a11y_bus = AccessibilityBusStandIn(self.fx.bus.address).start()
        self.addCleanup(self.a11y_bus.stop)

    def test_page_menu_replaces_the_bar_and_its_accelerator_fires_in_a_text_field(self):
        self.open_keys_page(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        self.assertEqual(self.fx.run_js(LISTEN_JS), "ok")
        out = self.call_all([
            ["menu.create", {"kind": "item", "id": "open-project", "text": "Open Project",
                             "accelerator": "CmdOrCtrl+Shift+K"}],
            ["menu.create", {"kind": "check", "id": "autosave", "text": "Autosave", "checked": True}],
            ["menu.create", {"kind": "submenu", "text": "Projects", "items": ["$0"]}],
            ["menu.create", {"kind": "submenu", "text": "Tools", "items": ["$1"]}],
            ["menu.create", {"kind": "menu", "items": ["$2", "$3"]}],
            ["menu.set_as_app_menu", {"rid": "$4"}],
            ["menu.accelerator", {"rid": "$0"}],
            ["menu.is_checked", {"rid": "$1"}],
        ])
        self.assertTrue(all("ok" in o for o in out), out)
        self.assertEqual(out[6:], [{"ok": "CmdOrCtrl+Shift+K"}, {"ok": True}])
        open_project = out[0]["ok"]

        labels = wait_until(lambda: [label for label, _, _ in a11y.menu_bar()] == ["Projects", "Tools"],
                            scaled(10), interval=0.2)
        self.assertTrue(labels, [label for label, _, _ in a11y.menu_bar()])
        popup = a11y.menu_bar()[0][2]
        self.fx.open_menu(0)
        self.assertTrue(wait_until(lambda: a11y.has_state(popup, STATE_SHOWING), scaled(10), interval=0.1))
        self.assertEqual([text for text, _ in a11y.visible_entries(popup)], ["Open Project"])
        self.fx.press_keys("Escape")
        self.assertTrue(wait_until(lambda: not a11y.has_state(popup, STATE_SHOWING), scaled(10), interval=0.1))

        # The accelerator with the focus in the page's text field: the item fires, the page
        # does not see the key.
        self.focus_editor()
        mark = self.fx.mark()
        self.fx.press_keys("ctrl+shift+k")
        events = self.wait_for_host_event("menu")
        self.assertEqual([e["payload"] for e in events], [{"rid": open_project, "id": "open-project"}])
        time.sleep(scaled(1))
        self.assertEqual(self.keydowns("k", mark), [], "the accelerator reached the page as a key")
        self.assertEqual(len(self.host_events("menu")), 1, "fired once")

        # The page's menu ends with its document: after a reload the shell's own bar is back.
        mark = self.fx.mark()
        self.fx.run_js("location.reload()")
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark), "the page did not load again")
        self.assertTrue(wait_until(lambda: tuple(label for label, _, _ in a11y.menu_bar()) == MENUS,
                                   scaled(10), interval=0.2), [label for label, _, _ in a11y.menu_bar()])


    def test_calls_made_while_the_next_page_is_on_its_way_end_with_their_document(self):
        # The server holds the next page back; meanwhile the page that is leaving makes
        # images, a menu bar with an accelerator and a listener, and more on pagehide. The
        # next document, the application's or a remote one kept in the window, gets none of
        # them: no numbers that work, the shell's own menu bar, no stale shortcut, no event.
        self.open_keys_page(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        a11y = ShellAccessibility(self.fx.bus.address, self.fx.shell.pid, scaled(20))
        self.addCleanup(a11y.close)
        def menus_now():
            try:
                return tuple(label for label, _, _ in a11y.menu_bar())
            except Exception:  # the bar is being replaced while it is read
                return None
        for host, page in ((APP, "/menu-keys?next"), ("orvanta.com", "/stale-next")):
            with self.subTest(next_host=host):
                mark = self.fx.mark()
                next_address = f"https://{host}/__delay?seconds={scaled(4):.1f}&page={page}"
                made = json.loads(self.fx.run_js(f"""return (async () => {{
                    const call = (operation, args) => window.__ovInvoke(operation, args);
                    location.href = {json.dumps(next_address)};
                    await new Promise(resolve => setTimeout(resolve, 200));
                    const images = [];
                    for (let i = 0; i < 12; i++) {{
                        images.push(await call('image.from_rgba', {{width: 1, height: 1, rgba: [1, 2, 3, 4]}}));
                    }}
                    const item = await call('menu.create', {{kind: 'item', id: 'leftover', text: 'Leftover',
                                                             accelerator: 'CmdOrCtrl+Shift+L'}});
                    const sub = await call('menu.create', {{kind: 'submenu', text: 'Stale', items: [item]}});
                    const bar = await call('menu.create', {{kind: 'menu', items: [sub]}});
                    await call('menu.set_as_app_menu', {{rid: bar}});
                    await call('event.listen', {{event: 'menu'}});
                    window.addEventListener('pagehide', () => {{
                        call('menu.set_as_app_menu', {{rid: bar}}).catch(() => {{}});
                        call('image.from_rgba', {{width: 1, height: 1, rgba: [9, 9, 9, 9]}}).catch(() => {{}});
                        call('event.listen', {{event: 'menu'}}).catch(() => {{}});
                    }});
                    return JSON.stringify({{images: images, item: item, bar: bar}});
                }})();"""))
                self.assertEqual(len(made["images"]), 12)
                self.assertTrue(wait_until(lambda: menus_now() == ("Stale",), scaled(5), interval=0.1),
                                "the leaving page's menu bar never showed: " + repr(menus_now()))

                where = f"https://{host}/__delay"
                self.assertIsNotNone(self.fx.wait_for_report(
                    "load" if host == APP else "page", timeout=scaled(20), after=mark,
                    where=lambda r: (r.get("page") or r.get("url") or "").startswith(where)),
                    "the next page did not load")
                self.assertTrue(wait_until(lambda: menus_now() == MENUS, scaled(10), interval=0.2),
                                "the shell's menu bar is not back: " + repr(menus_now()))
                listen = "window.__seen = []; window.addEventListener('orvanta:event', e => window.__seen.push(e.detail));"
                if host == APP:
                    rids = made["images"] + [made["item"], made["bar"]]
                    after = self.call_all([["image.size", {"rid": rid}] for rid in made["images"]]
                                          + [["menu.items", {"rid": made["bar"]}],
                                             ["resource.close", {"rid": made["item"]}]])
                    self.assertEqual([o.get("code") for o in after], ["failed"] * (len(rids)), after)
                    self.fx.run_js(listen + " return window.__ovInvoke('event.listen', {event: 'menu'}).then(String);")
                else:
                    self.fx.run_js(listen + " return 'ok';", host=host)
                self.fx.press_keys("ctrl+shift+l")
                time.sleep(scaled(1.5))
                seen = self.fx.run_js("return JSON.stringify(window.__seen)", host=host if host != APP else None)
                self.assertEqual(json.loads(seen), [], "the stale menu's shortcut reached the next page")
                self.assertEqual(menus_now(), MENUS)
                if host == APP:
                    # back to the keys page for the second round
                    mark = self.fx.mark()
                    self.fx.run_js(f"location.href = {json.dumps(KEYS_ADDRESS)}")
                    self.assertIsNotNone(self.fx.wait_for_report(
                        "load", after=mark, where=lambda r: r["page"] == KEYS_ADDRESS))
        self.assertTrue(self.fx.shell.running())


class TrayTest(PageCalls, ShellTestCase):
    def setUp(self):
        super().setUp()
        self.watcher = StatusNotifierWatcherStandIn(self.fx.bus.address).start()
        self.addCleanup(self.watcher.stop)
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")

    def test_tray_icon_registers_with_the_watcher_shows_tooltip_and_icon_and_goes(self):
        red = [255, 0, 0, 255] * 16 * 16
        out = self.call_all([
            ["image.from_rgba", {"width": 16, "height": 16, "rgba": red}],
            ["tray.create", {"id": "sync", "tooltip": "Orvanta: 3 projects syncing", "icon": "$0"}],
            ["tray.get", {"id": "sync"}],
            ["tray.get", {"id": "other"}],
        ])
        self.assertTrue(all("ok" in o for o in out), out)
        tray = out[1]["ok"]
        self.assertEqual(out[2:], [{"ok": tray}, {"ok": None}])
        self.assertTrue(wait_until(lambda: self.watcher.items(), scaled(10), interval=0.2),
                        "no item registered with the watcher")
        (service,) = self.watcher.items()
        properties = item_properties(self.fx.bus.address, service)
        _icon_name, _icon_pixmaps, title, text = properties["ToolTip"]
        self.assertIn("Orvanta: 3 projects syncing", (title, text))
        pixmaps = properties["IconPixmap"]
        self.assertTrue(pixmaps, "no icon pixmap")
        width, height, argb = max(pixmaps, key=lambda p: p[0])
        self.assertEqual(len(argb), width * height * 4)
        self.assertEqual(bytes(argb[:4]), b"\xff\xff\x00\x00", "opaque red in ARGB, network order")

        # the tray host passes on a click and a middle click
        self.assertEqual(self.fx.run_js(LISTEN_JS), "ok")
        call_item(self.fx.bus.address, service, "Activate", 10, 10)
        call_item(self.fx.bus.address, service, "SecondaryActivate", 10, 10)
        self.assertTrue(wait_until(lambda: len(self.host_events("tray")) == 2, scaled(10), interval=0.2),
                        self.host_events("tray"))
        self.assertEqual([e["payload"] for e in self.host_events("tray")],
                         [{"rid": tray, "id": "sync", "click": "left"},
                          {"rid": tray, "id": "sync", "click": "middle"}])

        self.assertEqual(self.call_all([["tray.remove", {"rid": tray}], ["tray.get", {"id": "sync"}]]),
                         [{"ok": None}, {"ok": None}])
        self.assertTrue(wait_until(lambda: ("unregistered", service) in self.watcher.events(), scaled(10),
                                   interval=0.2), "the item stayed on the bus")


class ImageTest(PageCalls, StartPageTestCase):
    def test_images_from_png_bytes_and_pixels_read_back(self):
        data = list(png(2, 2, PIXELS))
        out = self.call_all([
            ["image.from_bytes", {"bytes": data}],
            ["image.size", {"rid": "$0"}],
            ["image.rgba", {"rid": "$0"}],
            ["image.from_rgba", {"width": 2, "height": 2, "rgba": PIXELS}],
            ["image.rgba", {"rid": "$3"}],
            ["image.from_rgba", {"width": 2, "height": 2, "rgba": PIXELS[:-1]}],
            ["image.from_bytes", {"bytes": data[:40]}],
            ["image.from_bytes", {"bytes": [1, 2, 3, 4]}],
            ["image.from_rgba", {"width": 100000, "height": 100000, "rgba": []}],
            # a header that announces 5000 x 5000 pixels: refused before anything is decoded
            ["image.from_bytes", {"bytes": list(png(5000, 5000, rows=zlib.compress(b"\x00" * 64)))}],
            # small to send, large once decoded: kept, but its pixels are not read back
            ["image.from_bytes", {"bytes": list(png(2048, 1024, rows=zlib.compress(b"\x00" * (2048 * 4 + 1) * 1024)))}],
            ["image.size", {"rid": "$10"}],
            ["image.rgba", {"rid": "$10"}],
        ])
        self.assertEqual(out[1], {"ok": {"width": 2, "height": 2}})
        self.assertEqual(out[2], {"ok": PIXELS})
        self.assertEqual(out[4], {"ok": PIXELS})
        self.assertEqual([o.get("code") for o in out[5:10]],
                         ["invalid-argument", "failed", "failed", "invalid-argument", "invalid-argument"], out)
        self.assertEqual(out[11], {"ok": {"width": 2048, "height": 1024}})
        self.assertEqual(out[12].get("code"), "failed", "8 MiB of pixels as a JSON array")

    def test_image_files_only_from_the_applications_own_folders(self):
        own = self.fx.desktop.storage_dir()
        os.makedirs(own, exist_ok=True)
        inside = os.path.join(own, "icon.png")
        outside = os.path.join(self.fx.desktop.home, "private.png")
        link = os.path.join(own, "link.png")
        for path in (inside, outside):
            with open(path, "wb") as f:
                f.write(png(2, 2, PIXELS))
        os.symlink(outside, link)
        with open(os.path.join(own, "not-an-image.png"), "wb") as f:
            f.write(b"plain text")
        out = self.call_all([
            ["image.from_path", {"path": inside}],
            ["image.rgba", {"rid": "$0"}],
            ["image.from_path", {"path": outside}],
            ["image.from_path", {"path": link}],
            ["image.from_path", {"path": own + "/../../private.png"}],
            ["image.from_path", {"path": "icon.png"}],
            ["image.from_path", {"path": os.path.join(own, "missing.png")}],
            ["image.from_path", {"path": os.path.join(own, "not-an-image.png")}],
            ["image.from_path", {"path": "/etc/passwd"}],
            ["path.resolve_directory", {"directory": "appData", "path": "icon.png"}],
            ["path.resolve_directory", {"directory": "appData", "path": "../escape"}],
        ])
        self.assertIn("ok", out[0], out)
        self.assertEqual(out[1], {"ok": PIXELS})
        self.assertEqual([o.get("code") for o in out[2:9]], ["failed"] * 7, out)
        # One answer for every refusal: nothing tells what lies at a path the page may not read.
        refusals = {o["message"] for o in out[2:7] + out[8:9]}
        self.assertEqual(refusals, {"no image file the page may read at that path"}, out)
        self.assertIn("not an image", out[7]["message"], "a file the page may read says what is wrong")
        self.assertEqual(out[9], {"ok": inside})
        self.assertEqual(out[10].get("code"), "invalid-argument")

    def test_a_folder_swapped_for_a_link_while_pages_read_never_leads_out(self):
        # Another local process swaps a folder inside the application's own with a link to one
        # outside, again and again, while the page reads a file in it: every image that comes
        # back is the inside one.
        own = self.fx.desktop.storage_dir()
        outside = os.path.join(self.fx.desktop.home, "elsewhere")
        swapped = os.path.join(own, "pictures")
        for folder, colour in ((swapped, [0, 0, 255, 255]), (outside, [255, 0, 0, 255])):
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "icon.png"), "wb") as f:
                f.write(png(1, 1, colour))
        link = swapped + ".link"
        os.symlink(outside, link)
        libc = ctypes.CDLL(None, use_errno=True)
        at_fdcwd, rename_exchange = -100, 2
        stop = threading.Event()

        def swap():
            # renameat2 with RENAME_EXCHANGE: the folder and the link trade places at once
            while not stop.is_set():
                if libc.renameat2(at_fdcwd, swapped.encode(), at_fdcwd, link.encode(), rename_exchange) != 0:
                    raise OSError(ctypes.get_errno(), "renameat2")
        swapper = threading.Thread(target=swap, daemon=True)
        swapper.start()
        self.addCleanup(stop.set)
        try:
            result = json.loads(self.fx.run_js(f"""return (async () => {{
                const seen = {{inside: 0, outside: 0, refused: 0, other: []}};
                for (let i = 0; i < 400; i++) {{
                    try {{
                        const rid = await window.__ovInvoke('image.from_path', {{path: {json.dumps(swapped + "/icon.png")}}});
                        const pixels = await window.__ovInvoke('image.rgba', {{rid: rid}});
                        await window.__ovInvoke('resource.close', {{rid: rid}});
                        if (pixels[2] === 255) seen.inside++; else if (pixels[0] === 255) seen.outside++;
                        else seen.other.push(pixels);
                    }} catch (e) {{
                        if (e.message === 'no image file the page may read at that path') seen.refused++;
                        else seen.other.push(e.message);
                    }}
                }}
                return JSON.stringify(seen);
            }})();""", timeout=scaled(120)))
        finally:
            stop.set()
            swapper.join()
        self.assertEqual(result["outside"], 0, result)
        self.assertEqual(result["other"], [], result)
        self.assertGreater(result["inside"], 0, result)
        self.assertGreater(result["refused"], 0, "the swap never caught a read: " + repr(result))

    def test_icons_count_toward_the_documents_bound(self):
        # Four images of 4096 x 4096 pixels fill a document's 256 MiB; an icon's copy of
        # pixels then does not fit. With room again, forty items share one large image as
        # their icon, each holding a small copy.
        big = list(png(4096, 4096, rows=zlib.compress(b"\x00" * (4096 * 4 + 1) * 4096, 9)))
        out = self.call_all([["image.from_bytes", {"bytes": big}]] * 4 + [
            ["menu.create", {"kind": "item", "text": "Full", "icon": "$0"}],
            ["tray.create", {"icon": "$0"}],
            ["resource.close", {"rid": "$3"}],
        ] + [["menu.create", {"kind": "item", "text": f"Item {i}", "icon": "$0"}] for i in range(40)] + [
            ["menu.create", {"kind": "item", "text": "Plain"}],
            ["menu.set_icon", {"rid": "$47", "icon": "$1"}],
        ])
        self.assertTrue(all("ok" in o for o in out[:4]), out[:4])
        self.assertEqual([o.get("code") for o in out[4:6]], ["failed", "failed"], out[4:6])
        self.assertIn("256 MiB", out[4]["message"])
        self.assertEqual(out[6], {"ok": None})
        self.assertTrue(all("ok" in o for o in out[7:49]), [o for o in out[7:49] if "ok" not in o])
        self.assertTrue(self.fx.shell.running())

    def test_answers_follow_the_contract_for_numbers_of_another_kind_and_sizes(self):
        out = self.call_all([
            ["image.from_rgba", {"width": 1, "height": 1, "rgba": [1, 2, 3, 4]}],
            ["menu.create", {"kind": "menu"}],
            ["menu.create", {"kind": "menu", "items": ["$0"]}],        # an image as an entry
            ["menu.append", {"rid": "$1", "items": ["$0"]}],
            ["menu.append", {"rid": "$1", "item": 987654}],            # nobody's number
            ["menu.create", {"kind": "item", "text": "x", "icon": "$1"}],  # a menu as an icon
            ["menu.create", {"kind": "item", "text": "x", "icon": 987654}],
            # a header that announces 9000 x 1 pixels: over a side's bound, so the argument's fault
            ["image.from_bytes", {"bytes": list(png(9000, 1, rows=zlib.compress(b"\x00" * 64)))}],
            ["menu.append", {"rid": "$1", "items": ["x"]}],            # not a number at all
        ])
        self.assertEqual([o.get("code") for o in out[2:]],
                         ["failed", "failed", "failed", "failed", "failed", "invalid-argument", "invalid-argument"],
                         out)


class DocumentLifetimeTest(PageCalls, StartPageTestCase):
    def test_resources_of_a_document_are_gone_after_a_reload(self):
        out = self.call_all([
            ["image.from_rgba", {"width": 1, "height": 1, "rgba": [1, 2, 3, 4]}],
            ["menu.create", {"kind": "item", "text": "Item"}],
            ["menu.create", {"kind": "menu", "items": ["$1"]}],
            ["tray.create", {"id": "t"}],   # no tray host on this bus: made, just not shown
            ["menu.set_as_app_menu", {"rid": "$2"}],
            ["resource.close", {"rid": "$0"}],
            ["image.size", {"rid": "$0"}],
        ])
        self.assertTrue(all("ok" in o for o in out[:6]), out)
        self.assertEqual(out[6].get("code"), "failed", "closed")
        rids = [o["ok"] for o in out[1:4]]

        mark = self.fx.mark()
        self.fx.run_js("location.reload()")
        self.assertIsNotNone(self.fx.wait_for_report("load", after=mark), "the page did not load again")
        after = self.call_all([["resource.close", {"rid": rid}] for rid in rids]
                              + [["menu.items", {"rid": rids[1]}], ["tray.get", {"id": "t"}]])
        self.assertEqual([o.get("code") for o in after[:4]], ["failed"] * 4, after)
        self.assertEqual(after[4], {"ok": None})
        self.assertTrue(self.fx.shell.running())


class RemotePageTest(PageCalls, StartPageTestCase):
    def test_remote_pages_are_refused_every_new_operation(self):
        own = self.call_all([["image.from_rgba", {"width": 1, "height": 1, "rgba": [0, 0, 0, 0]}]])
        self.assertIn("ok", own[0])
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = {PRODUCT_PAGE!r}")
        self.assertIsNotNone(self.fx.wait_for_report("page", after=mark, where=lambda r: r.get("url") == PRODUCT_PAGE))
        calls = [
            ["menu.create", {"kind": "item", "text": "x"}], ["menu.create_default", None],
            ["menu.popup", {"rid": 1}], ["menu.set_as_app_menu", {"rid": 1}],
            ["tray.create", {"tooltip": "x"}], ["tray.get", {"id": "x"}],
            ["image.from_rgba", {"width": 1, "height": 1, "rgba": [0, 0, 0, 0]}],
            ["image.from_bytes", {"bytes": list(png(1, 1, [0, 0, 0, 0]))}],
            ["image.from_path", {"path": "/etc/hostname"}], ["image.rgba", {"rid": own[0]["ok"]}],
            ["path.resolve_directory", {"directory": "home"}], ["path.join", {"paths": ["a", "b"]}],
            ["resource.close", {"rid": own[0]["ok"]}],
        ]
        outcomes = self.call_all(calls, host="orvanta.com")
        self.assertEqual([o.get("code") for o in outcomes], ["not-allowed"] * len(calls), outcomes)
