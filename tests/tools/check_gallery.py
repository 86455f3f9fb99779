#!/usr/bin/env python3
"""Checks the gallery page: every image it names exists, is a well-formed PNG that decodes to
the size the page gives it, and every section shows at least one image with a caption.

With --chromium the page is also shot by a headless browser, and the screenshot must show the
pictures: the test picture's red frame colour appears in it.
"""
import argparse
import html.parser
import os
import struct
import subprocess
import sys
import tempfile
import zlib

FRAME_RED = (220, 30, 30)


def decode_png(data):
    """Returns (width, height, rows of RGB tuples); raises ValueError on any fault."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ValueError("truncated chunk")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise ValueError("bad CRC in %s" % kind)
        chunks.append((kind, body))
        pos += 12 + length
        if kind == b"IEND":
            break
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("IHDR or IEND missing")
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("unsupported PNG form (depth %d, type %d)" % (depth, ctype))
    palette = next((b for k, b in chunks if k == b"PLTE"), None)
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = w * channels
    if len(raw) != h * (stride + 1):
        raise ValueError("pixel data of %d bytes for %d x %d" % (len(raw), w, h))
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f > 4:
            raise ValueError("bad filter %d" % f)
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if ctype == 3:
            rows.append([tuple(palette[3 * v:3 * v + 3]) for v in line])
        elif channels >= 3:
            rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        else:
            rows.append([(v, v, v) for v in line[::channels]])
    return w, h, rows


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.images, self.sections, self.captions = [], [], 0
        self._in_caption = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "section":
            self.sections.append(0)
        elif tag == "img":
            self.images.append(a)
            if self.sections:
                self.sections[-1] += 1
        elif tag == "figcaption":
            self._in_caption = True

    def handle_endtag(self, tag):
        if tag == "figcaption":
            self._in_caption = False

    def handle_data(self, data):
        if self._in_caption and data.strip():
            self.captions += 1


def screenshot(chromium, page, out):
    cmd = [chromium, "--headless", "--disable-gpu", "--hide-scrollbars", "--window-size=1400,2400",
           "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--disable-quic",
           "--screenshot=%s" % out, "file://" + os.path.abspath(page)]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        cmd.insert(2, "--no-sandbox")
    with tempfile.TemporaryDirectory() as profile:
        cmd.insert(2, "--user-data-dir=%s" % profile)
        # The browser keeps its caches under HOME; give it the throw-away profile instead.
        env = dict(os.environ, HOME=profile, XDG_CACHE_HOME=profile, XDG_CONFIG_HOME=profile)
        subprocess.run(cmd, check=True, capture_output=True, timeout=120, env=env)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--page", required=True)
    ap.add_argument("--chromium")
    ap.add_argument("--screenshot")
    ap.add_argument("--expected", help="the export list; once it is complete every scene renders")
    a = ap.parse_args()

    problems = []
    text = open(a.page, encoding="utf-8").read()
    page = Page()
    page.feed(text)
    base = os.path.dirname(a.page)
    if not page.images:
        problems.append("the page shows no image")
    if any(n == 0 for n in page.sections):
        problems.append("a section without images")
    if page.captions < len(page.images):
        problems.append("%d captions for %d images" % (page.captions, len(page.images)))
    for img in page.images:
        src = img.get("src", "")
        path = os.path.join(base, src)
        if not src or os.path.isabs(src) or not os.path.isfile(path):
            problems.append("image %r does not exist" % src)
            continue
        try:
            w, h, _ = decode_png(open(path, "rb").read())
        except (ValueError, zlib.error, struct.error) as e:
            problems.append("%s does not decode: %s" % (src, e))
            continue
        if (str(w), str(h)) != (img.get("width"), img.get("height")):
            problems.append("%s is %d x %d, the page says %s x %s" % (src, w, h, img.get("width"),
                                                                      img.get("height")))
        if not img.get("alt"):
            problems.append("%s has no alt text" % src)

    if a.expected:
        names = [l.strip() for l in open(a.expected) if l.strip() and not l.startswith("#")]
        if len(set(names)) >= 78 and 'class="waiting"' in text:
            problems.append("every export is built, yet the page leaves scenes out")

    if a.chromium:
        try:
            screenshot(a.chromium, a.page, a.screenshot)
            _, _, rows = decode_png(open(a.screenshot, "rb").read())
            if not any(px == FRAME_RED for row in rows[::2] for px in row[::2]):
                problems.append("the screenshot shows none of the pictures")
        except (subprocess.SubprocessError, OSError, ValueError) as e:
            problems.append("headless screenshot failed: %s" % e)

    for p in problems:
        print("FAIL:", p)
    print("%d images on %d sections checked%s" % (len(page.images), len(page.sections),
                                                  ", screenshot checked" if a.chromium else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
