"""The engine's remote debugging protocol, for tests that must look into a document no page
script can reach (the engine's error document, where the shell writes its offline page).
Only a test turns it on, with the engine flag --remote-debugging-port; the shell never does.
A small WebSocket client of the standard library's, enough for one request at a time."""

import base64
import json
import os
import socket
import struct
import urllib.parse
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DevTools:
    def __init__(self, port):
        self.port = port

    def pages(self):
        """[{url, webSocketDebuggerUrl, ...}] of the engine's top-level pages."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=10) as answer:
            return [t for t in json.load(answer) if t.get("type") == "page"]

    def evaluate(self, page, expression, timeout=10):
        """Runs expression in the page's main world (awaiting a promise) and returns its value,
        or raises RuntimeError with the exception the page threw."""
        reply = self._call(page["webSocketDebuggerUrl"], "Runtime.evaluate", {
            "expression": expression, "awaitPromise": True, "returnByValue": True}, timeout)
        if "exceptionDetails" in reply:
            raise RuntimeError(json.dumps(reply["exceptionDetails"]))
        return reply["result"].get("value")

    def evaluate_watching(self, page, domain, expression, timeout=10):
        """Turns on a domain of events ("Network"), runs expression as evaluate does and returns
        (its value, the domain's events that came meanwhile as {method, params})."""
        events = []
        reply = self._call(page["webSocketDebuggerUrl"], "Runtime.evaluate", {
            "expression": expression, "awaitPromise": True, "returnByValue": True}, timeout,
            before=(f"{domain}.enable", {}), events=events)
        if "exceptionDetails" in reply:
            raise RuntimeError(json.dumps(reply["exceptionDetails"]))
        return reply["result"].get("value"), events

    def _call(self, ws_url, method, params, timeout, before=None, events=None):
        address = urllib.parse.urlparse(ws_url)
        with socket.create_connection((address.hostname, address.port), timeout=timeout) as sock:
            key = base64.b64encode(os.urandom(16)).decode()
            sock.sendall((f"GET {address.path} HTTP/1.1\r\nHost: {address.netloc}\r\n"
                          "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                          f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = sock.recv(1)
                if not chunk:
                    raise ConnectionError("the debugging server closed the connection")
                head += chunk
            if b" 101 " not in head.split(b"\r\n", 1)[0]:
                raise ConnectionError(head.decode(errors="replace"))
            if before:
                # a command whose answer is awaited first, such as the enabling of events
                self._send(sock, json.dumps({"id": 0, "method": before[0], "params": before[1]}).encode())
                while json.loads(self._receive(sock)).get("id") != 0:
                    pass
            self._send(sock, json.dumps({"id": 1, "method": method, "params": params}).encode())
            while True:
                message = json.loads(self._receive(sock))
                if "method" in message and events is not None:
                    events.append({"method": message["method"], "params": message.get("params", {})})
                if message.get("id") == 1:
                    if "error" in message:
                        raise RuntimeError(json.dumps(message["error"]))
                    return message["result"]

    @staticmethod
    def _send(sock, payload):
        mask = os.urandom(4)
        size = len(payload)
        if size < 126:
            header = struct.pack("!BB", 0x81, 0x80 | size)
        elif size < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, size)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, size)
        sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    @staticmethod
    def _receive(sock):
        def exactly(n):
            data = b""
            while len(data) < n:
                chunk = sock.recv(n - len(data))
                if not chunk:
                    raise ConnectionError("the debugging server closed the connection")
                data += chunk
            return data

        message = b""
        while True:
            first, second = exactly(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack("!H", exactly(2))[0]
            elif size == 127:
                size = struct.unpack("!Q", exactly(8))[0]
            payload = exactly(size)
            if first & 0x0F in (0x1, 0x0):
                message += payload
                if first & 0x80:
                    return message.decode()
