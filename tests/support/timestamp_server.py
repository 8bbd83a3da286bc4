#!/usr/bin/python3
"""A loopback RFC 3161 time-stamp server for the signing tests.

Answers each POSTed application/timestamp-query with the reply of
`openssl ts -reply -config CONFIG`. Binds 127.0.0.1 on a free port and writes
the port to PORT_FILE; serves at most MAX_REQUESTS requests, then ends (and
ends anyway after LIFETIME seconds). With --fail-first N the first N requests
get "503 Service Unavailable", which the retry has to get past.

Usage: timestamp_server.py CONFIG PORT_FILE [--max-requests N] [--fail-first N] [--lifetime S]
"""
import argparse
import http.server
import os
import subprocess
import tempfile
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("config")
    parser.add_argument("port_file")
    parser.add_argument("--max-requests", type=int, default=50)
    parser.add_argument("--fail-first", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    state = {"served": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            state["served"] += 1
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(min(length, 1 << 16))
            if state["served"] <= args.fail_first:
                self.send_error(503)
                return
            if self.headers.get("Content-Type") != "application/timestamp-query":
                self.send_error(415)
                return
            with tempfile.TemporaryDirectory() as work:
                req = os.path.join(work, "req.tsq")
                resp = os.path.join(work, "resp.tsr")
                with open(req, "wb") as f:
                    f.write(query)
                done = subprocess.run(["openssl", "ts", "-reply", "-config", args.config, "-queryfile", req,
                                       "-out", resp], capture_output=True, timeout=30)
                if done.returncode != 0:
                    self.send_error(500)
                    return
                with open(resp, "rb") as f:
                    body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *unused):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.timeout = 1
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_port))
    os.rename(args.port_file + ".tmp", args.port_file)
    stop = threading.Event()
    threading.Timer(args.lifetime, stop.set).start()
    while not stop.is_set() and state["served"] < args.max_requests:
        server.handle_request()
    server.server_close()
    os._exit(0)


if __name__ == "__main__":
    main()
