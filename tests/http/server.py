#!/usr/bin/env python3
"""Local test servers for the HTTP post, bound to 127.0.0.1 only.

  server.py OUTDIR [--tls NAME CERT KEY]... [--lifetime SECONDS]

Listeners (ports picked by the system, written to OUTDIR/ports.json):
  http     answers every request with status 500; each request is appended
           to OUTDIR/requests.jsonl (path, header lines in order, body bytes)
  hang     accepts, reads, never answers (holds the connection)
  refused  a bound port that does not listen, so connections are refused
  NAME     for each --tls: HTTPS with that certificate, answering like http

The process ends after --lifetime seconds (default 120) at the latest.
"""
import json
import os
import socket
import ssl
import sys
import threading
import time

OUT = sys.argv[1]
LOCK = threading.Lock()
IO_TIMEOUT = 20.0


def bind():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    return s


def read_request(conn):
    """Reads one HTTP/1.1 request; returns (request line, header lines, body)."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > 1 << 20:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    length = 0
    for h in lines[1:]:
        k, _, v = h.partition(":")
        if k.strip().lower() == "content-length":
            length = int(v.strip())
        if k.strip().lower() == "expect" and "100-continue" in v.lower():
            conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return lines[0], lines[1:], rest[:length]


def answer(conn, listener):
    try:
        conn.settimeout(IO_TIMEOUT)
        req = read_request(conn)
        if req is None:
            return
        line, headers, body = req
        rec = {"listener": listener, "line": line, "headers": headers,
               "body": body.decode("latin-1")}
        with LOCK:
            with open(os.path.join(OUT, "requests.jsonl"), "a") as f:
                f.write(json.dumps(rec) + "\n")
        reply = b'{"error":"test"}'
        conn.sendall(b"HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                     b"Connection: close\r\nContent-Length: %d\r\n\r\n%s" % (len(reply), reply))
    except (OSError, ssl.SSLError, ValueError):
        pass
    finally:
        conn.close()


def serve(sock, listener, ctx=None):
    sock.listen(16)
    while True:
        try:
            conn, _ = sock.accept()
        except OSError:
            return
        if ctx is not None:
            try:
                conn.settimeout(IO_TIMEOUT)
                conn = ctx.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError):
                conn.close()
                continue
        threading.Thread(target=answer, args=(conn, listener), daemon=True).start()


def hang(sock):
    sock.listen(16)
    held = []
    while True:
        try:
            conn, _ = sock.accept()
        except OSError:
            return
        held.append(conn)  # kept open, never answered


def main():
    args = sys.argv[2:]
    lifetime = 120.0
    tls = []
    i = 0
    while i < len(args):
        if args[i] == "--tls":
            tls.append(tuple(args[i + 1:i + 4]))
            i += 4
        elif args[i] == "--lifetime":
            lifetime = float(args[i + 1])
            i += 2
        else:
            sys.exit("unknown argument " + args[i])
    ports = {}
    http, hung, refused = bind(), bind(), bind()
    ports["http"] = http.getsockname()[1]
    ports["hang"] = hung.getsockname()[1]
    ports["refused"] = refused.getsockname()[1]
    threading.Thread(target=serve, args=(http, "http"), daemon=True).start()
    threading.Thread(target=hang, args=(hung,), daemon=True).start()
    for name, cert, key in tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        s = bind()
        ports[name] = s.getsockname()[1]
        threading.Thread(target=serve, args=(s, name, ctx), daemon=True).start()
    tmp = os.path.join(OUT, "ports.json.tmp")
    with open(tmp, "w") as f:
        json.dump(ports, f)
    os.replace(tmp, os.path.join(OUT, "ports.json"))
    time.sleep(lifetime)


main()
