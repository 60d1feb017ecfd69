#!/usr/bin/env python3
"""httpsink.py PORTFILE SECONDS: answers every request on 127.0.0.1 with 200 and
a small JSON body; writes its port to PORTFILE; ends after SECONDS."""
import http.server
import sys
import threading


class H(http.server.BaseHTTPRequestHandler):
    def _answer(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n:
            self.rfile.read(min(n, 1 << 20))
        body = b'{"ok":1}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_POST = do_GET = _answer

    def log_message(self, *a):
        pass


srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
srv.timeout = 1
threading.Timer(float(sys.argv[2]), srv.shutdown).start()
with open(sys.argv[1], "w") as f:
    f.write(str(srv.server_address[1]))
srv.serve_forever()
