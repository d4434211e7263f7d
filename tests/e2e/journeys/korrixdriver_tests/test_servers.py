"""The page servers the journeys start on loopback, and their certificates."""

import base64
import hashlib
import os
import re
import shutil
import socket
import ssl
import subprocess
import unittest
import urllib.error
import urllib.request

from korrixdriver import servers

from .support import TempFolder


def get(url, headers=None, context=None):
    """(status, headers, body) of a GET; an error status is an answer too."""
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10, context=context) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


class PageServer(unittest.TestCase):
    def setUp(self):
        self.server = servers.PageServer({"/raw.bin": ("application/octet-stream", b"\0\1\2")})
        self.addCleanup(self.server.close)

    def test_listens_on_loopback_only(self):
        self.assertRegex(self.server.base, r"^http://127\.0\.0\.1:\d+$")
        self.assertEqual(self.server.httpd.server_address[0], "127.0.0.1")

    def test_serves_a_page_of_this_title_and_colour(self):
        address = self.server.page("/uno.html", "Título uno", "<p>hola</p>", "#102030")
        self.assertEqual(address, self.server.base + "/uno.html")
        status, headers, body = get(address)
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "text/html; charset=utf-8")
        self.assertEqual(headers["Cache-Control"], "no-store")
        self.assertEqual(int(headers["Content-Length"]), len(body))
        html = body.decode("utf-8")
        self.assertIn("<title>Título uno</title>", html)
        self.assertIn("background:#102030", html)
        self.assertIn("<p>hola</p>", html)

    def test_pages_given_at_the_start_with_their_type_and_the_query_ignored(self):
        status, headers, body = get(self.server.base + "/raw.bin?v=2")
        self.assertEqual((status, headers["Content-Type"], body), (200, "application/octet-stream", b"\0\1\2"))

    def test_an_unknown_page_is_not_found(self):
        self.assertEqual(get(self.server.base + "/nada.html")[0], 404)

    def test_records_each_request_with_its_headers(self):
        get(self.server.base + "/nada.html", {"User-Agent": "Prueba/1.0 (X11; BelvaneClub)"})
        get(self.server.base + "/raw.bin?x=1")
        self.assertEqual([path for path, _ in self.server.requests], ["/nada.html", "/raw.bin?x=1"])
        self.assertEqual(self.server.requests[0][1]["User-Agent"], "Prueba/1.0 (X11; BelvaneClub)")

    def test_a_paced_body_arrives_whole_and_a_client_may_leave_midway(self):
        body = bytes(i % 251 for i in range(40000))
        self.server.pages["/lento.bin"] = ("application/octet-stream", body)
        self.server.paces["/lento.bin"] = 0.05
        status, headers, got = get(self.server.base + "/lento.bin")
        self.assertEqual((status, int(headers["Content-Length"]), got), (200, len(body), body))
        # A client that reads one piece and goes leaves the server serving the others.
        with urllib.request.urlopen(self.server.base + "/lento.bin", timeout=10) as answer:
            self.assertEqual(answer.read(16384), body[:16384])
        self.assertEqual(get(self.server.base + "/raw.bin")[2], b"\0\1\2")

    def test_closed_it_takes_no_more_connections(self):
        port = self.server.httpd.server_address[1]
        self.server.close()
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()


@unittest.skipUnless(shutil.which("openssl"), "openssl is not installed")
class Https(TempFolder):
    def setUp(self):
        super().setUp()
        self.certificate, self.key = servers.self_signed_certificate(self.dir, "pagina")
        self.server = servers.PageServer(tls=(self.certificate, self.key))
        self.addCleanup(self.server.close)
        self.address = self.server.page("/segura.html", "Segura")

    def test_speaks_https_with_a_certificate_for_the_loopback_address(self):
        self.assertRegex(self.address, r"^https://127\.0\.0\.1:\d+/segura\.html$")
        trusting = ssl.create_default_context(cafile=self.certificate)
        status, _, body = get(self.address, context=trusting)
        self.assertEqual(status, 200)
        self.assertIn(b"<title>Segura</title>", body)

    def test_a_client_that_does_not_trust_it_gets_no_page(self):
        with self.assertRaises(urllib.error.URLError) as caught:
            get(self.address, context=ssl.create_default_context())
        self.assertIsInstance(caught.exception.reason, ssl.SSLCertVerificationError)
        self.assertEqual(self.server.requests, [])

    def test_public_key_hash_is_the_sha256_of_the_certificates_public_key(self):
        pem = subprocess.run(["openssl", "x509", "-in", self.certificate, "-pubkey", "-noout"],
                             stdout=subprocess.PIPE, check=True).stdout.decode()
        der = base64.b64decode("".join(re.findall(r"^[A-Za-z0-9+/=]+$", pem, re.M)))
        expected = base64.b64encode(hashlib.sha256(der).digest()).decode()
        self.assertEqual(servers.public_key_hash(self.certificate), expected)
        other, _ = servers.self_signed_certificate(self.dir, "otra")
        self.assertNotEqual(servers.public_key_hash(other), expected)


if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(servers.NGINX, "nginx is not installed")
class Nginx(TempFolder):
    def setUp(self):
        super().setUp()
        with open(self.path("uploads.cfg"), "wb") as f:
            f.write(b"[bookmarks]\r\n")
        self.nginx = servers.Nginx(self.dir)
        self.addCleanup(self.nginx.close)

    def test_serves_the_folder_on_loopback_and_logs_what_it_sent(self):
        self.assertRegex(self.nginx.base, r"^http://127\.0\.0\.1:\d+$")
        status, headers, body = get(self.nginx.base + "/dir/uploads.cfg")
        self.assertEqual((status, body), (200, b"[bookmarks]\r\n"))
        etag, modified = headers["ETag"], headers["Last-Modified"]
        self.assertEqual(get(self.nginx.base + "/dir/uploads.cfg", {"If-None-Match": etag})[0], 304)
        self.assertEqual(get(self.nginx.base + "/dir/nada.twb")[0], 404)
        log = self.nginx.log()
        self.assertEqual([(e[0], e[1], e[2], e[4], e[5]) for e in log],
                         [(200, "GET", "/dir/uploads.cfg", "-", "-"), (304, "GET", "/dir/uploads.cfg", etag, "-"),
                          (404, "GET", "/dir/nada.twb", "-", "-")])
        self.assertGreater(log[0][3], log[1][3])
        self.assertTrue(modified.endswith(" GMT"))

    def test_writes_nothing_outside_its_own_folder(self):
        work = self.nginx.work
        self.nginx.close()
        self.assertFalse(os.path.exists(work))
        self.assertIsNotNone(self.nginx.proc.poll())
