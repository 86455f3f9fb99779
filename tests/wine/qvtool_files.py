#!/usr/bin/env python3
"""Makes the files of the wine.qvtool test with the Windows qvtool under Wine.

The two pictures are written here from the formulas that test_qvtool.cpp checks against:
a 21 x 9 BMP (colour 0 is the key) and a 6 x 13 PNG.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib


def picture_a(x, y):
    if y == 0:
        return 9
    if (x + y) % 4 == 0:
        return 0
    return (x * y) % 7 + 1


def picture_b(x, y):
    return 17 if x < 3 else 40 + x


def bmp8(w, h, f):
    stride = (w + 3) & ~3
    palette = b"".join(bytes((i, 255 - i, (i * 5) & 255, 0)) for i in range(256))
    rows = b"".join(bytes(f(x, y) for x in range(w)) + bytes(stride - w)
                    for y in reversed(range(h)))
    offset = 14 + 40 + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0) +
            palette + rows)


def png8(w, h, f):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(f(x, y) for x in range(w)) for y in range(h))
    plte = b"".join(bytes((i, i // 2, 255 - i)) for i in range(64))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def wave(samples):
    fmt = struct.pack("<HHIIHH", 1, 1, 22050, 22050, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine", required=True)
    ap.add_argument("--tool", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    os.chdir(args.out)
    with open("a.bmp", "wb") as f:
        f.write(bmp8(21, 9, picture_a))
    with open("b.png", "wb") as f:
        f.write(png8(6, 13, picture_b))
    with open("front.bin", "wb") as f:
        f.write(bytes(range(37)))
    with open("tone.wav", "wb") as f:
        f.write(wave(bytes((i * 3) & 255 for i in range(400))))

    steps = [
        "encode a.bmp a_fill.qv --runs fill --order rows",
        "encode a.bmp a_skip.qv --runs skip --order columns --key 0",
        "encode b.png b.qv",
        "qvx c.qvx a_fill.qv b.qv a_skip.qv",
        "sheet a.bmp -o a_cells.qvx --grid 7x3",
        "mask tone.wav tone.mwv",
        "bank sounds.bnk tone.wav tone.mwv",
        "dpmx pack.bin --before front.bin --start 64 a_skip.qv c.qvx sfx/tone.mwv=tone.mwv",
        "dpm2 pack2.dpm --before front.bin --start 64 a_skip.qv gfx/c.qvx=c.qvx sfx/tone.mwv=tone.mwv",
    ]
    def run(step):
        done = subprocess.run([args.wine, args.tool] + step.split(), capture_output=True, text=True)
        print("qvtool", step, "->", done.returncode, done.stdout.strip(), done.stderr.strip())
        return done

    for step in steps:
        if run(step).returncode != 0:
            return 1
    # The 21 x 9 picture as a sheet of 7 x 3 cells: nine frames of that size.
    cells = run("list a_cells.qvx").stdout
    if cells.count(" 7 x 3, ") != 9 or "entry 8:" not in cells:
        return 1
    # The tool reads its own DPM2 archive back through the plugin's reader.
    info = run("info pack2.dpm").stdout
    if ("DPM2 archive at byte 64" not in info or '"gfx/c.qvx"' not in info
            or "QVX container" not in info):
        return 1
    # The Windows side of all-or-nothing output: a refused run leaves nothing, not even its
    # temporary file, and a repeated run replaces its output.
    before = sorted(os.listdir("."))
    refused = run("dpmx refused.bin Title.qv=a_fill.qv")
    if refused.returncode == 0 or refused.stderr.count("\n") != 1 or sorted(os.listdir(".")) != before:
        return 1
    with open("b.qv", "rb") as f:
        first = f.read()
    if run("encode b.png b.qv").returncode != 0 or sorted(os.listdir(".")) != before:
        return 1
    with open("b.qv", "rb") as f:
        return 0 if f.read() == first else 1


if __name__ == "__main__":
    sys.exit(main())
