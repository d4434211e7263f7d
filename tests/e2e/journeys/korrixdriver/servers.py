"""Servers a journey starts on loopback (127.0.0.1, ports the system chooses): pages over HTTP
or HTTPS, and the self-signed certificates for the latter."""

import base64
import hashlib
import http.server
import os
import shutil
import socket
import socketserver
import ssl
import subprocess
import tempfile
import threading
import time

from .common import WAIT, end_process, run

__all__ = [
    "Nginx",
    "NGINX",
    "PageServer",
    "self_signed_certificate",
    "public_key_hash",
]


class PageServer:
    """An HTTP server on 127.0.0.1 serving pages from a dict (path -> (type, bytes)) and
    recording each request's path and headers. With tls=(certificate, key) it speaks HTTPS
    with that certificate; a client that refuses the certificate gets no page."""

    def __init__(self, pages=None, tls=None):
        self.pages = dict(pages or {})
        # path -> seconds the server waits before it answers (a slow page to stop).
        self.delays = {}
        # path -> seconds between two 16 KiB pieces of its body (a slow download to follow).
        self.paces = {}
        self.requests = []
        # The paths forms were sent to (POST), in arrival order.
        self.posts = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.path, dict(self.headers)))
                delay = owner.delays.get(self.path.split("?")[0], 0)
                if delay:
                    time.sleep(min(delay, WAIT))
                page = owner.pages.get(self.path.split("?")[0])
                if page is None:
                    self.send_error(404)
                    return
                ctype, body = page
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                pace = owner.paces.get(self.path.split("?")[0], 0)
                if not pace:
                    self.wfile.write(body)
                    return
                # Piece by piece, for no longer than any wait: the client may go meanwhile.
                end = time.monotonic() + WAIT
                for i in range(0, len(body), 16384):
                    if time.monotonic() > end:
                        return
                    self.wfile.write(body[i:i + 16384])
                    self.wfile.flush()
                    time.sleep(pace)

            def do_POST(self):
                # A form sent: recorded with its path, answered as a GET of that path is.
                length = int(self.headers.get("Content-Length", "0") or "0")
                self.rfile.read(min(length, 1 << 20))
                owner.posts.append(self.path)
                self.do_GET()

            def log_message(self, *args):
                pass

            def handle(self):
                # A page the browser stopped waiting for ends its connection early.
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError):
                    pass

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        scheme = "http"
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            # The handshake runs in the accepting thread; a refused certificate ends it there
            # with an error the server drops.
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
            scheme = "https"
        self.base = "%s://127.0.0.1:%d" % (scheme, self.httpd.server_address[1])
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def page(self, path, title, body="", colour="#ffffff"):
        """Serves a small HTML page with this title and background colour; returns its address."""
        html = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
                "<body style='margin:0;background:%s;font:20px sans-serif'>%s</body></html>" % (title, colour, body))
        self.pages[path] = ("text/html; charset=utf-8", html.encode("utf-8"))
        return self.base + path

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def self_signed_certificate(folder, name):
    """A new key and a self-signed certificate for 127.0.0.1, made with openssl in folder;
    returns (certificate, key) paths. No browser trusts it unless told to."""
    certificate, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    return certificate, key


def public_key_hash(certificate):
    """The base64 SHA-256 of a certificate's public key (its SPKI), as the engine's
    --ignore-certificate-errors-spki-list names a certificate it is to accept."""
    der = subprocess.run(["sh", "-c", 'openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der',
                          "sh", certificate], stdout=subprocess.PIPE, check=True, timeout=WAIT).stdout
    return base64.b64encode(hashlib.sha256(der).digest()).decode()


# The web server an update publisher would use (Debian's nginx-light), None when missing.
NGINX = shutil.which("nginx") or next((p for p in ("/usr/sbin/nginx",) if os.access(p, os.X_OK)), None)

_NGINX_CONF = """daemon off;
master_process off;
worker_processes 1;
pid %(work)s/nginx.pid;
error_log %(work)s/error.log warn;
events { worker_connections 1024; }
http {
    log_format korrix '$status $request_method $uri $bytes_sent "$http_if_none_match" "$http_if_modified_since"';
    access_log %(work)s/access.log korrix;
    client_body_temp_path %(work)s/body;
    proxy_temp_path %(work)s/proxy;
    fastcgi_temp_path %(work)s/fastcgi;
    uwsgi_temp_path %(work)s/uwsgi;
    scgi_temp_path %(work)s/scgi;
    types { text/plain cfg; application/octet-stream twb; }
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 5;
    server {
        listen 127.0.0.1:%(port)d;
        server_name localhost;
        location %(prefix)s { alias %(root)s/; }
    }
}
"""


class Nginx:
    """nginx on 127.0.0.1 (a free port) serving the files of root under prefix, as a
    publisher's static web server does: ETag and Last-Modified on every file, 304 to a
    conditional request for an unchanged one. Everything it writes (its pid, logs and
    temporary files) stays in a folder of its own; it runs in the foreground as one process
    (no master, so no change of user when root starts it), is bounded by the caller's
    close() and killed if it does not end. The access log has one line per request:
    status, method, path, bytes sent, If-None-Match, If-Modified-Since."""

    def __init__(self, root, prefix="/dir/"):
        if not NGINX:
            raise RuntimeError("nginx is not installed")
        self.work = tempfile.mkdtemp(prefix="korrix-nginx-")
        self.proc = None
        for _ in range(5):
            with socket.socket() as s:
                s.bind(("127.0.0.1", 0))
                port = s.getsockname()[1]
            conf = os.path.join(self.work, "nginx.conf")
            with open(conf, "w") as f:
                f.write(_NGINX_CONF % {"work": self.work, "port": port, "prefix": prefix,
                                       "root": os.path.abspath(root)})
            self.proc = subprocess.Popen([NGINX, "-p", self.work, "-c", conf, "-e", os.path.join(self.work, "error.log")],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._answers(port):
                self.port = port
                self.base = "http://127.0.0.1:%d" % port
                return
            # Another program took the port meanwhile: try another.
            self._end()
        raise RuntimeError("nginx did not start: %s" % self.errors())

    def _answers(self, port):
        end = time.monotonic() + WAIT
        while time.monotonic() < end and self.proc.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        return False

    def errors(self):
        try:
            with open(os.path.join(self.work, "error.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def log(self):
        """The requests so far: (status, method, path, bytes sent, If-None-Match,
        If-Modified-Since), "-" for a header not sent."""
        try:
            with open(os.path.join(self.work, "access.log"), errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        entries = []
        for line in lines:
            head, _, rest = line.partition(' "')
            status, method, path, sent = head.split(" ")
            # nginx writes a quote inside a value as \x22.
            none_match, _, since = (v.replace("\\x22", '"') for v in rest.rstrip('"').partition('" "'))
            entries.append((int(status), method, path, int(sent), none_match, since))
        return entries

    def _end(self):
        if self.proc:
            end_process(self.proc)

    def close(self):
        self._end()
        shutil.rmtree(self.work, ignore_errors=True)
