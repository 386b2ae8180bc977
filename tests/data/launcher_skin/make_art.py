#!/usr/bin/env python3
"""Writes the art of the launcher test skin: an 8 x 8 contact frame whose corners are
transparent, whose rim is a drawn color and whose inside lets the photo through (opaque), and an
8 x 8 fallback picture."""
import struct
import sys
import zlib


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def frame(x, y):
    corner = x in (0, 7) and y in (0, 7)
    rim = x in (0, 7) or y in (0, 7)
    if corner:
        return (0, 0, 0, 0)
    if rim:
        return (255, 255, 0, 200)  # drawn, not marked
    return (0, 0, 0, 255)  # marked: the photo shows through


folder = sys.argv[1] if len(sys.argv) > 1 else "."
png(folder + "/frame.png", [[frame(x, y) for x in range(8)] for y in range(8)])
png(folder + "/fallback.png", [[(128, 0, 128, 255)] * 8 for _ in range(8)])
