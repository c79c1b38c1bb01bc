"""A private D-Bus session bus, and the stand-in file manager that answers on it."""

import json
import os
import select
import subprocess
import sys
import time

from . import procs

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _read_line(stream, timeout):
    """One line from a pipe, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream.fileno()
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return None
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            return None
        chunk = os.read(fd, 1)
        if not chunk:
            return data.decode() if data else None
        data += chunk
    return data.decode().rstrip("\n")


class SessionBus:
    """dbus-daemon with no service activation, so that nothing but what a test starts can
    answer on it."""

    def __init__(self, directory):
        self.directory = directory
        self.socket = os.path.join(directory, "bus")
        self.address = "unix:path=" + self.socket
        self.config = os.path.join(directory, "session.conf")
        with open(self.config, "w") as f:
            f.write(_CONFIG.replace("{socket}", self.socket))
        self.proc = None

    def start(self, timeout=10):
        self.proc = procs.spawn(["dbus-daemon", "--config-file=" + self.config, "--nofork",
                                 "--print-address=1"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = _read_line(self.proc.stdout, timeout)
        if not line:
            self.stop()
            raise RuntimeError("dbus-daemon did not start")
        return self

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc)
            self.proc.stdout.close()
            self.proc = None


class FileManagerStandIn:
    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "filemanager_service.py")

    def __init__(self, bus, log_path, fail=False, delay=0, python=None):
        self.bus = bus
        self.log_path = log_path
        self.fail = fail
        self.delay = delay
        self.python = python or os.environ.get("ORVANTA_PYTHON") or sys.executable
        self.proc = None
        open(self.log_path, "a").close()

    def start(self, timeout=15):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address)
        argv = [self.python, self.SCRIPT, self.log_path] + (["--fail"] if self.fail else [])
        if self.delay:
            argv += ["--delay", str(self.delay)]
        self.proc = procs.spawn(argv, env=env, stdout=subprocess.PIPE)
        line = _read_line(self.proc.stdout, timeout)
        if line != "ready":
            self.stop()
            raise RuntimeError(f"file manager stand-in did not start ({line!r})")
        return self

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc)
            self.proc.stdout.close()
            self.proc = None

    def calls(self):
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
