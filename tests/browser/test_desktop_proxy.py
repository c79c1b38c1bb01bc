"""The desktop's proxy settings (GNOME's, kept by GSettings) reach the engine when no proxy
variable is set, by a server of their own ("manual") or by a proxy auto-configuration file
("automatic"); a proxy variable still wins over them. The settings live in GSettings' key file
back end, where a desktop's settings tool would have written them."""

import http.server
import os
import socket
import threading
import unittest

from harness import ShellTestCase, scaled

APP = "app.orvanta.com"


class _PacServer(http.server.ThreadingHTTPServer):
    """Serves one proxy auto-configuration file that sends everything to the proxy."""

    def __init__(self, proxy_port):
        self.pac = ("function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:%d'; }\n"
                    % proxy_port).encode()
        self.served = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(handler):
                self.served.append(handler.path)
                handler.send_response(200)
                handler.send_header("Content-Type", "application/x-ns-proxy-autoconfig")
                handler.send_header("Content-Length", str(len(self.pac)))
                handler.end_headers()
                handler.wfile.write(self.pac)

            def log_message(handler, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()


def closed_port():
    """A loopback port nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DesktopProxyTest(ShellTestCase):
    def write_settings(self, groups):
        """GNOME's proxy settings in the key file back end of the throw-away account."""
        folder = os.path.join(self.fx.desktop.config_home, "glib-2.0", "settings")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "keyfile"), "w") as f:
            for group, keys in groups.items():
                f.write(f"[{group}]\n" + "".join(f"{k}={v}\n" for k, v in keys.items()))

    def launch_without_harness_proxy(self, **variables):
        """The shell with no proxy switch of the harness's: only the desktop's settings (or
        the variables given) can lead it to the stand-in application."""
        return self.fx.launch(env={"GSETTINGS_BACKEND": "keyfile",
                                   "QTWEBENGINE_CHROMIUM_FLAGS": "--ignore-certificate-errors",
                                   **variables})

    def assert_loaded_through_proxy(self, mark):
        load = self.fx.wait_for_report("load", timeout=scaled(60), after=mark)
        self.assertIsNotNone(load, "the page never loaded")
        self.assertIn(APP, [c["host"] for c in self.fx.connects(after=mark)])

    def test_the_desktops_proxy_carries_the_page(self):
        pac = _PacServer(self.fx.proxy.port)
        self.addCleanup(pac.server_close)
        self.addCleanup(pac.shutdown)
        settings = {
            "manual": {"system/proxy": {"mode": "'manual'"},
                       "system/proxy/http": {"host": "'127.0.0.1'", "port": self.fx.proxy.port},
                       "system/proxy/https": {"host": "'127.0.0.1'", "port": self.fx.proxy.port}},
            "automatic": {"system/proxy": {"mode": "'auto'",
                                           "autoconfig-url": f"'http://127.0.0.1:{pac.server_port}/proxy.pac'"}},
        }
        for mode, groups in settings.items():
            with self.subTest(mode=mode):
                self.write_settings(groups)
                mark = self.fx.mark()
                self.launch_without_harness_proxy()
                self.assert_loaded_through_proxy(mark)
                if mode == "automatic":
                    self.assertIn("/proxy.pac", pac.served)
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)

    def test_a_proxy_variable_wins_over_the_desktop(self):
        # the desktop names a proxy that is not there; the variable names the harness's
        dead = closed_port()
        self.write_settings({"system/proxy": {"mode": "'manual'"},
                             "system/proxy/http": {"host": "'127.0.0.1'", "port": dead},
                             "system/proxy/https": {"host": "'127.0.0.1'", "port": dead}})
        for variable in ("https_proxy", "HTTPS_PROXY"):
            with self.subTest(variable=variable):
                mark = self.fx.mark()
                self.launch_without_harness_proxy(**{variable: f"http://127.0.0.1:{self.fx.proxy.port}"})
                self.assert_loaded_through_proxy(mark)
                self.fx.close_window()
                self.assertEqual(self.fx.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
