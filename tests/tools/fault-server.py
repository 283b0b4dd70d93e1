#!/usr/bin/env python3
"""A scripted HTTPS server with the faults an update client has to survive.

    fault-server.py <work-folder>

Makes a throwaway CA in <work-folder>/ca (make-test-ca.sh), then prints one
line when it is ready and runs until its standard input closes:

    port=P other_name_port=Q silent_port=R ca_file=F

Port P speaks TLS with a certificate for 127.0.0.1 and answers by path:
    /ok                 200 with a short body
    /agent              200, the request's User-Agent as the body
    /redirect-http      302 to http://127.0.0.1:P/ok
    /redirect/N         302 to /redirect/N-1; /redirect/0 answers 200
    /no-location        302 without a Location
    /status/N           status N with a short body
    /empty              200 with no body
    /close              reads the request and closes the connection without a word
    /big/N              200 with N bytes, chunked (no length announced)
    /big-declared/N     200 with Content-Length N and N bytes
    /trickle/N          200 with Content-Length N, one byte every 0.2 s
    /hang               reads the request and never answers
    /delay/MS/...       waits MS milliseconds, then answers 200 with an update
                        answer that offers nothing newer (for the benchmark of
                        a slow server)
Port Q speaks TLS with a valid certificate for another name (other.invalid).
Port R accepts connections and never sends a byte, not even a TLS handshake.
Every port is chosen by the system, so parallel runs never collide.
"""
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

SILENT_ERRORS = (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError)


class FaultHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        route, arg = parts[0], (parts[1] if len(parts) > 1 else "")
        try:
            self.route(route, arg)
        except SILENT_ERRORS:
            self.close_connection = True

    def route(self, route, arg):
        port = self.server.server_address[1]
        if route == "ok":
            self.answer(200, b"fault server ok")
        elif route == "agent":
            self.answer(200, self.headers.get("User-Agent", "").encode())
        elif route == "redirect-http":
            self.answer(302, b"moved", [("Location", "http://127.0.0.1:%d/ok" % port)])
        elif route == "redirect":
            hops = int(arg)
            if hops == 0:
                self.answer(200, b"arrived")
            else:
                self.answer(302, b"moved on", [("Location", "/redirect/%d" % (hops - 1))])
        elif route == "no-location":
            self.answer(302, b"nowhere")
        elif route == "status":
            self.answer(int(arg), b"the body of an error page")
        elif route == "empty":
            self.answer(200)
        elif route == "close":
            self.close_connection = True
        elif route == "big":
            self.send_chunked(int(arg))
        elif route == "big-declared":
            self.send_slowly(int(arg), 65536, 0)
        elif route == "trickle":
            self.send_slowly(int(arg), 1, 0.2)
        elif route == "delay":
            time.sleep(int(arg) / 1000)
            self.answer(200, b'{"LastUpdate":"2000-01-01T00:00:00Z","FileInfo":{"ProductVersion":"0.01"}}')
        elif route == "hang":
            while True:
                time.sleep(60)
        else:
            self.answer(404, b"no such fault")

    def send_chunked(self, size):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        while size > 0:
            n = min(size, 65536)
            self.wfile.write(b"%x\r\n" % n + b"x" * n + b"\r\n")
            size -= n
        self.wfile.write(b"0\r\n\r\n")

    def send_slowly(self, size, piece, pause):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        while size > 0:
            n = min(size, piece)
            self.wfile.write(b"x" * n)
            self.wfile.flush()
            size -= n
            time.sleep(pause)


def tls_server(cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FaultHandler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # The handshake runs in the request's thread, so a client that never
    # completes one does not hold up the others.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def silent_server():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def accept_forever():
        while True:
            held.append(listener.accept()[0])

    threading.Thread(target=accept_forever, daemon=True).start()
    return listener


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: fault-server.py <work-folder>")
    tools = os.path.dirname(os.path.abspath(__file__))
    ca = os.path.join(sys.argv[1], "ca")
    subprocess.run(["bash", os.path.join(tools, "make-test-ca.sh"), ca], check=True)
    main_server = tls_server(os.path.join(ca, "server.pem"), os.path.join(ca, "server.key"))
    other_server = tls_server(os.path.join(ca, "other.pem"), os.path.join(ca, "other.key"))
    silent = silent_server()
    print("port=%d other_name_port=%d silent_port=%d ca_file=%s" % (
        main_server.server_address[1], other_server.server_address[1], silent.getsockname()[1],
        os.path.join(ca, "ca.pem")), flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
