#!/usr/bin/env python3
"""A loopback HTTPS server standing in for the update host in tests.

It makes a test certificate authority and a certificate for the update host names in --dir (ca.pem is the
authority's certificate), listens on 127.0.0.1 at a free port and prints "PORT <n>" once it serves.

Paths:
  /version.json          the file version.json of --dir/files (the manifest)
  /files/<name>          a file of --dir/files, with its length
  /exact?n=N             N bytes with Content-Length
  /unsized?n=N           N bytes without a declared length (the connection closes at the end)
  /declared?n=N          declares N bytes, then sends one byte a second
  /stall                 declares 100 bytes, sends 10, then waits 5 s
  /headers               the request's headers as JSON, and a cookie
  /redirect?to=URL       302 to URL, setting a cookie
"""
import argparse
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def make_certificates(folder, hosts):
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    def run(*args):
        done = subprocess.run(["openssl", *args], capture_output=True)
        if done.returncode != 0:
            sys.exit("openssl %s failed (%d): %s" % (args[0], done.returncode, done.stderr.decode(errors="replace")))
    run("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=Nokto Test Authority")
    run("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=" + hosts[0])
    with open(ext, "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + h for h in hosts) + "\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
        "-days", "2", "-extfile", ext)
    return pem, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files = ""

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=(), length=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def stream(self, count, declared):
        self.send_response(200)
        if declared:
            self.send_header("Content-Length", str(count))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        block = b"a" * 65536
        try:
            while count > 0:
                piece = block[: min(count, len(block))]
                self.wfile.write(piece)
                count -= len(piece)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        n = int(query.get("n", "0"))
        if url.path == "/version.json" or url.path.startswith("/files/"):
            name = os.path.basename(url.path)
            path = os.path.join(self.files, name)
            if not os.path.isfile(path):
                return self.send_body(404, b"missing")
            with open(path, "rb") as f:
                return self.send_body(200, f.read())
        if url.path == "/exact":
            return self.stream(n, True)
        if url.path == "/unsized":
            return self.stream(n, False)
        if url.path == "/declared":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            try:
                for _ in range(5):
                    self.wfile.write(b"a")
                    self.wfile.flush()
                    time.sleep(1)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
            return
        if url.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            try:
                self.wfile.write(b"a" * 10)
                self.wfile.flush()
                time.sleep(5)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
            return
        if url.path == "/headers":
            body = json.dumps({k.lower(): v for k, v in self.headers.items()}).encode()
            return self.send_body(200, body, [("Set-Cookie", "session=1; Path=/")])
        if url.path == "/redirect":
            return self.send_body(302, b"", [("Location", query.get("to", "/")), ("Set-Cookie", "hop=1; Path=/")])
        self.send_body(404, b"unknown")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--host", action="append", required=True)
    args = parser.parse_args()
    cert, key = make_certificates(args.dir, args.host)
    Handler.files = os.path.join(args.dir, "files")
    os.makedirs(Handler.files, exist_ok=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
