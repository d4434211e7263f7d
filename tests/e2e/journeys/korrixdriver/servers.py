"""Servers a journey starts on loopback (127.0.0.1, ports the system chooses): pages over HTTP
or HTTPS, and the self-signed certificates for the latter."""

import base64
import hashlib
import http.server
import os
import socketserver
import ssl
import subprocess
import threading
import time

from .common import WAIT, run

__all__ = [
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
