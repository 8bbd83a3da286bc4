#!/usr/bin/env python3
"""Writes the example's icon and splash image (committed; run again to change them).

Both are drawn here rather than taken from elsewhere: a 32x32 icon with one
PNG image (Windows Vista and later read PNG icon images) and a 240x120
splash, each a plain gradient with a band across it.
"""
import os
import struct
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(image, size):
    # ICONDIR, one ICONDIRENTRY, then the PNG image itself.
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def icon_pixel(x, y):
    inside = 4 <= x < 28 and 4 <= y < 28
    band = 13 <= y < 19
    if not inside:
        return (0, 0, 0, 0)
    return (250, 250, 250, 255) if band else (40 + 5 * x, 90 + 3 * y, 200, 255)


def splash_pixel(x, y):
    band = 50 <= y < 70
    return (255, 255, 255, 255) if band else (30 + x // 3, 60 + y, 170, 255)


here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "hello.ico"), "wb") as f:
    f.write(ico(png(32, 32, icon_pixel), 32))
with open(os.path.join(here, "splash.png"), "wb") as f:
    f.write(png(240, 120, splash_pixel))
