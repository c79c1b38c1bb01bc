"""An HTTP proxy on loopback for the engine: every CONNECT (any host, any port) is tunnelled
to the stand-in TLS server; a plain-http request in absolute form is logged and answered
with a small page, so a test can see that an http address was fetched in the window."""

import select
import socket
import socketserver
import threading
import time

from .events import EventLog
from .server import split_host

_MAX_HEADER = 64 * 1024


class _ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, proxy):
        self.proxy = proxy
        super().__init__(("127.0.0.1", 0), _ProxyHandler)


class _ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        proxy = self.server.proxy
        client = self.request
        client.settimeout(30)
        head, rest = _read_head(client)
        if head is None:
            return
        lines = head.decode("latin-1").split("\r\n")
        try:
            method, target, _version = lines[0].split(" ", 2)
        except ValueError:
            client.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        headers = {}
        for line in lines[1:]:
            name, sep, value = line.partition(":")
            if sep:
                headers[name.strip().lower()] = value.strip()
        if method.upper() == "CONNECT":
            host, port = split_host(target)
            if proxy.hanging:
                # A network that takes the connection and never answers, until it is let go.
                proxy.log.append({"type": "held", "host": host, "port": port or 443})
                while proxy.hanging and not proxy.stopping.is_set():
                    time.sleep(0.1)
            if proxy.refusing:
                # A network that is down: the proxy turns every tunnel away.
                proxy.log.append({"type": "refused", "host": host, "port": port or 443})
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            proxy.log.append({"type": "connect", "host": host, "port": port or 443})
            self._tunnel(client, rest, proxy)
        elif target.lower().startswith("http://"):
            length = int(headers.get("content-length") or 0)
            while len(rest) < length:
                chunk = client.recv(65536)
                if not chunk:
                    break
                rest += chunk
            proxy.log.append({"type": "plain-http", "method": method, "url": target,
                              "host": split_host(headers.get("host", ""))[0],
                              "headers": headers, "body": rest.decode("utf-8", "replace")})
            page = ("<!doctype html><title>plain http</title><p>Fetched over plain http: "
                    + target.replace("<", "&lt;") + "</p>").encode()
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                           b"Cache-Control: no-store\r\nConnection: close\r\n"
                           + f"Content-Length: {len(page)}\r\n\r\n".encode() + page)
        else:
            client.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

    def _tunnel(self, client, pending, proxy):
        try:
            upstream = socket.create_connection(("127.0.0.1", proxy.target_port), timeout=10)
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        proxy.track(upstream)
        proxy.track(client)
        try:
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if pending:
                upstream.sendall(pending)
            client.setblocking(True)
            upstream.setblocking(True)
            peers = {client: upstream, upstream: client}
            open_ends = {client, upstream}
            while open_ends and not proxy.stopping.is_set():
                readable, _, _ = select.select(list(open_ends), [], [], 0.5)
                for sock in readable:
                    try:
                        data = sock.recv(65536)
                    except OSError:
                        data = b""
                    if data:
                        try:
                            peers[sock].sendall(data)
                        except OSError:
                            return
                    else:
                        # pass the half-close on; the tunnel ends when both sides are done
                        open_ends.discard(sock)
                        try:
                            peers[sock].shutdown(socket.SHUT_WR)
                        except OSError:
                            pass
        finally:
            proxy.untrack(upstream)
            proxy.untrack(client)
            upstream.close()


def _read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        try:
            chunk = sock.recv(4096)
        except OSError:
            return None, b""
        if not chunk or len(data) > _MAX_HEADER:
            return None, b""
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head, rest


class ConnectProxy:
    def __init__(self, target_port, log=None):
        self.log = log or EventLog()
        self.target_port = target_port
        # True: every CONNECT is answered 502, as a network that is down would leave it.
        self.refusing = False
        # True: every CONNECT is held unanswered until this turns False again.
        self.hanging = False
        self.stopping = threading.Event()
        self._sockets = set()
        self._lock = threading.Lock()
        self._server = _ProxyServer(self)
        self.port = self._server.server_address[1]
        self._thread = None

    def track(self, sock):
        with self._lock:
            self._sockets.add(sock)

    def untrack(self, sock):
        with self._lock:
            self._sockets.discard(sock)

    def start(self):
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.2},
                                        name="stand-in-proxy", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self.stopping.set()
        if self._thread is not None:
            self._server.shutdown()
            self._thread.join(timeout=5)
            self._thread = None
        self._cut_tunnels()
        self._server.server_close()

    def go_down(self):
        """The network goes away: the tunnels open now are cut, and new ones are refused
        (set refusing back to False for it to return)."""
        self.refusing = True
        self._cut_tunnels()

    def _cut_tunnels(self):
        with self._lock:
            for sock in list(self._sockets):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def connects(self):
        return self.log.snapshot(lambda r: r.get("type") == "connect")

    def refused(self):
        return self.log.snapshot(lambda r: r.get("type") == "refused")

    def held(self):
        return self.log.snapshot(lambda r: r.get("type") == "held")

    def plain_http(self):
        return self.log.snapshot(lambda r: r.get("type") == "plain-http")
