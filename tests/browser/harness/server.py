"""The stand-in web application: a threaded HTTPS server on loopback, virtual-hosted by
the Host header, that logs every request per host and records the pages' reports."""

import http.server
import json
import mimetypes
import os
import posixpath
import select
import socketserver
import ssl
import subprocess
import threading
import time
import urllib.parse

from .events import EventLog

# Hosts the certificate names. The engine runs with --ignore-certificate-errors unless a test
# asks it to verify, so this mostly matters to clients that verify, such as the harness's own
# self-check.
CERT_HOSTS = (
    "app.orvanta.com",
    "orvanta.com",
    "*.orvanta.com",
    "orvanta.supabase.co",
    "*.supabase.co",
    "www.youtube-nocookie.com",
    "player.vimeo.com",
    "example.org",
    "*.example.org",
    "localhost",
)

COMMAND_POLL_SECONDS = 5.0


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=30)


def make_authority(directory):
    """Writes a fresh certificate authority (a company's own, as far as the engine can tell)
    and its key into directory; returns their paths."""
    cert = os.path.join(directory, "authority.crt")
    key = os.path.join(directory, "authority.key")
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", cert, "-days", "7", "-subj", "/O=Orvanta stand-in/CN=stand-in company authority",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return cert, key


def make_certificate(directory, hosts=CERT_HOSTS, authority=None):
    """Writes a fresh certificate and key into directory, self-signed or, given an authority's
    (certificate, key), issued by it; returns their paths."""
    cert = os.path.join(directory, "server.crt")
    key = os.path.join(directory, "server.key")
    san = ",".join(["DNS:" + h for h in hosts] + ["IP:127.0.0.1"])
    if authority is None:
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", key, "-out", cert, "-days", "7", "-subj", "/CN=orvanta stand-in",
                 "-addext", "subjectAltName=" + san)
        return cert, key
    request = os.path.join(directory, "server.csr")
    _openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", request, "-subj", "/CN=orvanta stand-in")
    extensions = os.path.join(directory, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=" + san + "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    _openssl("x509", "-req", "-in", request, "-CA", authority[0], "-CAkey", authority[1], "-CAcreateserial",
             "-out", cert, "-days", "7", "-extfile", extensions)
    return cert, key


def split_host(host_header):
    """'App.Orvanta.com:8443' -> ('app.orvanta.com', 8443); no port gives None."""
    host = (host_header or "").strip().lower()
    port = None
    if host.startswith("["):
        end = host.find("]")
        name, rest = host[1:end], host[end + 1:]
        if rest.startswith(":") and rest[1:].isdigit():
            port = int(rest[1:])
        return name, port
    if ":" in host:
        name, _, tail = host.rpartition(":")
        if tail.isdigit():
            return name, int(tail)
    return host, port


class _TLSServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, site, tls_context):
        self.site = site
        self.tls_context = tls_context
        super().__init__(("127.0.0.1", 0), _SiteHandler)

    def finish_request(self, request, client_address):
        # The handshake runs in the worker thread, so a stalled client never blocks accept().
        request.settimeout(30)
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


class _SiteHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvantaStandIn/1"

    def log_message(self, format, *args):  # the request log replaces the console noise
        pass

    def do_GET(self):
        self._handle()

    def do_HEAD(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def _handle(self):
        site = self.server.site
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        host, port = split_host(self.headers.get("Host"))
        record = site.log.append({
            "type": "request",
            "host": host,
            "port": port,
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        })
        status = site.respond(self, host, body, record)
        record["status"] = status

    # Helpers used by StandInSite.respond
    def send_body(self, status, content_type, data, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        return status

    def peer_gone(self):
        """True when the client closed the connection (or sent more than we wait for)."""
        try:
            readable, _, _ = select.select([self.connection], [], [], 0)
        except (OSError, ValueError):
            return True
        return bool(readable)


class StandInSite:
    """Serves tests/browser/site: site/app for the application host, site/<host> when such a
    folder exists, and site/_default (a generic page for any path) for every other host."""

    def __init__(self, site_dir, app_host, log):
        self.site_dir = os.path.abspath(site_dir)
        self.app_host = app_host
        self.log = log
        # path -> the application's page served in its place, so that a test can start the
        # shell on a page of its own (the start page's path is built in)
        self.stand_ins = {}
        self._commands = []
        self._command_ids = iter(range(1, 1 << 30))
        self._command_cond = threading.Condition()

    # ---------------------------------------------------------------- routing
    def root_for(self, host):
        if host == self.app_host:
            return os.path.join(self.site_dir, "app")
        own = os.path.join(self.site_dir, host)
        if host and not host.startswith(("_", ".")) and os.path.isdir(own):
            return own
        return os.path.join(self.site_dir, "_default")

    def respond(self, handler, host, body, record):
        parts = urllib.parse.urlsplit(handler.path)
        path = urllib.parse.unquote(parts.path) or "/"
        query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        if path == "/__report":
            params = {k: v[-1] for k, v in query.items()}
            params.update({"_host": host, "_body": body.decode("utf-8", "replace"),
                           "_request": record["_seq"]})
            params.setdefault("kind", "")
            params["type"] = "report"
            self.log.append(params)
            return handler.send_body(204, "text/plain", b"")
        if path == "/__redirect":
            target = query.get("to", ["/"])[-1]
            status = int(query.get("status", ["302"])[-1])
            return handler.send_body(status, "text/plain", b"", [("Location", target)])
        if path == "/__setcookie":
            name = query.get("name", ["ov_server"])[-1]
            value = query.get("value", ["1"])[-1]
            max_age = query.get("max_age", ["31536000"])[-1]
            cookie = f"{name}={value}; Max-Age={max_age}; Path=/; Secure; SameSite=Lax"
            # the body is the Cookie header the request came with: what the engine's cookie
            # store held when it sent the request
            sent = handler.headers.get("Cookie", "").encode()
            return handler.send_body(200, "text/plain", sent, [("Set-Cookie", cookie), ("Cache-Control", "no-store")])
        if path == "/__command":
            return self._serve_command(handler, host)
        if path == "/__trickle":
            return self._serve_trickle(handler, query)
        if path == "/__delay":
            # /__delay?seconds=S&page=/path: the host's page at that path, after S seconds
            time.sleep(min(float(query.get("seconds", ["1"])[-1]), 30.0))
            return self._serve_file(handler, self.root_for(host), query.get("page", ["/"])[-1], fallback=True)
        if path.startswith("/__static/"):
            return self._serve_file(handler, os.path.join(self.site_dir, "_shared"),
                                    path[len("/__static"):], fallback=False)
        if path == "/favicon.ico":
            return handler.send_body(404, "text/plain", b"no icon")
        if host == self.app_host:
            path = self.stand_ins.get(path, path)
        return self._serve_file(handler, self.root_for(host), path, fallback=True)

    @staticmethod
    def _serve_trickle(handler, query):
        """A download sent slowly: /__trickle?name=report.csv&size=BYTES&seconds=S[&fill=x]
        sends size bytes of the fill character as an attachment, in twenty steps over about
        S seconds; with &cut=1 the connection is closed halfway, short of the length."""
        name = query.get("name", ["download.bin"])[-1]
        size = int(query.get("size", ["100000"])[-1])
        seconds = float(query.get("seconds", ["3"])[-1])
        fill = query.get("fill", ["x"])[-1].encode()[:1] or b"x"
        cut = query.get("cut", ["0"])[-1] == "1"
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(size))
        handler.send_header("Content-Disposition", f'attachment; filename="{name}"')
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        steps = 20
        sent = 0
        for step in range(steps):
            if cut and step == steps // 2:
                handler.close_connection = True
                handler.connection.close()
                break
            chunk = size // steps if step < steps - 1 else size - sent
            try:
                handler.wfile.write(fill * chunk)
                handler.wfile.flush()
            except OSError:  # the download was cancelled, or the shell went away
                break
            sent += chunk
            time.sleep(seconds / steps)
        return 200

    def _resolve(self, root, path):
        clean = posixpath.normpath("/" + path.lstrip("/"))
        if "/." in clean:
            return None
        base = os.path.join(root, clean.lstrip("/"))
        for candidate in (base, os.path.join(base, "index.html"), base + ".html"):
            if os.path.isfile(candidate):
                return candidate
        return None

    def _serve_file(self, handler, root, path, fallback):
        file_path = self._resolve(root, path)
        direct = file_path is not None
        status = 200
        if file_path is None and fallback:
            if root.endswith(os.sep + "_default"):
                # every path of another host shows the generic page, as a real site would
                file_path = os.path.join(root, "index.html")
            else:
                # an application route below a page (/projeler/42) shows that page, as the
                # web application's own router would; anything else is a 404 that still reports
                first = path.strip("/").split("/")[0]
                file_path = self._resolve(root, first) if first else None
                if file_path is None:
                    status = 404
                    file_path = os.path.join(self.site_dir, "_default", "index.html")
        if file_path is None:
            return handler.send_body(404, "text/plain", b"not found")
        with open(file_path, "rb") as f:
            data = f.read()
        content_type = mimetypes.guess_type(file_path)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        extra = []
        if direct and path.startswith("/api/files/"):
            extra.append(("Content-Disposition",
                          f'attachment; filename="{os.path.basename(file_path)}"'))
        return handler.send_body(status, content_type, data, extra)

    # ---------------------------------------------------------------- command channel
    def queue_command(self, js, host=None):
        with self._command_cond:
            command = {"id": str(next(self._command_ids)), "js": js, "host": host}
            self._commands.append(command)
            self._command_cond.notify_all()
        return command["id"]

    def drop_commands(self):
        with self._command_cond:
            self._commands.clear()

    def _take_command(self, host):
        for i, command in enumerate(self._commands):
            if command["host"] in (None, host):
                return self._commands.pop(i)
        return None

    def _serve_command(self, handler, host):
        deadline = time.monotonic() + COMMAND_POLL_SECONDS
        command = None
        with self._command_cond:
            while command is None:
                # a page that was left has dropped its poll; never hand it a command
                if handler.peer_gone():
                    handler.close_connection = True
                    return 499
                command = self._take_command(host)
                remaining = deadline - time.monotonic()
                if command is None:
                    if remaining <= 0:
                        break
                    self._command_cond.wait(min(remaining, 0.25))
        if command is None:
            return handler.send_body(204, "text/plain", b"")
        data = json.dumps({"id": command["id"], "js": command["js"]}).encode()
        try:
            return handler.send_body(200, "application/json", data)
        except OSError:
            with self._command_cond:
                self._commands.insert(0, command)
            raise


class SiteServer:
    """Owns the TLS server thread. Start with start(); the port is then in .port."""

    def __init__(self, site_dir, app_host, cert_dir, log=None, authority=False):
        """With authority, the certificate is issued by a fresh authority of its own, whose
        certificate is then in .authority (else None)."""
        self.log = log or EventLog()
        self.site = StandInSite(site_dir, app_host, self.log)
        self.app_host = app_host
        issuer = make_authority(cert_dir) if authority else None
        self.authority = issuer[0] if issuer else None
        self.cert, self.key = make_certificate(cert_dir, authority=issuer)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, self.key)
        context.set_alpn_protocols(["http/1.1"])
        self._httpd = _TLSServer(self.site, context)
        self.port = self._httpd.server_address[1]
        self._thread = None

    def start(self):
        self._thread = threading.Thread(target=self._httpd.serve_forever,
                                        kwargs={"poll_interval": 0.2},
                                        name="stand-in-https", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._thread is not None:
            self._httpd.shutdown()
            self._thread.join(timeout=5)
            self._thread = None
        self._httpd.server_close()

    # ---------------------------------------------------------------- queries
    def requests(self, host=None):
        return self.log.snapshot(lambda r: r.get("type") == "request"
                                 and (host is None or r["host"] == host))

    def reports(self, kind=None):
        return self.log.snapshot(lambda r: r.get("type") == "report"
                                 and (kind is None or r["kind"] == kind))
