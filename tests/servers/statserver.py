#!/usr/bin/env python3
"""Local statistics servers for tests and the demo, bound to 127.0.0.1 only.

statserver.py OUT.jsonl [--udp PORT] [--http PORT] [--seconds N] [--status CODE]

Every datagram and every HTTP request becomes one JSON line in OUT.jsonl:
{"kind": "udp"|"http", "port": .., "path": .., "headers": [..], "body": ".."}.
Ends after --seconds (default 120), or when the file OUT.jsonl.stop appears.
"""
import argparse
import json
import os
import select
import socket
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--udp", type=int, default=8100)
    ap.add_argument("--http", type=int, default=8101)
    ap.add_argument("--seconds", type=float, default=120)
    ap.add_argument("--status", type=int, default=200)
    a = ap.parse_args()

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # The ports are fixed by the build's configuration. Tests of one run take
    # turns (their "statports" lock) and runs do not meet (tools/test.sh), but
    # the server of the test before may still be closing: wait a bounded time.
    deadline = time.time() + 30
    while True:
        try:
            udp.bind(("127.0.0.1", a.udp))
            tcp.bind(("127.0.0.1", a.http))
            break
        except OSError:
            if time.time() > deadline:
                raise
            udp.close()
            tcp.close()
            time.sleep(0.5)
            udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    tcp.listen(8)
    with open(a.out + ".ready", "w") as f:
        f.write("ready\n")

    def record(entry):
        with open(a.out, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    end = time.time() + a.seconds
    while time.time() < end and not os.path.exists(a.out + ".stop"):
        r, _, _ = select.select([udp, tcp], [], [], 0.2)
        if udp in r:
            data, _ = udp.recvfrom(65536)
            record({"kind": "udp", "port": a.udp, "body": data.decode("utf-8", "replace")})
        if tcp in r:
            conn, _ = tcp.accept()
            conn.settimeout(5)
            try:
                buf = b""
                while b"\r\n\r\n" not in buf and len(buf) < 65536:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    buf += chunk
                head, _, body = buf.partition(b"\r\n\r\n")
                lines = head.decode("latin-1").split("\r\n")
                length = 0
                for h in lines[1:]:
                    if h.lower().startswith("content-length:"):
                        length = int(h.split(":", 1)[1])
                while len(body) < length:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    body += chunk
                parts = lines[0].split(" ")
                record({"kind": "http", "port": a.http, "method": parts[0],
                        "path": parts[1] if len(parts) > 1 else "", "headers": lines[1:],
                        "body": body.decode("utf-8", "replace")})
                reply = b"ok"
                conn.sendall(b"HTTP/1.1 %d X\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                             % (a.status, len(reply), reply))
            except OSError:
                pass
            finally:
                conn.close()


if __name__ == "__main__":
    main()
