"""The programs the benchmark compares, and how each one is started in front of the
stand-in application."""

import os
import shutil

APP_HOST = "app.orvanta.com"
START_PATH = "/projeler"
START_URL = f"https://{APP_HOST}{START_PATH}"
CHROMIUM = "/usr/bin/chromium"


class Program:
    """name: column heading; window_title: what the program's main window is called (to
    close it as a user does, so that a reused profile is left in order)."""

    def __init__(self, name, binary, window_title):
        self.name = name
        self.binary = binary
        self.window_title = window_title

    def argv(self, fx, account):
        raise NotImplementedError

    def env(self, fx, account):
        # The harness's environment (display, bus, proxy flags for Qt WebEngine, no
        # sandbox as root), with this program's own user account.
        return fx.shell_env(account.env())


class Shell(Program):
    def __init__(self, binary):
        super().__init__("shell", binary, "Orvanta")

    def argv(self, fx, account):
        return [self.binary]


class Floor(Program):
    def __init__(self, binary):
        super().__init__("floor", binary, "Floor")

    def argv(self, fx, account):
        return [self.binary, START_URL]


class Chromium(Program):
    """What a user would run instead: the browser's application mode, with the same proxy
    and no extras that a fresh browser does in the background."""

    def __init__(self, binary=CHROMIUM):
        super().__init__("chromium", binary, "Projeler")

    def argv(self, fx, account):
        argv = [self.binary, "--app=" + START_URL,
                "--proxy-server=http://127.0.0.1:%d" % fx.proxy.port,
                "--ignore-certificate-errors",
                "--user-data-dir=" + os.path.join(account.root, "chromium-profile"),
                "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-default-apps", "--password-store=basic",
                "--window-size=1280,820"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # it refuses to run as root otherwise
        return argv


def chromium_binary():
    """The installed Chromium, or None."""
    if os.access(CHROMIUM, os.X_OK):
        return CHROMIUM
    return shutil.which("chromium")
