"""A headless Wayland compositor (Debian's weston, headless backend) for running the shell on
Qt's Wayland platform, and a reader of the client's own protocol trace (WAYLAND_DEBUG=client
writes every request and event the shell's connection carries to its standard error)."""

import array
import os
import re
import selectors
import shutil
import socket
import struct
import subprocess
import threading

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
# (libwayland 1.21, Debian 12), or "[1234.567] {Default Queue}  -> xdg_toplevel#21.set_app_id(...)"
# (1.23, Debian 13: the event queue's name, and "#" before an object's id).
_REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+(?:\{[^}]*\}\s+)?->\s+(\w+)[@#](\d+)\.(\w+)\((.*)\)\s*$")
# An object in the trace: "xdg_surface@20" or "xdg_surface#20"
OBJECT_ID = r"[@#](\d+)"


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


def new_objects(trace, interface):
    """Ids of the objects of that interface the client created, in order."""
    pattern = re.compile(r"new id " + re.escape(interface) + OBJECT_ID)
    return [int(m.group(1)) for r in requests(trace) for m in [pattern.search(r[3])] if m]


def toplevel_titled(trace, title):
    """Id of the last xdg_toplevel the client gave that title, or None."""
    quoted = '"' + title + '"'
    titled = [r[1] for r in requests(trace, "xdg_toplevel", "set_title") if r[3] == quoted]
    return titled[-1] if titled else None


_HEADER = struct.Struct("<II")
# xdg_toplevel's events, by opcode
XDG_TOPLEVEL_CLOSE = 1


class CompositorRelay:
    """A socket the shell connects to in place of the compositor's, passing both directions
    through unchanged, file descriptors included, so that the compositor's side can say one
    thing more: an event (such as xdg_toplevel.close, what a compositor sends when the user
    closes a window through it) put between two of the compositor's own messages.

    headless weston has no seat and no outside command to close a window; this gives the
    shell the same bytes a desktop's compositor would send."""

    _MAX_FDS = 253

    def __init__(self, runtime_dir, upstream, socket_name="wayland-orvanta-relay"):
        self.upstream = os.path.join(runtime_dir, upstream)
        self.socket = socket_name
        self.path = os.path.join(runtime_dir, socket_name)
        self._listener = None
        self._pending = []          # events to send to the client, whole messages
        self._lock = threading.Lock()
        self._wake_r = self._wake_w = None
        self._thread = None
        self._stopping = False

    def start(self):
        if os.path.exists(self.path):
            os.unlink(self.path)
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(4)
        self._wake_r, self._wake_w = os.pipe()
        self._thread = threading.Thread(target=self._run, name="wayland-relay", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping = True
        if self._wake_w is not None:
            os.write(self._wake_w, b"x")
        if self._thread is not None:
            self._thread.join(5)
        for fd in (self._wake_r, self._wake_w):
            if fd is not None:
                os.close(fd)
        self._wake_r = self._wake_w = None
        if self._listener is not None:
            self._listener.close()
            self._listener = None

    def send_event(self, object_id, opcode, payload=b""):
        """Queues one event for every connected client, sent at the next message boundary."""
        message = _HEADER.pack(object_id, ((_HEADER.size + len(payload)) << 16) | opcode) + payload
        with self._lock:
            self._pending.append(message)
        os.write(self._wake_w, b"x")

    def _run(self):
        sel = selectors.DefaultSelector()
        sel.register(self._listener, selectors.EVENT_READ, ("accept", None))
        sel.register(self._wake_r, selectors.EVENT_READ, ("wake", None))
        pairs = []   # [client, server, bytes from the server not yet a whole message, fds]
        try:
            while not self._stopping:
                for key, _ in sel.select(timeout=1):
                    what, pair = key.data
                    if what == "accept":
                        client, _ = self._listener.accept()
                        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                        try:
                            server.connect(self.upstream)
                        except OSError:
                            client.close()
                            continue
                        pair = [client, server, b"", []]
                        pairs.append(pair)
                        sel.register(client, selectors.EVENT_READ, ("from-client", pair))
                        sel.register(server, selectors.EVENT_READ, ("from-server", pair))
                    elif what == "wake":
                        os.read(self._wake_r, 64)
                    elif not self._forward(what, pair):
                        for s in pair[:2]:
                            sel.unregister(s)
                        self._close(pair)
                        pairs.remove(pair)
                with self._lock:
                    pending, self._pending = self._pending, []
                for pair in pairs:
                    for message in pending:
                        # only between whole messages of the compositor's
                        if not pair[2]:
                            try:
                                pair[0].sendall(message)
                            except OSError:
                                pass  # the client has gone; its end is seen on the next read
                        else:
                            with self._lock:
                                self._pending.append(message)
        finally:
            for pair in pairs:
                self._close(pair)
            sel.close()

    @staticmethod
    def _close(pair):
        for s in pair[:2]:
            s.close()
        for fd in pair[3]:
            os.close(fd)
        pair[3] = []

    def _forward(self, what, pair):
        client, server = pair[0], pair[1]
        source, sink = (client, server) if what == "from-client" else (server, client)
        try:
            data, ancillary, _, _ = source.recvmsg(65536, socket.CMSG_SPACE(self._MAX_FDS * 4))
        except OSError:
            return False
        fds = []
        for level, kind, body in ancillary:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                fds.extend(array.array("i", body[: len(body) - len(body) % 4]))
        if what == "from-server":
            # held until the messages they came with are passed on
            pair[3].extend(fds)
            fds = []
        try:
            if not data:
                return False
            if what == "from-client":
                self._send(sink, data, fds)
                return True
            buffered = pair[2] + data
            whole = 0
            while len(buffered) - whole >= _HEADER.size:
                size = _HEADER.unpack_from(buffered, whole)[1] >> 16
                if size < _HEADER.size or len(buffered) - whole < size:
                    break
                whole += size
            if whole:
                held, pair[3] = pair[3], []
                try:
                    self._send(sink, buffered[:whole], held)
                finally:
                    for fd in held:
                        os.close(fd)
            pair[2] = buffered[whole:]
            return True
        except OSError:
            return False
        finally:
            for fd in fds:
                os.close(fd)

    @staticmethod
    def _send(sink, data, fds):
        if fds:
            sent = sink.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
            data = data[sent:]
        if data:
            sink.sendall(data)
