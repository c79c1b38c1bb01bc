"""The page-to-host channel with the real engine: what an application page may ask of the
host through window.__ovInvoke, what it is refused, and that every decision comes from
the calling document as the engine knows it (remote pages, frames of other origins, a
document that navigates away while its calls are in flight, a request of the wrong kind)."""

import json
import re
import os
import time

from harness import WAYLAND, StartPageTestCase, scaled

APP = "app.orvanta.com"
APP_PAGE = f"https://{APP}/projeler"
PRODUCT_PAGE = "https://orvanta.com/channel-remote"
BACKEND_PAGE = "https://orvanta.supabase.co/channel-remote"
# How long nothing must be recorded after a refused call.
GRACE_SECONDS = 1.5


def outcomes_js(calls):
    """A function body that makes each (operation, args) call in turn and returns the list
    of outcomes: {"ok": result} or {"code": ..., "message": ...}."""
    return f"""return (async () => {{
        const out = [];
        for (const [operation, args] of {json.dumps(calls)}) {{
            try {{
                out.push({{ok: await window.__ovInvoke(operation, args)}});
            }} catch (e) {{
                out.push({{code: e.code, message: e.message}});
            }}
        }}
        return JSON.stringify(out);
    }})();"""


# The host's bound on a call's body, where the engine carries one.
MAX_BODY = 16 << 20


class ChannelTestCase(StartPageTestCase):
    def call_all(self, calls, host=None):
        return json.loads(self.fx.run_js(outcomes_js(calls), host=host))

    def carries_bodies(self):
        """Whether this engine's calls carry their arguments in a request body (Qt WebEngine
        6.7 and later) rather than in their address."""
        version = self.call_all([["app.toolkit_version", None]])[0]["ok"]
        return tuple(int(n) for n in re.match(r"Qt WebEngine (\d+)\.(\d+)\.", version).groups()) >= (6, 7)

    def go_remote(self, address, host):
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = {address!r}")
        page = self.fx.wait_for_report("page", after=mark, where=lambda r: r.get("url") == address)
        self.assertIsNotNone(page, f"{address} did not load in the window")

    def assert_nothing_opened(self):
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(self.fx.recorded_opens(), [])


class OwnPageTest(ChannelTestCase):
    def test_application_information(self):
        outcomes = self.call_all([["app.name", None], ["app.version", {}], ["app.identifier", None],
                                  ["app.package_kind", None], ["app.toolkit_version", None],
                                  ["app.supports_multiple_windows", None], ["deep_link.current", None]])
        self.assertEqual(outcomes[:4], [{"ok": "Orvanta"}, {"ok": "0.1.6"}, {"ok": "app.orvanta.desktop"},
                                        {"ok": "none"}])
        self.assertRegex(outcomes[4].get("ok", ""), r"^Qt WebEngine 6\.\d+\.\d+ \(Chromium \d+\.")
        self.assertEqual(outcomes[5:], [{"ok": True}, {"ok": None}], "started without a deep link")

    def test_window_state_reads_and_changes_refused(self):
        # under Wayland the harness sees no outer geometry: the page's own height stands in
        before = None if WAYLAND else self.fx.window_geometry()
        outcomes = self.call_all([
            ["window.title", None], ["window.list", None], ["window.inner_size", None],
            ["window.scale_factor", None], ["window.is_fullscreen", None], ["window.is_visible", None],
            ["webview.list", None],
            ["window.close", None], ["window.set_size", {"width": 400, "height": 300}],
            ["window.set_title", {"title": "changed"}], ["window.create", {"label": "second"}],
            ["shell.execute", {"program": "true"}], ["deep_link.register", {"scheme": "orvanta"}],
            ["window.activity_name", None], ["app.listen", {"event": "back"}],
            ["no.such.operation", None]])
        self.assertEqual(outcomes[0], {"ok": "Orvanta"})
        self.assertEqual(outcomes[1], {"ok": ["main"]})
        size = outcomes[2]["ok"]
        if before is not None:
            self.assertEqual((size["width"], size["height"]), (before.width, before.height),
                             "the inner size in physical pixels is the window's own")
        else:
            self.assertEqual(size["width"], 1280)
            self.assertGreater(size["height"], 820, "the page and the menu bar above it")
        self.assertEqual(outcomes[3:7], [{"ok": 1.0}, {"ok": False}, {"ok": True},
                                         {"ok": [{"label": "main", "window": "main"}]}])
        for outcome in outcomes[7:]:
            self.assertEqual(outcome["code"], "not-allowed", outcome)
        # the refused calls changed nothing
        time.sleep(scaled(0.5))
        self.assertTrue(self.fx.shell.running())
        if before is not None:
            self.assertEqual(self.fx.window_geometry(), before)
        self.assertEqual(self.call_all([["window.inner_size", None]]), [outcomes[2]])
        self.assertEqual(self.call_all([["window.title", None]]), [{"ok": "Orvanta"}])

    def test_documented_errors_of_windows_monitors_and_events(self):
        # docs/page-api.md, "Application, windows and web views" and "Events"
        cases = [
            (["window.title", {"label": "other"}], {"code": "failed", "message": 'no window labelled "other"'}),
            (["window.title", {"label": 7}], {"code": "invalid-argument",
                                              "message": 'the argument "label" must be a text'}),
            (["window.monitor_from_point", {"x": 10}], {"code": "invalid-argument",
                                                        "message": 'the arguments "x" and "y" must be numbers'}),
            (["window.monitor_from_point", {"x": -100000, "y": -100000}], {"ok": None}),
            (["event.unlisten", {"id": 999999}], {"code": "failed", "message": "no such listener in this document"}),
            (["event.listen", {"event": "has space"}], {"code": "invalid-argument"}),
            (["event.listen", {}], {"code": "invalid-argument"}),
        ]
        outcomes = self.call_all([call for call, _ in cases])
        for (call, expected), outcome in zip(cases, outcomes):
            with self.subTest(call=call):
                self.assertEqual({key: outcome.get(key) for key in expected}, expected)
        monitor = self.call_all([["window.monitor_from_point", {"x": 10, "y": 10}]])[0]["ok"]
        self.assertEqual(sorted(monitor), ["name", "position", "scale_factor", "size"])

    def test_open_through_either_service_https_only(self):
        outcomes = self.call_all([
            ["opener.open_url", {"url": "https://example.org/opener"}],
            ["shell.open", {"url": "https://example.org/shell"}],
            ["opener.open_url", {"url": "http://example.org/opener"}],
            ["opener.open_url", {"url": "mailto:someone@orvanta.com"}],
            ["opener.open_url", {"url": "tel:+905551112233"}],
            ["opener.open_url", {"url": "HTTPS://example.org/upper"}],
            ["shell.open", {"url": "http://example.org/shell"}],
            ["shell.open", {"url": "mailto:someone@orvanta.com"}],
            ["shell.open", {"url": "tel:+905551112233"}],
            ["shell.open", {"url": "https://"}],
            ["shell.open", {"url": "https://example.org/a\nb"}],
            ["shell.open", {"path": "https://example.org/"}],
            ["opener.open_url", None]])
        self.assertEqual(outcomes[:2], [{"ok": None}, {"ok": None}])
        self.assertEqual([o.get("code") for o in outcomes[2:]],
                         ["not-allowed"] * 4 + ["validation"] * 5 + ["invalid-argument"] * 2)
        self.fx.wait_for_open("https://example.org/shell")
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual(sorted(self.fx.recorded_opens()),
                         ["https://example.org/opener", "https://example.org/shell"], "each once, nothing else")

    def test_a_call_is_carried_up_to_the_longest_address_and_refused_past_it(self):
        # The request address: base, 32-character token, "/", the encoded operation, "?", the
        # encoded arguments; the engine carries 2 MiB of it. A payload of plain letters is one
        # character a letter, so the call can be made exactly as long as the bound, and one more.
        if self.carries_bodies():
            self.skipTest("this engine carries a call's arguments in its body, not in its address")
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "config", "app.json"), encoding="utf-8") as f:
            scheme = json.load(f)["toolkit"]["channelScheme"]
        room = (2 << 20) - len(f"{scheme}://ipc/") - 32 - 2
        result = json.loads(self.fx.run_js(f"""return (async () => {{
            const room = {room}, operation = "event.emit";
            const length = (fill) => encodeURIComponent(operation).length +
                encodeURIComponent(JSON.stringify({{event: "big", payload: "a".repeat(fill)}})).length;
            const fits = room - length(0);
            const call = async (fill) => {{
                try {{ return {{ok: await __ovInvoke(operation, {{event: "big", payload: "a".repeat(fill)}})}}; }}
                catch (e) {{ return {{code: e.code, message: e.message}}; }}
            }};
            // bytes as a JSON array, the form image.from_bytes takes: 340,000 of 255 fit, 400,000 do not
            const bytes = async (count) => {{
                try {{ return {{ok: await __ovInvoke("image.from_bytes", {{bytes: new Array(count).fill(255)}})}}; }}
                catch (e) {{ return {{code: e.code, message: e.message}}; }}
            }};
            return JSON.stringify([length(fits), await call(fits), await call(fits + 1), await call(fits + 1000),
                                   await bytes(340000), await bytes(400000), await call(1)]);
        }})();"""))
        exact, at_bound, one_over, far_over, bytes_in, bytes_over, after = result
        self.assertEqual(exact, room)
        self.assertEqual(at_bound, {"ok": None}, "a call exactly as long as the bound reaches the host")
        self.assertEqual([one_over, far_over], [
            {"code": "invalid-argument", "message": f"the call needs a request address of {2097152 + over} "
                                                    "characters, more than the 2097152 the engine carries"}
            for over in (1, 1000)])
        # bytes that arrive are judged by the host (they are no image); too many never leave the page
        self.assertEqual(bytes_in["code"], "failed", bytes_in)
        self.assertEqual(bytes_over["code"], "invalid-argument", bytes_over)
        self.assertEqual(after, {"ok": None}, "the document's channel goes on after a refused size")

    def test_a_call_is_carried_up_to_the_largest_body_and_refused_past_it(self):
        # Where the engine gives the host the body, the arguments' JSON text travels in it as
        # UTF-8, up to 16 MiB: the page's script refuses a longer call before it sends it, the
        # host one made by hand. Letters are a byte each, "ş" two.
        if not self.carries_bodies():
            self.skipTest("Qt WebEngine before 6.7 gives the host no request body: calls travel in their address")
        result = json.loads(self.fx.run_js(f"""return (async () => {{
            const bound = {MAX_BODY}, operation = "event.emit";
            const args = (payload) => ({{event: "big", payload: payload}});
            const fits = bound - JSON.stringify(args("")).length;
            const call = async (operation, args) => {{
                try {{ return {{ok: await __ovInvoke(operation, args)}}; }}
                catch (e) {{ return {{code: e.code, message: e.message}}; }}
            }};
            const big = (payload) => call(operation, args(payload));
            // bytes as a JSON array, the form image.from_bytes takes: "255," is 4 bytes a value
            const bytes = (count) => call("image.from_bytes", {{bytes: new Array(count).fill(255)}});
            // by hand, as any page can send it, with a token of no document
            const token = [...crypto.getRandomValues(new Uint8Array(16))].map(b => b.toString(16).padStart(2, '0')).join('');
            const wire = (body) => fetch('orvanta-ipc://ipc/' + token + '/app.name', {{method: 'POST', body: body}})
                .then(response => response.json(), () => 'network error');
            const started = performance.now();
            const atBound = await big("a".repeat(fits));
            const took = Math.round(performance.now() - started);
            return JSON.stringify({{
                exact: new TextEncoder().encode(JSON.stringify(args("a".repeat(fits)))).length, atBound: atBound,
                over: [await big("a".repeat(fits + 1)), await big("a".repeat(fits + (1 << 20))),
                       await big("ş".repeat(fits / 2 + 1))],
                pastAddress: await big("a".repeat(3 << 20)),
                bytesIn: await bytes(4194301), bytesOver: await bytes(4194302),
                byHand: [await wire("a".repeat(bound)), await wire("a".repeat(bound + 1))],
                after: await big("a"), took: took}});
        }})();""", timeout=scaled(120)))
        self.assertEqual(result["exact"], MAX_BODY)
        self.assertEqual(result["atBound"], {"ok": None}, "a call exactly as large as the bound reaches the host")
        refusal = "the call needs a request body of {} bytes, more than the 16777216 the shell takes"
        self.assertEqual(result["over"], [{"code": "invalid-argument", "message": refusal.format(n)}
                                          for n in (MAX_BODY + 1, MAX_BODY + (1 << 20), MAX_BODY + 2)])
        self.assertEqual(result["pastAddress"], {"ok": None}, "a call longer than 2 MiB of address now arrives")
        # 4,194,301 bytes of 255 make 16,777,215 bytes of JSON: they reach the host, which
        # judges them (they are no image); one more never leaves the page
        self.assertEqual(result["bytesIn"]["code"], "failed", result["bytesIn"])
        self.assertEqual(result["bytesOver"], {"code": "invalid-argument", "message": refusal.format(MAX_BODY + 3)})
        # the host's own bound: at it, a made-up token is judged and refused; past it, the
        # size is refused before anything else
        self.assertEqual(result["byHand"], [
            {"error": {"code": "not-allowed", "message": "not allowed: app.name"}},
            {"error": {"code": "invalid-argument",
                       "message": "the call's request body is larger than the 16777216 bytes the shell takes"}}])
        self.assertEqual(result["after"], {"ok": None}, "the document's channel goes on after a refused size")
        print(f"\n16 MiB call answered in {result['took']} ms", flush=True)

    def test_page_cannot_replace_the_primitive_and_non_request_kinds_are_blocked(self):
        result = json.loads(self.fx.run_js("""return (async () => {
            const original = window.__ovInvoke;
            try { window.__ovInvoke = () => Promise.resolve('forged'); } catch (e) {}
            try { delete window.__ovInvoke; } catch (e) {}
            // An image, a frame and a forged window header pointed at the channel.
            const image = new Image();
            const loaded = new Promise(resolve => { image.onload = () => resolve('load'); image.onerror = () => resolve('error'); });
            image.src = 'orvanta-ipc://ipc/opener.open_url?' + encodeURIComponent(JSON.stringify({url: 'https://example.org/img'}));
            const frame = document.createElement('iframe');
            frame.src = 'orvanta-ipc://ipc/shell.open?' + encodeURIComponent(JSON.stringify({url: 'https://example.org/frame'}));
            document.body.appendChild(frame);
            // Calls by hand: without a document token, with a guessed one, with a forged
            // window header. None of them is a call of this document.
            const wire = (path, header) => new Promise(resolve => {
                const request = new XMLHttpRequest();
                request.open('GET', 'orvanta-ipc://ipc/' + path);
                if (header) request.setRequestHeader('X-Orvanta-Window', 'guess');
                request.onload = () => resolve(request.responseText);
                request.onerror = () => resolve('network error');
                request.send();
            });
            const forged = [await wire('app.name?null', true), await wire('app.name?null', false),
                            await wire('0123456789abcdef0123456789abcdef/app.name?null', false),
                            await wire('0123456789abcdef0123456789abcdef/.events', false)];
            return JSON.stringify({same: window.__ovInvoke === original, image: await loaded, forged: forged,
                                   still: await window.__ovInvoke('app.name')});
        })();"""))
        self.assertEqual(result["same"], True)
        self.assertEqual(result["image"], "error")
        refused = {"error": {"code": "not-allowed", "message": "not allowed: app.name"}}
        self.assertEqual([json.loads(r) for r in result["forged"]],
                         [refused, refused, refused,
                          {"error": {"code": "not-allowed", "message": "this document has no open channel"}}])
        self.assertEqual(result["still"], "Orvanta", "the page's own calls go on")
        self.assert_nothing_opened()


class GuideExampleTest(ChannelTestCase):
    def run_guide_example(self, host=None):
        """Writes the first example of docs/page-guide.md into the current page, as the guide
        has it, and returns what it shows once it has answered."""
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "page-guide.md"), encoding="utf-8") as f:
            block = re.search(r"^```html\n(.*?)^```$", f.read(), re.S | re.M).group(1)
        markup, script = re.fullmatch(r"(.*?)<script>(.*)</script>\s*", block, re.S).groups()
        return self.fx.run_js(f"""document.body.innerHTML = {json.dumps(markup)};
            const script = document.createElement("script");
            script.textContent = {json.dumps(script)};
            document.body.appendChild(script);
            const out = document.getElementById("out"), first = out.textContent;
            return new Promise((resolve) => {{
                const check = () => out.textContent !== first ? resolve(out.textContent) : setTimeout(check, 50);
                check();
            }});""", host=host)

    def test_the_guides_first_call_shows_what_the_guide_says(self):
        # docs/page-guide.md's example, taken from the guide now, on a page of the application,
        # then on a page of another origin.
        self.go_to("https://app.orvanta.com/guide-example")
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "config", "app.json"), encoding="utf-8") as f:
            version = json.load(f)["identity"]["version"]
        self.assertEqual(self.run_guide_example(), f"Orvanta {version}")
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        self.assertEqual(self.run_guide_example(host="orvanta.com"), "not-allowed: not allowed: app.name")

    def test_every_document_reads_the_documented_api_version_and_cannot_change_it(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "page-api.md"), encoding="utf-8") as f:
            documented = int(re.search(r"The page API's version is (\d+)\.", f.read()).group(1))
        tamper = """const invoke = window.__ovInvoke, before = invoke.apiVersion;
            const set = Reflect.set(invoke, 'apiVersion', 99), removed = Reflect.deleteProperty(invoke, 'apiVersion');
            return JSON.stringify([before, invoke.apiVersion, set, removed]);"""
        self.assertEqual(json.loads(self.fx.run_js(tamper)), [documented, documented, False, False])
        # remote pages have the primitive too (their calls are refused): the version is no secret
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        self.assertEqual(json.loads(self.fx.run_js(tamper, host="orvanta.com")), [documented, documented, False, False])


class RemotePageTest(ChannelTestCase):
    CALLS = [["app.name", None], ["app.version", None], ["window.title", None],
             ["deep_link.current", None], ["opener.open_url", {"url": "https://example.org/remote"}],
             ["shell.open", {"url": "https://example.org/remote"}]]

    def test_pages_of_other_hosts_are_refused_everything(self):
        for address, host in ((PRODUCT_PAGE, "orvanta.com"), (BACKEND_PAGE, "orvanta.supabase.co")):
            with self.subTest(address=address):
                self.go_remote(address, host)
                primitive = self.fx.run_js("return typeof window.__ovInvoke", host=host)
                self.assertEqual(primitive, "function", "the primitive is there; the host refuses")
                outcomes = self.call_all(self.CALLS, host=host)
                self.assertEqual([o.get("code") for o in outcomes], ["not-allowed"] * len(self.CALLS), outcomes)
        self.assert_nothing_opened()
        # back on an application page, the same window has its grants again
        self.go_to(APP_PAGE)
        self.assertEqual(self.call_all([["app.name", None]]), [{"ok": "Orvanta"}])

    def test_frames_of_other_origins_inside_an_own_page_get_nothing(self):
        # Every frame has the primitive and calls as itself: a player's frame and a sandboxed
        # one are refused, a frame of the application's own origin is own. A request made by
        # hand (in the form the engine's calls take) carries no document and is refused everywhere.
        result = json.loads(self.fx.run_js("""return (async () => {
            const probes = {};
            const expected = 3;
            const all = new Promise(resolve => {
                window.addEventListener('message', event => {
                    if (!event.data || !('probe' in event.data)) return;
                    probes[event.data.probe] = event.data;
                    if (Object.keys(probes).length === expected) resolve();
                });
            });
            const probe = `<script>
                (async () => {
                    let primitive = 'no primitive';
                    if (typeof window.__ovInvoke === 'function') {
                        primitive = await window.__ovInvoke('app.name', null).then(
                            r => JSON.stringify({result: r}),
                            e => JSON.stringify({error: {code: e.code, message: e.message}}));
                    }
                    const wire = await new Promise(resolve => {
                        const r = new XMLHttpRequest();
                        r.onload = () => resolve(r.responseText); r.onerror = () => resolve('network error');
                        if (BODIES) {
                            fetch('orvanta-ipc://ipc/app.name', {method: 'POST', body: 'null'})
                                .then(response => response.text(), () => 'network error').then(resolve);
                        } else {
                            r.open('GET', 'orvanta-ipc://ipc/app.name?null'); r.send();
                        }
                    });
                    parent.postMessage({probe: String(self.origin), primitive: primitive, wire: wire}, '*');
                })();
            <\\/script>`;
            const player = document.createElement('iframe');
            player.src = 'https://www.youtube-nocookie.com/embed/channel?channel-probe';
            const sandboxed = document.createElement('iframe');
            sandboxed.setAttribute('sandbox', 'allow-scripts');
            sandboxed.srcdoc = probe;
            const same = document.createElement('iframe');
            same.srcdoc = probe;
            document.body.append(player, sandboxed, same);
            await Promise.race([all, new Promise(resolve => setTimeout(resolve, 10000))]);
            return JSON.stringify(probes);
        })();""".replace("BODIES", "true" if self.carries_bodies() else "false")))
        self.assertEqual(sorted(result), ["https://app.orvanta.com", "https://www.youtube-nocookie.com", "null"],
                         result)
        refused = {"error": {"code": "not-allowed", "message": "not allowed: app.name"}}
        for origin, probe in result.items():
            with self.subTest(origin=origin):
                self.assertEqual(json.loads(probe["wire"]), refused)
                expected = {"result": "Orvanta"} if origin == f"https://{APP}" else refused
                self.assertEqual(json.loads(probe["primitive"]), expected)

    def test_calls_in_flight_when_a_remote_page_navigates_to_an_own_page(self):
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        mark = self.fx.mark()
        # The burst and the navigation in one turn of the page's event loop: every request is
        # still in flight while the application page commits.
        self.fx.run_js("""
            for (let i = 0; i < 40; i++) {
                window.__ovInvoke('opener.open_url', {url: 'https://example.org/race-' + i}).catch(() => {});
                window.__ovInvoke('shell.open', {url: 'https://example.org/race-shell-' + i}).catch(() => {});
            }
            location.href = 'https://app.orvanta.com/projeler?after-race';
            return 'sent';""", host="orvanta.com")
        load = self.fx.wait_for_report("load", after=mark,
                                       where=lambda r: r["page"] == APP_PAGE + "?after-race")
        self.assertIsNotNone(load, "the application page loaded")
        self.assert_nothing_opened()
        self.assertEqual(self.call_all([["app.name", None]]), [{"ok": "Orvanta"}],
                         "the application page that followed has its grants")


EVENTS_JS = """return (async () => {
    const seen = [];
    window.addEventListener('orvanta:event', e => seen.push(e.detail));
    const settle = () => new Promise(resolve => setTimeout(resolve, 300));
    const payload = {text: '</script><b>"q"</b>\\u2028\\\\', n: [1, 2.5, null, true]};
    const ping = await window.__ovInvoke('event.listen', {event: 'demo:ping'});
    const other = await window.__ovInvoke('event.listen', {event: 'demo/other'});
    await window.__ovInvoke('event.emit', {event: 'demo:ping', payload: payload});
    await window.__ovInvoke('event.emit_to', {target: 'main', event: 'demo/other', payload: 7});
    await window.__ovInvoke('event.emit_to', {target: 'elsewhere', event: 'demo:ping', payload: 'lost'});
    await window.__ovInvoke('event.unlisten', {id: ping});
    await window.__ovInvoke('event.emit', {event: 'demo:ping', payload: 'after unlisten'});
    const errors = [];
    for (const args of [{event: ''}, {event: 'bad name'}, {id: 'x'}]) {
        try { await window.__ovInvoke(args.event !== undefined ? 'event.listen' : 'event.unlisten', args); }
        catch (e) { errors.push(e.code); }
    }
    await settle();
    return JSON.stringify({ids: [ping, other], seen: seen, errors: errors, payload: payload});
})();"""


class EventTest(ChannelTestCase):
    def test_page_listeners_emit_target_and_unlisten(self):
        result = json.loads(self.fx.run_js(EVENTS_JS))
        ping, other = result["ids"]
        self.assertEqual(result["seen"], [
            {"event": "demo:ping", "id": ping, "payload": result["payload"]},
            {"event": "demo/other", "id": other, "payload": 7},
        ])
        self.assertEqual(result["errors"], ["invalid-argument"] * 3)

    def test_listeners_of_a_document_end_with_it(self):
        self.assertIsInstance(self.call_all([["event.listen", {"event": "demo:left"}]])[0]["ok"], int)
        self.go_to(f"https://{APP}/report?second")
        result = json.loads(self.fx.run_js("""return (async () => {
            const seen = [];
            window.addEventListener('orvanta:event', e => seen.push(e.detail.id));
            const mine = await window.__ovInvoke('event.listen', {event: 'demo:left'});
            await window.__ovInvoke('event.emit', {event: 'demo:left'});
            await new Promise(resolve => setTimeout(resolve, 300));
            return JSON.stringify({mine: mine, seen: seen});
        })();"""))
        self.assertEqual(result["seen"], [result["mine"]], "the first document's listener went with it")

    def test_events_reach_the_frame_that_listens_never_the_remote_page_around_it(self):
        # A remote page (kept in the window by the policy) frames an application page that
        # listens and emits, having first overridden what an in-page origin check would read.
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        mark = self.fx.mark()
        top = json.loads(self.fx.run_js("""return (async () => {
            Object.defineProperty(window, 'origin', {get: () => 'https://app.orvanta.com'});
            Array.prototype.indexOf = function () { return 0; };
            Array.prototype.includes = function () { return true; };
            const seen = [];
            window.addEventListener('orvanta:event', e => seen.push(e.detail));
            document.addEventListener('orvanta:channel-event', e => seen.push({internal: e.detail}), true);
            const done = new Promise(resolve => window.addEventListener('message', e => {
                if (e.data === 'frame-events-done') resolve();
            }));
            const frame = document.createElement('iframe');
            frame.src = 'https://app.orvanta.com/frame-events';
            document.body.append(frame);
            await Promise.race([done, new Promise(resolve => setTimeout(resolve, 10000))]);
            await new Promise(resolve => setTimeout(resolve, 500));
            return JSON.stringify(seen);
        })();""", host="orvanta.com"))
        self.assertEqual(top, [], "the remote page received events")
        report = self.fx.wait_for_report("frame-events", after=mark)
        self.assertIsNotNone(report, "the framed application page did not report")
        outcome = json.loads(report["outcome"])
        self.assertNotIn("error", outcome)
        self.assertEqual(json.loads(report["seen"]), [
            {"event": "demo:secret", "id": outcome["secret"], "payload": {"secret": "s3cr3t"}},
            {"event": "demo:secret", "id": outcome["secret"], "payload": {"secret": "to-main"}},
        ], "the frame that listened gets its own events")

    def test_arrival_event_of_an_own_page_moves_the_window_to_the_route(self):
        # A listening page hears an arrival; links of other schemes move nothing.
        heard = json.loads(self.fx.run_js("""return (async () => {
            const seen = [];
            window.addEventListener('orvanta:event', e => seen.push(e.detail.payload));
            await window.__ovInvoke('event.listen', {event: 'deep-link:arrival'});
            await window.__ovInvoke('event.emit', {event: 'deep-link:arrival', payload: ['https://example.org/x', 'mailto:a@b.c']});
            await new Promise(resolve => setTimeout(resolve, 300));
            return JSON.stringify({seen: seen, at: location.href});
        })();"""))
        self.assertEqual(heard["seen"], [["https://example.org/x", "mailto:a@b.c"]])
        self.assertEqual(heard["at"], APP_PAGE)
        mark = self.fx.mark()
        self.fx.run_js("window.__ovInvoke('event.emit', {event: 'deep-link:arrival', "
                       "payload: ['orvanta://projeler/42?tab=notes']}); return 'sent'")
        load = self.fx.wait_for_report("load", after=mark,
                                       where=lambda r: r["page"] == f"https://{APP}/projeler/42?tab=notes")
        self.assertIsNotNone(load, "the window did not go to the route")
        self.assertEqual(self.fx.recorded_opens(), [])

    def test_remote_page_cannot_send_the_arrival_event(self):
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        mark = self.fx.mark()
        outcomes = self.call_all([["event.emit", {"event": "deep-link:arrival",
                                                  "payload": ["orvanta://projeler/7"]}],
                                  ["event.listen", {"event": "deep-link:arrival"}]], host="orvanta.com")
        self.assertEqual([o.get("code") for o in outcomes], ["not-allowed", "not-allowed"])
        time.sleep(scaled(GRACE_SECONDS))
        self.assertEqual([r for r in self.fx.navigations(APP, after=mark)], [], "the window stayed")


# A request made by hand in the page's world or in its worker: holds for made-up tokens (one
# bare as the page's own script sent them before, one with a proof of the right shape), then
# a call and an events request that name each token.
def hand_made_holds_js(bodies):
    """made(): holds and calls by hand with made-up tokens; the calls in the form the engine
    carries (a POST with the arguments as its body where it carries bodies)."""
    return "const BODIES = " + ("true" if bodies else "false") + ";" + HAND_MADE_HOLDS_JS


HAND_MADE_HOLDS_JS = """
    const fresh = () => [...crypto.getRandomValues(new Uint8Array(16))].map(b => b.toString(16).padStart(2, '0')).join('');
    const wire = (path, body) => body === undefined ? new Promise(resolve => {
        const request = new XMLHttpRequest();
        request.open('GET', 'orvanta-ipc://ipc/' + path);
        request.onload = () => resolve(request.responseText);
        request.onerror = () => resolve('network error');
        request.send();
    }) : fetch('orvanta-ipc://ipc/' + path, {method: 'POST', body: body}).then(r => r.text(), () => 'network error');
    const call = (token) => BODIES ? wire(token + '/app.name', 'null') : wire(token + '/app.name?null');
    const within = (promise, ms) => Promise.race([promise, new Promise(r => setTimeout(() => r('unanswered'), ms))]);
    const made = async () => {
        const tokens = [fresh(), fresh()];
        const holds = [wire(tokens[0] + '/.hold'), wire(tokens[1] + '/.hold?1.' + '0'.repeat(64))];
        await new Promise(r => setTimeout(r, 300));
        const calls = await Promise.all(tokens.map(async token => ({
            call: await within(call(token), 5000),
            events: await within(wire(token + '/.events'), 5000)})));
        return {holds: await Promise.all(holds.map(h => within(h, 100))), calls: calls};
    };
"""


class HostilePageTest(ChannelTestCase):
    REFUSED = {"error": {"code": "not-allowed", "message": "not allowed: app.name"}}
    NOT_OPEN = {"error": {"code": "not-allowed", "message": "this document has no open channel"}}

    def assert_made_documents_refused(self, outcome):
        self.assertNotIn("unanswered", outcome["holds"], "a made-up hold was kept open")
        self.assertEqual([json.loads(h) for h in outcome["holds"]],
                         [{"error": {"code": "not-allowed", "message": "not allowed: .hold"}}] * 2)
        for call in outcome["calls"]:
            self.assertNotEqual(call["call"], "unanswered")
            self.assertEqual(json.loads(call["call"]), self.REFUSED, "a made-up token's call was answered")
            self.assertEqual(json.loads(call["events"]), self.NOT_OPEN)

    def test_hand_made_holds_from_the_page_and_its_worker_open_nothing(self):
        hand_made = hand_made_holds_js(self.carries_bodies())
        result = json.loads(self.fx.run_js("return (async () => {" + hand_made + """
            const page = await made();
            const source = `${HAND}; made().then(result => postMessage(result));`;
            const worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
            const fromWorker = await new Promise(resolve => {
                worker.onmessage = e => resolve(e.data);
                worker.onerror = e => resolve({error: String(e.message)});
            });
            return JSON.stringify({page: page, worker: fromWorker, still: await window.__ovInvoke('app.name')});
        })();""".replace("${HAND}", hand_made.replace("`", "\\`"))))
        for where in ("page", "worker"):
            with self.subTest(where=where):
                self.assertNotIn("error", result[where])
                self.assert_made_documents_refused(result[where])
        self.assertEqual(result["still"], "Orvanta", "the page's own calls go on")

    def test_a_body_opens_no_door_the_address_kept_shut(self):
        # Requests by hand in the forms the engine's calls do not take: a POST whose address
        # carries arguments too, a hold posted with its proof as the body, a call of the other
        # form; then a posted call from a page of another site. Where the engine gives no body,
        # the host takes no POST at all.
        bodies = self.carries_bodies()
        wire_js = """return (async () => {
            const token = [...crypto.getRandomValues(new Uint8Array(16))].map(b => b.toString(16).padStart(2, '0')).join('');
            const wire = (method, path, body) => method === 'GET' ? new Promise(resolve => {
                const request = new XMLHttpRequest();
                request.open(method, 'orvanta-ipc://ipc/' + token + '/' + path);
                request.onload = () => resolve(JSON.parse(request.responseText));
                request.onerror = () => resolve('network error');
                request.send();
            }) : fetch('orvanta-ipc://ipc/' + token + '/' + path, {method: method, body: body})
                .then(response => response.json(), () => 'network error');
            return JSON.stringify(await Promise.all(CALLS.map(([method, path, body]) => wire(method, path, body))));
        })();"""
        calls = [["POST", "app.name?null", "null"], ["POST", ".hold", "1." + "0" * 64], ["POST", "app.name", "null"]]
        if bodies:
            calls.append(["GET", "app.name?null", None])
        refused = [self.REFUSED, {"error": {"code": "not-allowed", "message": "not allowed: .hold"}}, self.REFUSED,
                   self.REFUSED] if bodies else ["network error"] * 3
        self.assertEqual(json.loads(self.fx.run_js(wire_js.replace("CALLS", json.dumps(calls)))), refused)
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        remote = json.loads(self.fx.run_js(wire_js.replace("CALLS", json.dumps([["POST", "app.name", "null"]])),
                                           host="orvanta.com"))
        self.assertEqual(remote, [self.REFUSED if bodies else "network error"])
        self.assertEqual(self.call_all([["app.name", None]], host="orvanta.com")[0]["code"], "not-allowed")

    def test_many_documents_meet_the_windows_bound_with_the_documented_error(self):
        # Every frame is a document; a window holds 256 open ones (this page is one of them).
        frames = 260
        result = json.loads(self.fx.run_js(f"""return (async () => {{
            await window.__ovInvoke('app.name');
            const probe = `<script>window.__ovInvoke('app.name').then(
                r => parent.postMessage({{ok: r}}, '*'), e => parent.postMessage({{code: e.code, message: e.message}}, '*'));
                <\\/script>`;
            const run = (count) => new Promise(resolve => {{
                const out = [];
                const heard = e => {{ if (e.data && ('ok' in e.data || 'code' in e.data)) out.push(e.data);
                                      if (out.length === count) {{ window.removeEventListener('message', heard); resolve(out); }} }};
                window.addEventListener('message', heard);
                for (let i = 0; i < count; i++) {{
                    const frame = document.createElement('iframe');
                    frame.className = 'probe';
                    frame.srcdoc = probe;
                    document.body.append(frame);
                }}
                setTimeout(() => resolve(out), 30000);
            }});
            const first = await run({frames});
            // the frames go; their documents with them, and there is room again
            for (const frame of document.querySelectorAll('iframe.probe')) frame.remove();
            await new Promise(resolve => setTimeout(resolve, 5000));
            const again = await run(1);
            return JSON.stringify({{first: first, again: again}});
        }})();""", timeout=scaled(90)))
        first = result["first"]
        self.assertEqual(len(first), frames)
        answered = [o for o in first if "ok" in o]
        refused = [o for o in first if "ok" not in o]
        self.assertEqual(len(answered), 255, "this page and 255 frames")
        self.assertEqual(refused, [{"code": "failed", "message": "this window has 256 open documents, the most it may have"}]
                         * (frames - 255))
        self.assertEqual(result["again"], [{"ok": "Orvanta"}])

    def test_a_documents_channel_outlives_window_stop(self):
        result = json.loads(self.fx.run_js("""return (async () => {
            const seen = [];
            window.addEventListener('orvanta:event', e => seen.push(e.detail.payload));
            await window.__ovInvoke('event.listen', {event: 'demo:stopped'});
            window.stop();
            const name = await window.__ovInvoke('app.name').catch(e => e.code);
            const emit = (payload) => window.__ovInvoke('event.emit', {event: 'demo:stopped', payload: payload})
                .then(() => null, e => e.code);
            const emitted = [await emit('after stop')];
            await new Promise(resolve => setTimeout(resolve, 500));
            window.stop();
            await new Promise(resolve => setTimeout(resolve, 4000));
            const later = await window.__ovInvoke('app.name').catch(e => e.code);
            emitted.push(await emit('later'));
            await new Promise(resolve => setTimeout(resolve, 500));
            return JSON.stringify({name: name, later: later, emitted: emitted, seen: seen});
        })();"""))
        self.assertEqual(result, {"name": "Orvanta", "later": "Orvanta", "emitted": [None, None],
                                  "seen": ["after stop", "later"]},
                         "the same document, its listener kept, past the host's wait for its hold")

    def test_a_framing_page_of_the_product_site_stopping_its_loads_keeps_the_frames_channel(self):
        self.go_remote(PRODUCT_PAGE, "orvanta.com")
        mark = self.fx.mark()
        self.fx.run_js("""return (async () => {
            const ready = new Promise(resolve => window.addEventListener('message', e => {
                if (e.data === 'channel-stop-ready') resolve();
            }));
            const frame = document.createElement('iframe');
            frame.src = 'https://app.orvanta.com/channel-stop';
            document.body.append(frame);
            await ready;
            window.stop();
            frame.contentWindow.postMessage('stopped', '*');
            return 'stopped';
        })();""", host="orvanta.com")
        report = self.fx.wait_for_report("channel-stop", after=mark)
        self.assertIsNotNone(report, "the framed page did not report")
        outcome = json.loads(report["outcome"])
        self.assertIsInstance(outcome["listen"].get("ok"), int, outcome)
        self.assertEqual((outcome["name"], outcome["emit"]), ({"ok": "Orvanta"}, {"ok": None}))
        self.assertEqual(json.loads(report["seen"]), ["after stop"])

    def test_forged_lifecycle_events_change_nothing(self):
        result = json.loads(self.fx.run_js("""return (async () => {
            const seen = [];
            window.addEventListener('orvanta:event', e => seen.push(e.detail.payload));
            const listener = await window.__ovInvoke('event.listen', {event: 'demo:forged'});
            window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));
            window.dispatchEvent(new Event('pagehide'));
            const afterHide = await window.__ovInvoke('app.name').catch(e => e.code);
            window.dispatchEvent(new PageTransitionEvent('pageshow', {persisted: true}));
            await window.__ovInvoke('event.emit', {event: 'demo:forged', payload: 'same document'});
            const unlisten = await window.__ovInvoke('event.unlisten', {id: listener}).then(() => 'ok', e => e.code);
            await new Promise(resolve => setTimeout(resolve, 500));
            return JSON.stringify({afterHide: afterHide, seen: seen, unlisten: unlisten});
        })();"""))
        self.assertEqual(result, {"afterHide": "Orvanta", "seen": ["same document"], "unlisten": "ok"},
                         "a forged pagehide ended the channel, or a forged pageshow made a new document")
