#!/usr/bin/env python3
"""Local report server for the statistics library tests (127.0.0.1 only).

serve OUTDIR SECONDS [UDPPORT]: a UDP socket (on UDPPORT if given) and an
  HTTP server on free ports, written
  to OUTDIR/ports as "udp=N http=M refused=K" (K: a port nobody listens on).
  Datagrams go to OUTDIR/udp.log and requests to OUTDIR/http.log, one JSON
  object per line. POST /ok answers 200, /fail 500, anything else 404. Ends
  after SECONDS.
count LOG KEY=VALUE...: prints how many records match every pair (VALUE is
  JSON, compared with the record's field; KEY may be dotted: body.type).
"""
import http.server
import json
import os
import socket
import sys
import threading
import time


def serve(outdir, seconds, udp_port=0):
    lock = threading.Lock()

    def append(name, obj):
        with lock, open(os.path.join(outdir, name), "a", encoding="utf-8") as f:
            f.write(json.dumps(obj, ensure_ascii=False) + "\n")

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", udp_port))
    udp.settimeout(0.2)

    def note(text):
        # Connections, request lines and the server's own errors go to stderr,
        # for the test to show when a post failed.
        sys.stderr.write("%.3f %s\n" % (time.time(), text))
        sys.stderr.flush()

    class Handler(http.server.BaseHTTPRequestHandler):
        def setup(self):
            super().setup()
            note("connection from port %d" % self.client_address[1])

        def do_POST(self):
            n = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(n) if n > 0 else b""
            text = body.decode("utf-8", "replace")
            try:
                parsed = json.loads(text)
            except ValueError:
                parsed = None
            append("http.log", {"path": self.path, "ctype": self.headers.get("Content-Type"),
                                "text": text, "body": parsed})
            code = {"/ok": 200, "/fail": 500}.get(self.path, 404)
            self.send_response(code)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"{}")

        def log_message(self, fmt, *args):
            note(fmt % args)

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.timeout = 0.2
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    refused = probe.getsockname()[1]
    probe.close()
    threading.Thread(target=httpd.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    tmp = os.path.join(outdir, "ports.tmp")
    with open(tmp, "w") as f:
        f.write("udp=%d http=%d refused=%d\n" % (udp.getsockname()[1], httpd.server_address[1], refused))
    os.replace(tmp, os.path.join(outdir, "ports"))
    end = time.time() + seconds
    while time.time() < end and not os.path.exists(os.path.join(outdir, "stop")):
        try:
            data, _ = udp.recvfrom(65535)
        except socket.timeout:
            continue
        text = data.decode("utf-8", "replace")
        try:
            parsed = json.loads(text)
        except ValueError:
            parsed = {"unparsed": text}
        append("udp.log", parsed)
    httpd.shutdown()


def field(record, key):
    for part in key.split("."):
        if not isinstance(record, dict) or part not in record:
            return KeyError
        record = record[part]
    return record


def count(log, pairs):
    want = [(k, json.loads(v)) for k, v in (p.split("=", 1) for p in pairs)]
    n = 0
    if os.path.exists(log):
        with open(log, encoding="utf-8") as f:
            for line in f:
                rec = json.loads(line)
                if all(field(rec, k) == v for k, v in want):
                    n += 1
    print(n)


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2], float(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 0)
    else:
        count(sys.argv[2], sys.argv[3:])
