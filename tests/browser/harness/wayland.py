"""A headless Wayland compositor (Debian's weston, headless backend) for running the shell on
Qt's Wayland platform, and a reader of the client's own protocol trace (WAYLAND_DEBUG=client
writes every request and event the shell's connection carries to its standard error)."""

import os
import re
import shutil
import subprocess

from . import procs
from .events import wait_until


class WestonUnavailable(RuntimeError):
    """weston is not installed here or did not start: the reason says which."""


class HeadlessWeston:
    """weston --backend=headless-backend.so on a socket in runtime_dir (the XDG_RUNTIME_DIR
    the shell gets), with one output of the given size in device pixels and scale."""

    def __init__(self, runtime_dir, log_path, width=2560, height=1600, scale=1, socket="wayland-orvanta"):
        self.runtime_dir = runtime_dir
        self.log_path = log_path
        self.width, self.height, self.scale = width, height, scale
        self.socket = socket
        self.proc = None

    def start(self, timeout=20):
        program = shutil.which("weston")
        if program is None:
            raise WestonUnavailable("weston is not installed (Debian package weston)")
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "WAYLAND_DEBUG")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        with open(self.log_path, "wb") as log:
            # its own process group: weston starts helper clients (its panel, a keyboard)
            self.proc = procs.spawn(
                [program, "--backend=headless-backend.so", "--no-config", "--idle-time=0",
                 f"--socket={self.socket}", f"--width={self.width}", f"--height={self.height}",
                 f"--scale={self.scale}"],
                env=env, stdout=log, stderr=subprocess.STDOUT, new_group=True)
        path = os.path.join(self.runtime_dir, self.socket)
        if not wait_until(lambda: os.path.exists(path) or self.proc.poll() is not None, timeout, interval=0.1) \
                or self.proc.poll() is not None:
            tail = self.log_tail()
            self.stop()
            raise WestonUnavailable("weston did not start: " + tail)
        return self

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc, grace=5, group=True)
            self.proc = None

    def log_tail(self, lines=8):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return " | ".join(f.read().splitlines()[-lines:])
        except OSError:
            return "(no log)"

    def client_env(self, trace=True):
        """What the shell needs to show on this compositor with Qt's Wayland platform, and no
        X display to fall back on."""
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.socket,
               "XDG_RUNTIME_DIR": self.runtime_dir, "XDG_SESSION_TYPE": "wayland", "DISPLAY": ""}
        if trace:
            env["WAYLAND_DEBUG"] = "client"
        return env


# One request of the trace: "[1234.567]  -> xdg_toplevel@21.set_app_id("app.orvanta.desktop")"
_REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+->\s+(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def requests(trace, interface=None, name=None):
    """(interface, object id, request, argument text) of each request the client sent, in order."""
    found = []
    for line in trace.splitlines():
        m = _REQUEST.match(line)
        if m and (interface is None or m.group(1) == interface) and (name is None or m.group(3) == name):
            found.append((m.group(1), int(m.group(2)), m.group(3), m.group(4)))
    return found


def int_arguments(text):
    return tuple(int(part) for part in text.split(","))
