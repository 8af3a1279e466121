#!/usr/bin/env python3
"""Rewrites a rendered PNG as small and as reproducibly as possible, losslessly.

Usage: pngpack.py (--opaque | --alpha) IN.png OUT.png

The renderer writes 32-bit RGBA with metadata. Skin art uses few colours, so
most images fit an exact palette; the rest become RGB (opaque) or RGBA. Only
IHDR, PLTE, tRNS, IDAT and IEND are written, so re-rendering unchanged art
gives byte-identical files and clean diffs.

--opaque is for bitmaps, which the program copies without transparency: any
pixel that is not fully opaque means the artwork lacks its background, and
that is an error rather than something to paper over.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_rgba(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {6: 4, 2: 3}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise SystemExit(f"{path}: expected 8-bit RGB(A), non-interlaced")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        ftype = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        unfilter(ftype, line, prev, channels)
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        for x in range(width):
            px = tuple(line[x * channels:(x + 1) * channels])
            pixels.append(px if channels == 4 else px + (255,))
    return width, height, pixels


def unfilter(ftype, line, prev, bpp):
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 1:
            line[i] = (line[i] + a) & 0xFF
        elif ftype == 2:
            line[i] = (line[i] + b) & 0xFF
        elif ftype == 3:
            line[i] = (line[i] + (a + b) // 2) & 0xFF
        elif ftype == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + pred) & 0xFF


def filter_row(ftype, line, prev, bpp):
    out = bytearray(len(line))
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 0:
            pred = 0
        elif ftype == 1:
            pred = a
        elif ftype == 2:
            pred = b
        elif ftype == 3:
            pred = (a + b) // 2
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out[i] = (line[i] - pred) & 0xFF
    return out


def chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def compress_rows(rows, bpp, adaptive):
    """Palette rows compress best unfiltered; true colour picks per row."""
    out, prev = bytearray(), bytearray(len(rows[0]))
    for line in rows:
        if adaptive:
            candidates = [filter_row(t, line, prev, bpp) for t in range(5)]
            costs = [sum(v if v < 128 else 256 - v for v in r) for r in candidates]
            ftype = costs.index(min(costs))
            best = candidates[ftype]
        else:
            best, ftype = line, 0
        out.append(ftype)
        out += best
        prev = line
    return zlib.compress(bytes(out), 9)


def pack(width, height, pixels):
    counts = {}
    for px in pixels:
        counts[px] = counts.get(px, 0) + 1
    if len(counts) <= 256:
        # Translucent entries first keeps tRNS short; then the most used.
        palette = sorted(counts, key=lambda c: (c[3] == 255, -counts[c], c))
        index = {c: i for i, c in enumerate(palette)}
        depth = next(d for d in (1, 2, 4, 8) if len(palette) <= 1 << d)
        per_byte = 8 // depth
        rows = []
        for y in range(height):
            line = bytearray((width + per_byte - 1) // per_byte)
            for x in range(width):
                v = index[pixels[y * width + x]]
                line[x // per_byte] |= v << (8 - depth * (x % per_byte + 1))
            rows.append(line)
        body = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0))
        body += chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
        alphas = [c[3] for c in palette if c[3] != 255]
        if alphas:
            body += chunk(b"tRNS", bytes(alphas))
        body += chunk(b"IDAT", compress_rows(rows, 1, adaptive=False))
    else:
        opaque = all(px[3] == 255 for px in pixels)
        channels, colour = (3, 2) if opaque else (4, 6)
        rows = []
        for y in range(height):
            line = bytearray()
            for px in pixels[y * width:(y + 1) * width]:
                line += bytes(px[:channels])
            rows.append(line)
        body = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
        body += chunk(b"IDAT", compress_rows(rows, channels, adaptive=True))
    return SIGNATURE + body + chunk(b"IEND", b"")


def main(argv):
    if len(argv) != 4 or argv[1] not in ("--opaque", "--alpha"):
        raise SystemExit(__doc__)
    width, height, pixels = read_rgba(argv[2])
    if argv[1] == "--opaque":
        holes = sum(1 for px in pixels if px[3] != 255)
        if holes:
            raise SystemExit(f"{argv[2]}: {holes} pixels not opaque in a bitmap")
    with open(argv[3], "wb") as f:
        f.write(pack(width, height, pixels))


if __name__ == "__main__":
    main(sys.argv)
