#!/usr/bin/env python3
"""Compares the PNG files of two sets by what they hold, not by their bytes.

    bench/identical/png_pixels.py OUTDIR REFDIR

For a change of the PNG writer's compression (its row filter, deflate level
or strategy), which changes a file's bytes but must leave its image alone.
Each PNG of REFDIR must have a PNG of the same name in OUTDIR (and the other
way round) with the same header (size, bit depth, colour type, interlace),
the same palette, the same chunks in the same order apart from the image
data's split into IDAT chunks, the same pHYs, and the same pixels: every row
unfiltered to its palette indices or colours, decoded here from the file
format with zlib alone (no PNG library). With ImageMagick installed
(/usr/bin/convert) each pair is decoded once more by it to RGB and compared.
Exits 1 on any difference.
"""
import os
import struct
import subprocess
import sys
import zlib


def chunks(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{name}: not a PNG file")
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(f"{name}: bad CRC in {kind!r}")
        yield kind.decode("latin-1"), body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(path):
    """What the file holds: header, palette, other chunks, unfiltered rows."""
    data = open(path, "rb").read()
    header = palette = None
    others, idat = [], b""
    for kind, body in chunks(data, path):
        if kind == "IHDR":
            header = body
        elif kind == "PLTE":
            palette = body
        elif kind == "IDAT":
            idat += body
            if others[-1:] != ["IDAT"]:
                others.append("IDAT")
            continue
        if kind != "IDAT":
            others.append((kind, body) if kind not in ("IHDR", "PLTE") else kind)
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if interlace:
        raise ValueError(f"{path}: interlaced")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    row_bytes = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    if len(raw) != height * (row_bytes + 1):
        raise ValueError(f"{path}: {len(raw)} bytes of image data for {height} rows of {row_bytes}")
    rows, prior = [], bytearray(row_bytes)
    for y in range(height):
        kind = raw[y * (row_bytes + 1)]
        line = bytearray(raw[y * (row_bytes + 1) + 1:(y + 1) * (row_bytes + 1)])
        if kind == 2:
            # Up: each byte plus the one above, modulo 256, a whole row at a
            # time (the high bits of each byte added apart, without carry).
            x, p = int.from_bytes(line, "big"), int.from_bytes(prior, "big")
            low = int.from_bytes(b"\x7f" * row_bytes, "big")
            line = bytearray((((x & low) + (p & low)) ^ ((x ^ p) & ~low)).to_bytes(row_bytes, "big"))
            kind = 0
        for i in range(row_bytes if kind else 0):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: row {y} has filter {kind}")
        # The bits past the width in a row's last byte are no pixel.
        used_bits = width * channels * depth
        if used_bits % 8:
            line[-1] &= (0xFF << (8 - used_bits % 8)) & 0xFF
        rows.append(bytes(line))
        prior = line
    return {"header": header, "palette": palette, "chunks": others, "rows": rows}


def magick_rgb(path):
    return subprocess.run(["/usr/bin/convert", path, "rgb:-"], check=True, capture_output=True).stdout


def main():
    out, ref = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(ref) if n.endswith(".png"))
    mine = sorted(n for n in os.listdir(out) if n.endswith(".png"))
    bad = []
    if names != mine:
        bad.append(f"the sets differ: only in {ref}: {sorted(set(names) - set(mine))}; "
                   f"only in {out}: {sorted(set(mine) - set(names))}")
    magick = os.access("/usr/bin/convert", os.X_OK) and b"ImageMagick" in subprocess.run(
        ["/usr/bin/convert", "-version"], capture_output=True).stdout
    same_bytes = 0
    for n in sorted(set(names) & set(mine)):
        a, b = os.path.join(out, n), os.path.join(ref, n)
        if open(a, "rb").read() == open(b, "rb").read():
            same_bytes += 1
        try:
            da, db = decode(a), decode(b)
        except (ValueError, zlib.error) as e:
            bad.append(f"{n}: {e}")
            continue
        for part in ("header", "palette", "chunks", "rows"):
            if da[part] != db[part]:
                bad.append(f"{n}: its {part} differs")
        if magick and magick_rgb(a) != magick_rgb(b):
            bad.append(f"{n}: ImageMagick reads other pixels")
    for line in bad:
        print(line, file=sys.stderr)
    checked = len(set(names) & set(mine))
    differing = len({line.split(":")[0] for line in bad})
    print(f"{checked} PNG files compared: {checked - differing} with the same image, {differing} not"
          f"{' (decoded here and by ImageMagick)' if magick else ' (decoded here)'};"
          f" {same_bytes} also the same bytes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
