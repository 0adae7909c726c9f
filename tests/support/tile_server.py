#!/usr/bin/env python3
"""A tile server on 127.0.0.1 for the map tests and the tile benchmark.

Usage: tile_server.py PORT_FILE LOG_FILE CONTROL_DIR

Binds a port the system picks, writes it to PORT_FILE, and appends the path
and user agent of every request to LOG_FILE, one line each, tab between.
Paths:
  /tiles/Z/X/Y.png   a 256 x 256 PNG whose colour tells the tile (red
                     40 + 10 Z, green 37 X, blue 59 Y, each mod 256) with
                     "Z/X/Y" written in white in its top-left corner; 503
                     while the file CONTROL_DIR/fail exists
  /redirect/N/REST   302 to /REST after N further hops
  /to/URL            302 to the URL given (percent-encoded)
  /status/CODE       that status with a small body
  /bytes/N           N bytes of "x" with a Content-Length
  /stream/N          N bytes of "x" without a length, ended by closing
  /slow/REST         the answer of /REST sent in 8 pieces over about 1 s
  /stall             a Content-Length of 1000, 10 bytes, then silence
  /cut/REST          the answer of /REST, closed after half its body
  /huge              a valid PNG of 2048 x 16 pixels
  /garbage           200 with a body that is no image
A query is ignored.
"""
import http.server
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
import zlib

# A 3 x 5 pixel font for the tile labels.
GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", "###", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", "..#", "..#", "..#"],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
    "/": ["..#", "..#", ".#.", "#..", "#.."],
}
LABEL_SCALE = 4  # label pixels per font pixel
LABEL_ORIGIN = 8


def png(width, height, rows):
    """A PNG of 8-bit RGB rows (bytes of width x 3 each)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1))
            + chunk(b"IEND", b""))


def tile_colour(z, x, y):
    return (40 + 10 * z) % 256, 37 * x % 256, 59 * y % 256


def tile_png(z, x, y):
    colour = bytes(tile_colour(z, x, y))
    label = "%d/%d/%d" % (z, x, y)
    ink = set()
    for i, ch in enumerate(label):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, cell in enumerate(line):
                if cell == "#":
                    ink.add((i * 4 + gx, gy))
    rows = []
    for py in range(256):
        row = bytearray(colour * 256)
        fy = (py - LABEL_ORIGIN) // LABEL_SCALE
        if 0 <= fy < 5:
            for px in range(LABEL_ORIGIN, min(256, LABEL_ORIGIN + LABEL_SCALE * 4 * len(label))):
                if ((px - LABEL_ORIGIN) // LABEL_SCALE, fy) in ink:
                    row[3 * px:3 * px + 3] = b"\xff\xff\xff"
        rows.append(bytes(row))
    return png(256, 256, rows)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, so that a client can reuse its connection
    tiles = {}
    tiles_lock = threading.Lock()

    def setup(self):
        super().setup()
        # Headers and body go out as separate writes: without this, Nagle's
        # algorithm holds the body back until the client's delayed ACK.
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="image/png", headers=(), length=True):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        return body

    def route(self, path):
        """The status line and headers are sent here; returns the body."""
        parts = path.strip("/").split("/")
        if parts[0] == "tiles" and len(parts) == 4 and parts[3].endswith(".png"):
            if os.path.exists(os.path.join(self.server.control_dir, "fail")):
                return self.answer(503, b"busy", "text/plain")
            z, x, y = int(parts[1]), int(parts[2]), int(parts[3][:-4])
            with Handler.tiles_lock:
                body = Handler.tiles.get((z, x, y))
            if body is None:
                body = tile_png(z, x, y)
                with Handler.tiles_lock:
                    Handler.tiles[(z, x, y)] = body
            return self.answer(200, body)
        if parts[0] == "redirect":
            hops = int(parts[1])
            rest = "/".join(parts[2:])
            target = "/redirect/%d/%s" % (hops - 1, rest) if hops > 1 else "/" + rest
            return self.answer(302, b"moved", "text/plain", [("Location", target)])
        if parts[0] == "to":
            target = urllib.parse.unquote(path[len("/to/"):])
            return self.answer(302, b"moved", "text/plain", [("Location", target)])
        if parts[0] == "status":
            return self.answer(int(parts[1]), b"not this one", "text/plain")
        if parts[0] == "bytes":
            return self.answer(200, b"x" * int(parts[1]), "application/octet-stream")
        if parts[0] == "stream":
            return self.answer(200, b"x" * int(parts[1]), "application/octet-stream", length=False)
        if parts[0] == "huge":
            return self.answer(200, png(2048, 16, [b"\x80" * (2048 * 3)] * 16))
        if parts[0] == "garbage":
            return self.answer(200, b"<html>no tile here</html>", "text/html")
        return self.answer(404, b"no such path", "text/plain")

    def do_GET(self):
        with open(self.server.log_file, "a") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        path = self.path.split("?")[0]  # a query only makes URLs differ
        if path.startswith("/slow/"):
            body = self.route(path[len("/slow"):])
            step = max(1, (len(body) + 7) // 8)
            for i in range(0, len(body), step):
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
                time.sleep(0.125)
            return
        if path.startswith("/cut/"):
            body = self.route(path[len("/cut"):])
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
            return
        self.wfile.write(self.route(path))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file, log_file, control_dir = sys.argv[1:4]
    server = Server(("127.0.0.1", 0), Handler)
    server.log_file = log_file
    server.control_dir = control_dir
    open(log_file, "w").close()
    with open(port_file + ".part", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
