"""The browser-test fixture: the stand-in application (TLS server, CONNECT proxy), a
throw-away user account with a recording default handler, a private session bus with a
stand-in file manager, an X display, and the real shell binary started in front of them."""

import faulthandler
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from . import config, procs
from .bus import FileManagerStandIn, SessionBus
from .desktop import DesktopEnv
from .display import VirtualDisplay, WindowManager, X11
from .events import EventLog, wait_until
from .proxy import ConnectProxy
from .server import SiteServer
from .wayland import XDG_TOPLEVEL_CLOSE, CompositorRelay, HeadlessWeston, requests, toplevel_titled

WINDOW_TITLE = "Orvanta"
PRINT_DIALOG_TITLE = "Print"

# The shell's own lines on standard error (everything else there is the engine's).
DIAGNOSTIC_PREFIXES = (
    "Desteklenmeyen adres acilmadi: ",
    "Harici baglanti sistem tarayicisinda acilamadi: ",
    "Yeni pencere sistem tarayicisinda acilamadi: ",
    "Kullanici istemeden acilmak istenen pencere engellendi: ",
    "Harici adres acilamadi: ",
    "Yazdirma penceresi acilamadi: ",
    "Indirilen dosya Finder'da gosterilemedi: ",
    "Gecersiz gezinme hedefi: ",
    "Sayfa islemi beklenmedik bicimde sona erdi: ",
    "Web depolama klasoru baska bir kabukta acik: ",
    "Web depolama klasoru kilitlenemedi: ",
    "Ikinci baslatmadan gelen mesaj birakildi: ",
    "APP_ORIGIN gecerli bir URL: ",
    "Qt uygulamasi calistirilirken hata olustu: ",
    "Failed to setup app: ",
    "unable to create thread with 8MiB stack: ",
)

# Environment that must not leak from the caller's session into the shell under test.
_SCRUBBED = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
             "SESSION_MANAGER", "DESKTOP_SESSION", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
             "XDG_SESSION_DESKTOP", "BROWSER", "http_proxy", "https_proxy", "all_proxy",
             "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY")
_SCRUBBED_PREFIXES = ("QT_", "QTWEBENGINE_", "XDG_", "GNOME_", "KDE_", "GIO_")


def scaled(seconds):
    return seconds * config.timeout_scale()


WAYLAND = config.wayland()


def needs_x(reason):
    """Skips a test under Wayland, saying what it needs that only X gives the harness."""
    return unittest.skipIf(WAYLAND, "needs X: " + reason)


class NotOnWayland(RuntimeError):
    """A test asked the harness for something only its X display gives."""


class _NoX:
    """Stands for the X display under Wayland: any use says so instead of passing quietly."""

    def __getattr__(self, name):
        raise NotOnWayland(f"x.{name}: there is no X display under Wayland (mark the test with needs_x)")


class ShellProcess:
    """One run of the shell binary. Its standard output and error go to files."""

    def __init__(self, argv, env, directory):
        self.argv = argv
        self.stdout_path = os.path.join(directory, "stdout.txt")
        self.stderr_path = os.path.join(directory, "stderr.txt")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            # its own process group, so the engine's helper processes can be ended with it
            self.proc = procs.spawn(argv, env=env, stdout=out, stderr=err, new_group=True)
        self.pid = self.proc.pid
        self.started = time.monotonic()
        self.ended = None

    @property
    def returncode(self):
        code = self.proc.poll()
        if code is not None and self.ended is None:
            self.ended = time.monotonic()
        return code

    def running(self):
        return self.returncode is None

    def wait_exit(self, timeout):
        """The exit status (negative: killed by that signal); raises TimeoutError."""
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the shell did not exit within {timeout:.0f} s") from None
        return self.returncode

    def stop(self):
        procs.stop(self.proc, grace=5, group=True)
        self.returncode  # records the end time
        procs.wait_group_gone(self.pid, 5)

    def stderr_text(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stdout_text(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def diagnostic_lines(self):
        return [line for line in self.stderr_text().splitlines()
                if line.startswith(DIAGNOSTIC_PREFIXES)]


class ShellFixture:
    """Start with start() (or use as a context manager), run the shell with launch(), read
    what happened, and close() (always; it ends every process it started).

    Options:
      filemanager     run the FileManager1 stand-in (False: the shell must fall back)
      reveal_fails    the stand-in answers ShowItems with an error
      reveal_delay    seconds the stand-in takes to answer each call
      unhandled       schemes (e.g. "mailto", "inode/directory", or "all") with no handler
      broken_handler  the handler's desktop file names a program that does not exist
      display         an existing X display name to use instead of an own Xvfb
      window_manager  run openbox on the own Xvfb (full screen, size hints enforced);
                      without it there is none, as under plain xvfb-run
      desktop_root    folder of the throw-away user account (kept by the caller: a
                      second fixture on the same folder sees the first one's web storage)
      engine_flags    extra Chromium switches after the proxy ones
      run_as          an ordinary_user.OrdinaryUser to run the shell as, with the engine's
                      sandbox on; the throw-away account's folders become that user's
      verify_certificates  the engine checks the server's certificate (no
                      --ignore-certificate-errors), which no authority it knows has issued
      certificate_authority  the server's certificate is issued by an authority of its own
                      (fx.server.authority, its certificate), not self-signed
    """

    def __init__(self, *, binary=None, site_dir=None, app_host=None, filemanager=True,
                 reveal_fails=False, reveal_delay=0, unhandled=(), broken_handler=False,
                 screen="2560x1600x24",
                 display=None, window_manager=False, desktop_root=None, engine_flags=(),
                 run_as=None, locale=None, verify_certificates=False, certificate_authority=False):
        self.binary = binary or config.binary()
        self.site_dir = site_dir or config.site_dir()
        self.app_host = app_host or config.app_host()
        self.options = dict(filemanager=filemanager, reveal_fails=reveal_fails,
                            reveal_delay=reveal_delay,
                            unhandled=tuple(unhandled), broken_handler=broken_handler,
                            screen=screen, display=display, window_manager=window_manager,
                            desktop_root=desktop_root,
                            engine_flags=tuple(engine_flags), run_as=run_as, locale=locale,
                            verify_certificates=verify_certificates,
                            certificate_authority=certificate_authority)
        self.log = EventLog()
        self.tmp = None
        self.server = self.proxy = self.desktop = self.bus = self.filemanager = None
        self.xvfb = None
        self.wm = None
        self.weston = self.relay = None
        self.x = None
        self.shell = None
        self.runs = []
        self._window = None

    # ---------------------------------------------------------------- life cycle
    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def start(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def _start(self):
        o = self.options
        self.tmp = tempfile.mkdtemp(prefix="orvanta-browser-")
        self.server = SiteServer(self.site_dir, self.app_host, self.tmp, self.log,
                                 authority=o["certificate_authority"]).start()
        self.proxy = ConnectProxy(self.server.port, self.log).start()
        self.desktop = DesktopEnv(o["desktop_root"] or os.path.join(self.tmp, "user"),
                                  unhandled=o["unhandled"], broken_handler=o["broken_handler"])
        if o["run_as"]:
            # the user reaches its own account's folder in here, and nothing else
            os.chmod(self.tmp, 0o711)
            o["run_as"].give(self.desktop.root)
        self.bus = SessionBus(self.tmp).start()
        if o["filemanager"]:
            self.filemanager = FileManagerStandIn(
                self.bus, os.path.join(self.tmp, "filemanager.jsonl"),
                fail=o["reveal_fails"], delay=o["reveal_delay"], python=config.python()).start()
        if WAYLAND:
            # a compositor for the shell, which talks to it through the relay; no X at all
            width, height = (int(v) for v in o["screen"].split("x")[:2])
            self.weston = HeadlessWeston(self.desktop.runtime_dir, os.path.join(self.tmp, "weston.log"),
                                         width=width, height=height)
            self.weston.start(timeout=scaled(20))
            self.relay = CompositorRelay(self.desktop.runtime_dir, self.weston.socket).start()
            self.x = _NoX()
        elif o["display"]:
            self.x = X11(o["display"])
        else:
            self.xvfb = VirtualDisplay(o["screen"]).start()
            self.x = X11(self.xvfb.name)
            if o["window_manager"]:
                self.wm = WindowManager(self.xvfb.name).start()

    def close(self):
        for step in (self._stop_shell, self._stop_filemanager, self._stop_bus,
                     self._stop_proxy, self._stop_server, self._stop_display):
            try:
                step()
            except Exception as e:  # keep cleaning up; report at the end of the list
                print(f"harness clean-up: {step.__name__}: {e}", file=sys.stderr)
        if self.tmp and os.environ.get("ORVANTA_BROWSER_KEEP") != "1":
            shutil.rmtree(self.tmp, ignore_errors=True)

    def _stop_shell(self):
        for run in self.runs:
            run.stop()

    def _stop_filemanager(self):
        if self.filemanager:
            self.filemanager.stop()

    def _stop_bus(self):
        if self.bus:
            self.bus.stop()

    def _stop_proxy(self):
        if self.proxy:
            self.proxy.stop()

    def _stop_server(self):
        if self.server:
            self.server.stop()

    def _stop_display(self):
        if self.relay:
            self.relay.stop()
        if self.weston:
            self.weston.stop()
        if self.wm:
            self.wm.stop()
        if self.xvfb:
            self.xvfb.stop()

    # ---------------------------------------------------------------- the shell
    def engine_flags(self):
        verify = () if self.options["verify_certificates"] else ("--ignore-certificate-errors",)
        return ["--proxy-server=http://127.0.0.1:%d" % self.proxy.port, *verify, *self.options["engine_flags"]]

    def shell_env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in _SCRUBBED and not k.startswith(_SCRUBBED_PREFIXES)}
        env.update(self.desktop.env())
        if WAYLAND:
            # the client's own protocol trace is how the harness sees its windows
            env.update(self.weston.client_env(trace=True))
            env["WAYLAND_DISPLAY"] = self.relay.socket
            del env["DISPLAY"]
        else:
            env.update({"DISPLAY": self.x.name, "QT_QPA_PLATFORM": "xcb"})
        env.update({
            "DBUS_SESSION_BUS_ADDRESS": self.bus.address,
            "QTWEBENGINE_CHROMIUM_FLAGS": " ".join(self.engine_flags()),
            "LANG": env.get("LANG") or "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        })
        if self.options["locale"]:
            # the shell's words follow the locale: a test reads them in the one it names
            for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
                env.pop(name, None)
            env["LANG"] = self.options["locale"]
        if self.options["display"] and os.environ.get("XAUTHORITY"):
            env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        if os.geteuid() == 0 and not self.options["run_as"]:
            # Chromium refuses to run as root with its sandbox; test machines only
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.update(extra or {})
        return env

    def launch(self, *args, env=None, wait_window=True, timeout=None):
        """Starts the shell with args and extra environment; with wait_window, returns once
        its main window is shown (or the process has ended). Stops an earlier run first."""
        if not os.access(self.binary, os.X_OK):
            raise FileNotFoundError(f"no shell binary at {self.binary}")
        if self.shell is not None:
            self.shell.stop()
        self._window = None
        self.server.site.drop_commands()
        run_dir = os.path.join(self.tmp, f"run{len(self.runs) + 1}")
        os.makedirs(run_dir)
        argv = [self.binary, *args]
        if self.options["run_as"]:
            argv = self.options["run_as"].wrap([self.options["run_as"].executable(self.binary), *args])
        self.shell = ShellProcess(argv, self.shell_env(env), run_dir)
        self.runs.append(self.shell)
        if wait_window:
            wait_until(lambda: not self.shell.running() or self._window_shown(),
                       timeout or scaled(60), interval=0.1)
        return self.shell

    def _window_shown(self):
        if not WAYLAND:
            return self.x.find_windows(WINDOW_TITLE)
        return self._toplevel() is not None

    def _toplevel(self):
        """Under Wayland: the id of the main window's xdg_toplevel, from the shell's protocol
        trace, once the shell has answered a configure of the compositor's (it is shown)."""
        trace = self.shell.stderr_text() if self.shell else ""
        if not requests(trace, "xdg_surface", "ack_configure"):
            return None
        return toplevel_titled(trace, WINDOW_TITLE)

    def wait_exit(self, timeout=None):
        return self.shell.wait_exit(timeout or scaled(20))

    def stderr_text(self):
        return self.shell.stderr_text()

    def diagnostic_lines(self):
        return self.shell.diagnostic_lines()

    # ---------------------------------------------------------------- the server's log
    def mark(self):
        """A point in the log: pass it as after= to look only at what came later."""
        return self.log.last_seq()

    def requests(self, host=None, after=0):
        """Requests the TLS server answered: dicts with host, port, method, path (with
        query), headers (lower-case names), body, status, _time, _seq."""
        return [r for r in self.server.requests(host) if r["_seq"] > after]

    def navigations(self, host=None, after=0):
        """Requests that load a document (top level or frame), not scripts or reports."""
        return [r for r in self.requests(host, after)
                if r["headers"].get("sec-fetch-mode") == "navigate"]

    @staticmethod
    def _path_matches(record, path):
        if "?" in path:
            return record["path"] == path
        return record["path"].split("?", 1)[0] == path

    def wait_for_request(self, host, path, timeout=None, method="GET", after=0):
        """The first request for path on host (path with '?' compares the query too);
        None if it did not come in time."""
        return self.log.wait_for(
            lambda r: r.get("type") == "request" and r["_seq"] > after and r["host"] == host
            and r["method"] == method and self._path_matches(r, path),
            timeout or scaled(30))

    def reports(self, kind=None, after=0):
        """What pages reported: dicts of the report's parameters (all texts) plus kind,
        page, _host, _time, _seq."""
        return [r for r in self.server.reports(kind) if r["_seq"] > after]

    def wait_for_report(self, kind, timeout=None, where=None, after=0):
        return self.log.wait_for(
            lambda r: r.get("type") == "report" and r["kind"] == kind and r["_seq"] > after
            and (where is None or where(r)), timeout or scaled(30))

    def connects(self, after=0):
        """Hosts the engine asked the proxy for: dicts with host, port."""
        return [r for r in self.proxy.connects() if r["_seq"] > after]

    def plain_http_requests(self, after=0):
        """http:// requests that went through the proxy: dicts with method, url, host."""
        return [r for r in self.proxy.plain_http() if r["_seq"] > after]

    def run_js(self, js, timeout=None, host=None):
        """Runs js (a function body: use return for a value) in the current top-level page
        and returns its result as text. Raises TimeoutError if no page took it."""
        after = self.mark()
        command_id = self.server.site.queue_command(js, host)
        done = self.wait_for_report("command-done", timeout or scaled(20),
                                    where=lambda r: r.get("id") == command_id, after=after)
        if done is None:
            self.server.site.drop_commands()
            raise TimeoutError("no page ran the command: " + js)
        return done.get("result")

    # ---------------------------------------------------------------- the default handler
    def recorded_opens(self):
        """Addresses handed to the default handler (GIO), in order, one per argument."""
        return self.desktop.recorded_opens()

    def wait_for_open(self, expected=None, timeout=None, count=1):
        """Waits until the handler got expected (or, without it, count addresses); returns
        the list of recorded addresses."""
        def check():
            opens = self.recorded_opens()
            if expected is not None:
                return expected in opens and opens
            return len(opens) >= count and opens
        return wait_until(check, timeout or scaled(15)) or self.recorded_opens()

    def recorded_reveals(self):
        """Calls the file-manager stand-in received: dicts with method, uris, startup_id."""
        return self.filemanager.calls() if self.filemanager else []

    def wait_for_reveal(self, timeout=None):
        return wait_until(self.recorded_reveals, timeout or scaled(15)) or []

    # ---------------------------------------------------------------- the window
    def window_id(self, timeout=None):
        """The main window: its X window, or under Wayland its xdg_toplevel's object id."""
        if WAYLAND:
            if self._window is None:
                self._window = wait_until(self._toplevel, timeout or scaled(30), interval=0.1)
            return self._window
        if self._window is None or not self.x.find_windows(WINDOW_TITLE):
            self._window = self.x.wait_for_window(WINDOW_TITLE, timeout or scaled(30))
        return self._window

    def window_title(self):
        """The main window's title as the shell set it (X: its name; Wayland: the last
        xdg_toplevel.set_title of its trace)."""
        wid = self._require_window()
        if WAYLAND:
            titles = requests(self.shell.stderr_text(), "xdg_toplevel", "set_title")
            return [json.loads(r[3]) for r in titles if r[1] == wid][-1]
        return self.x.window_title(wid)

    def window_geometry(self):
        """Geometry(x, y, width, height) of the main window in device pixels (menu bar
        included)."""
        return self.x.geometry(self._require_window())

    def size_hints(self):
        return self.x.size_hints(self._require_window())

    def resize(self, width, height, timeout=None):
        """Asks for a new window size; returns the geometry once it changed (or the last
        one seen when it did not within timeout)."""
        wid = self._require_window()
        before = self.x.geometry(wid)
        self.x.resize(wid, width, height)
        return self.x.wait_for_geometry(
            wid, lambda g: (g.width, g.height) != (before.width, before.height),
            timeout or scaled(5))

    def close_window(self, window=None):
        """Closes the main window (or window, from shown_windows) as the user's desktop does:
        WM_DELETE_WINDOW from the window manager, or under Wayland xdg_toplevel.close from
        the compositor."""
        window = window or self._require_window()
        if WAYLAND:
            self.relay.send_event(window, XDG_TOPLEVEL_CLOSE)
        else:
            self.x.close_window(window)

    def shown_windows(self, title):
        """The shell's windows with that title now: X windows, or under Wayland the ids of
        the xdg_toplevels given that title and not destroyed since."""
        if not WAYLAND:
            return self.x.find_windows(title)
        quoted = json.dumps(title)
        live = {}
        for interface, oid, name, args in requests(self.shell.stderr_text() if self.shell else "",
                                                   "xdg_toplevel"):
            if name == "set_title":
                live[oid] = args == quoted
            elif name == "destroy":
                live.pop(oid, None)
        return [oid for oid, titled in live.items() if titled]

    def wait_for_shown_window(self, title, timeout=None):
        """The first of shown_windows(title) once there is one; None after timeout."""
        found = wait_until(lambda: self.shown_windows(title), scaled(10) if timeout is None else timeout,
                           interval=0.1)
        return found[0] if found else None

    def press_keys(self, *keys, window=None):
        """Real key presses (xdotool names: 'ctrl+z', 'Return') into the main window, or
        into window (an X window id, such as the print dialog's)."""
        self.x.press_keys(*keys, wid=window or self._require_window())

    def type_text(self, text, window=None):
        self.x.type_text(text, wid=window or self._require_window())

    def click(self, x, y, button=1, modifiers=()):
        self.x.click(x, y, button, modifiers)

    def element_position(self, element_id, after=0):
        """Screen position (device pixels) of the middle of the element with that id in the
        current top-level page, from the page's latest layout report. The web view fills
        the window below the menu bar, so the page's viewport is the window's bottom part."""
        report = None
        for r in reversed(self.reports(after=after)):
            if r["kind"] in ("load", "resize") and r.get("framed") == "false":
                if element_id in json.loads(r.get("layout") or "{}"):
                    report = r
                    break
        if report is None:
            raise LookupError(f"no layout report with element {element_id!r}")
        left, top, width, height = json.loads(report["layout"])[element_id]
        return self._screen_point(report, left + width / 2, top + height / 2)

    def page_point(self, x, y):
        """Screen position (device pixels) of a point given in the current top-level page's
        CSS pixels (as getBoundingClientRect gives them), by the page's latest size report."""
        return self._screen_point(self._view_report(), x, y)

    def _screen_point(self, report, x, y):
        dpr = float(report["dpr"])
        g = self.window_geometry()
        view_left = g.x + g.width - round(float(report["w"]) * dpr)
        view_top = g.y + g.height - round(float(report["h"]) * dpr)
        return (view_left + x * dpr, view_top + y * dpr)

    def click_element(self, element_id, modifiers=(), button=1, after=0):
        x, y = self.element_position(element_id, after)
        self.x.click(x, y, button, modifiers)

    def _view_report(self):
        for r in reversed(self.reports()):
            if r["kind"] in ("load", "resize") and r.get("framed") == "false":
                return r
        raise LookupError("no page has reported its size yet")

    def menu_bar_height(self):
        """Device pixels between the window's top and the web view (the menu bar)."""
        r = self._view_report()
        return self.window_geometry().height - round(float(r["h"]) * float(r["dpr"]))

    def open_menu(self, position):
        """Opens the menu at position (0 = leftmost) of the menu bar: a click on the first
        menu, then the Right key, as a keyboard user walks along the bar."""
        g = self.window_geometry()
        bar = self.menu_bar_height()
        self.x.click(g.x + max(8, bar // 2), g.y + bar // 2)
        if position > 0:
            time.sleep(0.3)
            self.x.press_keys(*["Right"] * position)

    def print_dialog(self, timeout=None):
        """Id of a shown window titled "Print" (Qt's print dialog), or None."""
        return self.x.wait_for_window(PRINT_DIALOG_TITLE, timeout or scaled(10))

    def dismiss_print_dialog(self, timeout=None):
        """Cancels an open print dialog (Escape); True when none is left."""
        dialog = self.x.wait_for_window(PRINT_DIALOG_TITLE, 0)
        if dialog is None:
            return True
        self.press_keys("Escape", window=dialog)
        return bool(wait_until(lambda: not self.x.find_windows(PRINT_DIALOG_TITLE),
                               timeout or scaled(10)))

    def screenshot(self, path, whole_screen=True):
        """A PNG of the whole screen, or of the main window's area only."""
        return self.x.screenshot(path, None if whole_screen else self.window_geometry())

    def _require_window(self):
        wid = self.window_id()
        if wid is None:
            raise LookupError(f"no window titled {WINDOW_TITLE!r}")
        return wid


class ShellTestCase(unittest.TestCase):
    """Gives each test a started ShellFixture as self.fx (options from fixture_options) and,
    when a test fails, keeps the shell's standard error and a screenshot."""

    fixture_options = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # the overall cap: a stuck class dumps its stacks and ends (its helpers die with it)
        faulthandler.dump_traceback_later(config.run_cap(), exit=True)

    @classmethod
    def tearDownClass(cls):
        faulthandler.cancel_dump_traceback_later()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        if not os.access(config.binary(), os.X_OK):
            # A run that tests no shell is a failure, never a row of skips that reads as OK.
            self.fail(f"no shell binary at {config.binary()}: build one (cmake -S . -B build && "
                      f"cmake --build build, from the repository's root) or name it in ORVANTA_DESKTOP_BIN")
        self.fx = ShellFixture(**{"locale": "C.UTF-8", **self.fixture_options})
        self.fx.start()
        self.addCleanup(self._finish)

    def _finish(self):
        if self._failed():
            self._keep_artifacts()
        self.fx.close()

    def _failed(self):
        # unittest offers no public "did this test fail" to a clean-up; the result object
        # has the answer (sub-tests are recorded under their parent test case)
        result = getattr(getattr(self, "_outcome", None), "result", None)
        for test, _ in list(getattr(result, "errors", [])) + list(getattr(result, "failures", [])):
            if test is self or getattr(test, "test_case", None) is self:
                return True
        return False

    def _keep_artifacts(self):
        directory = os.path.join(config.artifacts_dir(), self.id())
        os.makedirs(directory, exist_ok=True)
        try:
            if self.fx.shell is not None and self.fx.shell.running():
                self.fx.screenshot(os.path.join(directory, "screen.png"))
        except Exception:
            pass
        for i, run in enumerate(self.fx.runs, 1):
            shutil.copy(run.stderr_path, os.path.join(directory, f"stderr-run{i}.txt"))
        if self.fx.weston is not None and os.path.exists(self.fx.weston.log_path):
            shutil.copy(self.fx.weston.log_path, os.path.join(directory, "weston.log"))
        tail = self.fx.runs[-1].stderr_text().splitlines()[-40:] if self.fx.runs else []
        sys.stderr.write(f"\n--- {self.id()}: artifacts in {directory}; last stderr lines:\n"
                         + "\n".join(tail) + "\n")


class StartPageTestCase(ShellTestCase):
    """One shell per test, started and loaded on the start page."""

    def setUp(self):
        super().setUp()
        self.fx.launch()
        self.assertIsNotNone(self.fx.wait_for_report("load"), "the start page never loaded")

    def go_to(self, address):
        """A script navigation of the top-level page to an application page; returns the
        page's load report."""
        mark = self.fx.mark()
        self.fx.run_js(f"location.href = {address!r}")
        load = self.fx.wait_for_report(
            "load", after=mark, where=lambda r: r["page"] == address and r["framed"] == "false")
        self.assertIsNotNone(load, f"{address} did not load in the window")
        return load
