"""Checks of the browser-test harness itself, without the shell: the stand-in site over TLS
through the proxy, the command channel, the recording default handler (through GIO), the
file-manager stand-in (through gdbus), the X helpers (against a plain X client), the Wayland
relay (against a stand-in compositor socket), and that closing the fixture leaves no
process behind."""

import http.client
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import textwrap
import threading
import time
import unittest
import urllib.parse

from Xlib import XK

from harness import server as server_module
from harness.fixture import ShellFixture
from harness.procs import group_alive
from harness.wayland import CompositorRelay


def _fixture(**options):
    # The binary is never started here; a path that cannot exist makes that certain.
    return ShellFixture(binary="/nonexistent/orvanta-desktop", **options)


class SiteThroughProxyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fx = _fixture().start()
        cls.tls = ssl.create_default_context(cafile=cls.fx.server.cert)

    @classmethod
    def tearDownClass(cls):
        cls.fx.close()

    def fetch(self, host, path, method="GET", body=None, headers=None):
        """A request as the engine makes it: CONNECT through the proxy, then TLS with SNI,
        the certificate checked against the host name."""
        conn = http.client.HTTPSConnection("127.0.0.1", self.fx.proxy.port, context=self.tls,
                                           timeout=10)
        conn.set_tunnel(host, 443)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            return response.status, dict(response.getheaders()), response.read().decode()
        finally:
            conn.close()

    def test_pages_are_served_per_host(self):
        cases = [
            # host, path, status, text in the body
            ("app.orvanta.com", "/projeler", 200, 'id="editor"'),
            ("app.orvanta.com", "/projeler/42?tab=notes", 200, 'id="editor"'),
            ("app.orvanta.com", "/", 200, "The application's root page."),
            ("app.orvanta.com", "/links", 200, 'id="blank_api"'),
            ("app.orvanta.com", "/no-such-page", 404, "Stand-in page"),
            ("www.youtube-nocookie.com", "/embed/x", 200, "Stand-in page"),
            ("orvanta.supabase.co", "/rest/v1/", 200, "Stand-in page"),
            ("example.org", "/page?x=1", 200, "Stand-in page"),
            ("example.org", "/__static/report.js", 200, "function report(kind, data)"),
        ]
        for host, path, status, text in cases:
            with self.subTest(host=host, path=path):
                mark = self.fx.mark()
                got_status, headers, body = self.fetch(host, path)
                self.assertEqual(got_status, status)
                self.assertIn(text, body)
                self.assertEqual(headers.get("Cache-Control"), "no-store")
                self.assertIsNotNone(self.fx.wait_for_request(host, path, timeout=2, after=mark))
                self.assertIn(host, [c["host"] for c in self.fx.connects(after=mark)])

    def test_interface_file_is_an_attachment(self):
        status, headers, body = self.fetch("app.orvanta.com", "/api/files/report.csv")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Disposition"], 'attachment; filename="report.csv"')
        self.assertTrue(body.startswith("id,name,total"))

    def test_request_log_keeps_host_port_method_and_headers(self):
        mark = self.fx.mark()
        self.fetch("app.orvanta.com", "/links?from=test", headers={"Cookie": "a=1"})
        [record] = self.fx.requests("app.orvanta.com", after=mark)
        self.assertEqual((record["method"], record["path"], record["status"]),
                         ("GET", "/links?from=test", 200))
        self.assertEqual(record["headers"]["cookie"], "a=1")
        self.assertEqual(self.fx.requests("example.org", after=mark), [])

    def test_reports_are_recorded_from_get_and_post(self):
        mark = self.fx.mark()
        self.fetch("app.orvanta.com", "/__report?kind=selfcheck&w=1280&page=p1")
        self.fetch("www.youtube-nocookie.com", "/__report?kind=selfcheck&w=1", method="POST",
                   body=b"beacon body")
        first = self.fx.wait_for_report("selfcheck", timeout=2, after=mark)
        self.assertEqual((first["w"], first["page"], first["_host"]), ("1280", "p1", "app.orvanta.com"))
        reports = self.fx.reports("selfcheck", after=mark)
        self.assertEqual([r["_host"] for r in reports], ["app.orvanta.com", "www.youtube-nocookie.com"])
        self.assertEqual(reports[1]["_body"], "beacon body")
        self.assertEqual(self.fx.reports("other-kind", after=mark), [])

    def test_redirect_and_cookie_endpoints(self):
        target = "mailto:x@orvanta.com"
        status, headers, _ = self.fetch("app.orvanta.com",
                                        "/__redirect?to=" + urllib.parse.quote(target, safe=""))
        self.assertEqual((status, headers["Location"]), (302, target))
        status, headers, _ = self.fetch("app.orvanta.com", "/__setcookie?name=s&value=v")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Set-Cookie"], "s=v; Max-Age=31536000; Path=/; Secure; SameSite=Lax")

    def test_plain_http_goes_to_the_proxy_log_only(self):
        mark = self.fx.mark()
        conn = http.client.HTTPConnection("127.0.0.1", self.fx.proxy.port, timeout=10)
        conn.request("GET", "http://app.orvanta.com/projeler")
        response = conn.getresponse()
        self.assertIn("Fetched over plain http", response.read().decode())
        conn.close()
        [plain] = self.fx.plain_http_requests(after=mark)
        self.assertEqual((plain["url"], plain["host"]), ("http://app.orvanta.com/projeler", "app.orvanta.com"))
        self.assertEqual(self.fx.requests(after=mark), [])

    def test_command_channel_hands_a_script_to_one_polling_page(self):
        results = {}
        worker = threading.Thread(target=lambda: results.setdefault(
            "value", self.fx.run_js("return 6 * 7", timeout=10)))
        worker.start()
        # play the page: poll, run (here: pretend), acknowledge
        status, _, body = self.fetch("app.orvanta.com", "/__command")
        self.assertEqual(status, 200)
        command = json.loads(body)
        self.assertEqual(command["js"], "return 6 * 7")
        self.fetch("app.orvanta.com", "/__report?kind=command-done&id=%s&result=42" % command["id"])
        worker.join(timeout=15)
        self.assertEqual(results.get("value"), "42")

    def test_command_poll_without_a_command_ends_empty(self):
        saved = server_module.COMMAND_POLL_SECONDS
        server_module.COMMAND_POLL_SECONDS = 0.3
        try:
            status, _, body = self.fetch("example.org", "/__command")
        finally:
            server_module.COMMAND_POLL_SECONDS = saved
        self.assertEqual((status, body), (204, ""))


class RecordingHandlerTest(unittest.TestCase):
    def gio_open(self, fx, uri):
        return subprocess.run(["gio", "open", uri], env=fx.shell_env(), capture_output=True,
                              text=True, timeout=20)

    def test_default_handler_records_each_registered_scheme(self):
        with _fixture() as fx:
            uris = ["https://example.org/a?x=1&y=2", "http://app.orvanta.com/projeler",
                    "mailto:destek@orvanta.com?subject=Merhaba", "tel:+905551112233",
                    "whatsapp://send?text=merhaba"]
            for uri in uris:
                with self.subTest(uri=uri):
                    result = self.gio_open(fx, uri)
                    self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(fx.wait_for_open(count=len(uris), timeout=5), uris)

    def test_folder_opens_with_the_recorder(self):
        with _fixture() as fx:
            result = self.gio_open(fx, "file://" + fx.desktop.downloads)
            self.assertEqual(result.returncode, 0, result.stderr)
            # GIO hands a local folder over as its path
            self.assertEqual(fx.wait_for_open(count=1, timeout=5), [fx.desktop.downloads])

    def test_failing_handlers_make_gio_report_an_error(self):
        for options, uri in [
            ({"unhandled": ("mailto",)}, "mailto:a@orvanta.com"),
            ({"unhandled": ("all",)}, "https://example.org/"),
            ({"broken_handler": True}, "https://example.org/"),
            ({"unhandled": ("inode/directory",)}, "file:///tmp"),
        ]:
            with self.subTest(options=options, uri=uri), _fixture(**options) as fx:
                result = self.gio_open(fx, uri)
                self.assertNotEqual(result.returncode, 0)
                time.sleep(0.2)
                self.assertEqual(fx.recorded_opens(), [])

    def test_unhandled_scheme_leaves_the_others_registered(self):
        with _fixture(unhandled=("mailto",)) as fx:
            self.assertEqual(self.gio_open(fx, "tel:+90555").returncode, 0)
            self.assertEqual(fx.wait_for_open(count=1, timeout=5), ["tel:+90555"])


class FileManagerStandInTest(unittest.TestCase):
    def show_items(self, fx, uris, startup_id="test-startup"):
        return subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
             "--object-path", "/org/freedesktop/FileManager1",
             "--method", "org.freedesktop.FileManager1.ShowItems", str(uris), startup_id],
            env=fx.shell_env(), capture_output=True, text=True, timeout=20)

    def test_show_items_is_recorded(self):
        with _fixture() as fx:
            result = self.show_items(fx, ["file:///tmp/report.csv"])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(fx.recorded_reveals()[0]["uris"], ["file:///tmp/report.csv"])
            self.assertEqual(fx.recorded_reveals()[0]["method"], "ShowItems")
            self.assertEqual(fx.recorded_reveals()[0]["startup_id"], "test-startup")

    def test_failing_stand_in_answers_with_an_error(self):
        with _fixture(reveal_fails=True) as fx:
            result = self.show_items(fx, ["file:///tmp/a"])
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("the stand-in file manager refuses", result.stderr)
            self.assertEqual(len(fx.recorded_reveals()), 1)

    def test_without_stand_in_nobody_answers(self):
        with _fixture(filemanager=False) as fx:
            result = self.show_items(fx, ["file:///tmp/a"])
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("ServiceUnknown", result.stderr)
            self.assertEqual(fx.recorded_reveals(), [])


# A plain X client standing in for the shell's window: it notes key presses, clicks and
# the close request, and ends with status 0 when asked to close.
_X_CLIENT = textwrap.dedent("""
    import sys
    from Xlib import X, display
    d = display.Display()
    root = d.screen().root
    w = root.create_window(100, 50, 400, 300, 0, d.screen().root_depth,
                           event_mask=X.KeyPressMask | X.ButtonPressMask | X.StructureNotifyMask)
    w.set_wm_name("Orvanta")
    w.set_wm_normal_hints(flags=16, min_width=200, min_height=150)
    delete = d.intern_atom("WM_DELETE_WINDOW")
    w.set_wm_protocols([delete])
    w.map()
    d.sync()
    out = open(sys.argv[1], "a", buffering=1)
    while True:
        e = d.next_event()
        if e.type == X.KeyPress:
            out.write("key %d\\n" % d.keycode_to_keysym(e.detail, 0))
        elif e.type == X.ButtonPress:
            out.write("click %d %d %d\\n" % (e.detail, e.event_x, e.event_y))
        elif e.type == X.ClientMessage and e.data[1][0] == delete:
            out.write("close\\n")
            sys.exit(0)
""")


class XHelpersTest(unittest.TestCase):
    def test_window_lookup_geometry_input_and_polite_close(self):
        with _fixture() as fx, tempfile.TemporaryDirectory() as tmp:
            events = os.path.join(tmp, "events.txt")
            client = subprocess.Popen([sys.executable, "-c", _X_CLIENT, events],
                                      env=dict(os.environ, DISPLAY=fx.x.name))
            try:
                wid = fx.window_id(timeout=10)
                self.assertIsNotNone(wid)
                self.assertEqual(fx.window_geometry(), (100, 50, 400, 300))
                self.assertEqual(fx.size_hints()[:2], (200, 150))
                # without a window manager nothing enforces the hints: the resize happens
                self.assertEqual(fx.resize(150, 120)[2:], (150, 120))
                fx.press_keys("a", "Return")
                fx.click(110, 60)

                def lines():
                    with open(events) as f:
                        return f.read().splitlines()
                deadline = time.monotonic() + 10
                while len(lines()) < 3 and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(lines(), ["key %d" % XK.string_to_keysym("a"),
                                          "key %d" % XK.string_to_keysym("Return"), "click 1 10 10"])
                self.assertIsNone(fx.print_dialog(timeout=0.2))
                fx.close_window()
                self.assertEqual(client.wait(timeout=10), 0)
                self.assertEqual(lines()[-1], "close")
                self.assertEqual(fx.x.find_windows("Orvanta"), [])
            finally:
                if client.poll() is None:
                    client.kill()
                    client.wait()

    def test_window_manager_enforces_the_size_hints(self):
        with _fixture(window_manager=True) as fx, tempfile.TemporaryDirectory() as tmp:
            client = subprocess.Popen([sys.executable, "-c", _X_CLIENT, os.path.join(tmp, "events")],
                                      env=dict(os.environ, DISPLAY=fx.x.name))
            try:
                self.assertIsNotNone(fx.window_id(timeout=10))
                self.assertEqual(fx.resize(150, 120)[2:], (200, 150))
                fx.close_window()
                self.assertEqual(client.wait(timeout=10), 0)
            finally:
                if client.poll() is None:
                    client.kill()
                    client.wait()

    def test_screenshot_is_a_png_of_the_screen(self):
        with _fixture(screen="640x480x24") as fx, tempfile.TemporaryDirectory() as tmp:
            path = fx.screenshot(os.path.join(tmp, "screen.png"))
            with open(path, "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual((int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")),
                             (640, 480))


class CompositorRelayTest(unittest.TestCase):
    """The relay between the shell and weston, against a stand-in compositor socket: bytes and
    file descriptors pass both ways, and an added event never lands inside a message."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orvanta-relay-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(os.path.join(self.dir, "upstream"))
        listener.listen(1)
        self.addCleanup(listener.close)
        self.relay = CompositorRelay(self.dir, "upstream").start()
        self.addCleanup(self.relay.stop)
        self.client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.client.connect(self.relay.path)
        self.addCleanup(self.client.close)
        listener.settimeout(5)
        self.compositor, _ = listener.accept()
        self.addCleanup(self.compositor.close)
        for s in (self.client, self.compositor):
            s.settimeout(5)

    @staticmethod
    def message(object_id, opcode, payload=b""):
        return struct.pack("<II", object_id, ((8 + len(payload)) << 16) | opcode) + payload

    def receive(self, sock, size):
        data, fds = b"", []
        while len(data) < size:
            chunk, more, _, _ = socket.recv_fds(sock, size - len(data), 8)
            self.assertTrue(chunk, "the relay closed the connection")
            data += chunk
            fds += more
        return data, fds

    def test_bytes_and_descriptors_pass_and_an_event_waits_for_the_message_boundary(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        # a request with a descriptor, as wl_shm.create_pool sends one
        request = self.message(3, 0, b"\x00" * 8)
        socket.send_fds(self.client, [request], [write_end])
        os.close(write_end)
        got, fds = self.receive(self.compositor, len(request))
        self.assertEqual(got, request)
        self.assertEqual(len(fds), 1)
        os.write(fds[0], b"through")
        os.close(fds[0])
        self.assertEqual(os.read(read_end, 16), b"through")

        # the compositor's message arrives in two parts, the first with a descriptor (as
        # wl_keyboard.keymap sends one); the added event comes after the message whole
        event = self.message(7, 0, b"abcdefgh")
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        socket.send_fds(self.compositor, [event[:5]], [write_end])
        os.close(write_end)
        time.sleep(0.3)
        self.relay.send_event(25, 1)
        time.sleep(0.3)
        self.compositor.sendall(event[5:])
        got, fds = self.receive(self.client, len(event) + 8)
        self.assertEqual(got, event + self.message(25, 1))
        self.assertEqual(len(fds), 1)
        os.write(fds[0], b"back")
        os.close(fds[0])
        self.assertEqual(os.read(read_end, 16), b"back")


class CleanUpTest(unittest.TestCase):
    def test_close_ends_every_process_including_the_shells_children(self):
        with tempfile.TemporaryDirectory() as tmp:
            # a "shell" that starts a helper of its own, as the engine does, and never ends
            fake = os.path.join(tmp, "fake-shell")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\nsleep 300 &\necho started >&2\nexec sleep 300\n")
            os.chmod(fake, 0o755)
            fx = ShellFixture(binary=fake, window_manager=True).start()
            try:
                shell = fx.launch("one-argument", wait_window=False)
                deadline = time.monotonic() + 10
                while "started" not in shell.stderr_text() and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(shell.argv[1:], ["one-argument"])
                helpers = [fx.xvfb.proc, fx.wm.proc, fx.bus.proc, fx.filemanager.proc]
                self.assertTrue(all(p.poll() is None for p in helpers))
            finally:
                fx.close()
            self.assertFalse(group_alive(shell.pid))
            self.assertTrue(all(p.poll() is not None for p in helpers))
            with self.assertRaises(OSError):
                http.client.HTTPConnection("127.0.0.1", fx.proxy.port, timeout=2).connect()


if __name__ == "__main__":
    unittest.main()
