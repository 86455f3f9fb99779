#!/usr/bin/env python3
"""Checks the DLL's export table, imports and version resource against the expectations.

Every expected export must appear exactly twice (plain and _NAME@16) at one address, the
module-definition file must list exactly those names, nothing else may be exported, and every
imported DLL must be a Windows system DLL. With --license the version resource's
LegalCopyright must name the copyright line of that file and its licence.
"""
import argparse
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "dsound.dll", "msvcrt.dll",
    "advapi32.dll", "ole32.dll", "ntdll.dll",
}


def read_expected(path):
    names = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.append(line)
    return names


def read_def(path):
    names = []
    in_exports = False
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            if line == "EXPORTS":
                in_exports = True
                continue
            if in_exports:
                names.append(line.split("=", 1)[0].strip())
    return names


def version_strings(image):
    """The StringFileInfo texts of a PE file's version resource, as {key: value}."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return {}
    nsec = struct.unpack_from("<H", image, pe + 6)[0]
    optsize = struct.unpack_from("<H", image, pe + 20)[0]
    sections = []
    for i in range(nsec):
        at = pe + 24 + optsize + 40 * i
        vsize, va, rawsize, raw = struct.unpack_from("<IIII", image, at + 8)
        sections.append((va, max(vsize, rawsize), raw))

    def at_rva(rva):
        for va, size, raw in sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x outside every section" % rva)

    # The data directories follow the optional header's fixed part (PE32 or PE32+); the
    # resource directory is the third.
    pe32 = struct.unpack_from("<H", image, pe + 24)[0] == 0x10B
    rsrc_rva = struct.unpack_from("<I", image, pe + 24 + (96 if pe32 else 112) + 8 * 2)[0]
    if rsrc_rva == 0:
        return {}
    base = at_rva(rsrc_rva)

    def entries(table):
        named, ids = struct.unpack_from("<HH", image, base + table + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", image, base + table + 16 + 8 * i)
            yield key, target

    # Type 16 (RT_VERSION), then its first name and its first language.
    node = next((t for k, t in entries(0) if k == 16), None)
    for _ in range(2):
        if node is None or not node & 0x80000000:
            return {}
        node = next((t for _, t in entries(node & 0x7FFFFFFF)), None)
    if node is None:
        return {}
    data_rva, size = struct.unpack_from("<II", image, base + node)
    block = image[at_rva(data_rva):at_rva(data_rva) + size]

    def node(off):
        """(key, value bytes, children) of the version block at off, and its length."""
        length, vlen, vtype = struct.unpack_from("<HHH", block, off)
        k = off + 6
        while block[k:k + 2] != b"\0\0":
            k += 2
        key = block[off + 6:k].decode("utf-16-le")
        v = (k + 2 + 3) & ~3
        value = block[v:v + (2 * vlen if vtype == 1 else vlen)]
        children, c = [], (v + len(value) + 3) & ~3
        while c < off + length:
            child, clen = node(c)
            if clen == 0:
                break
            children.append(child)
            c = (c + clen + 3) & ~3
        return (key, value, children), length

    out = {}
    for key, _, tables in node(0)[0][2]:
        if key == "StringFileInfo":
            for _, _, strings in tables:
                for name, value, _ in strings:
                    out[name] = value.decode("utf-16-le").rstrip("\0")
    return out


def check_license(image, license_path):
    """The resource names the licence file's copyright line and the zlib licence."""
    problems = []
    with open(license_path, encoding="utf-8") as f:
        text = f.read()
    first = text.splitlines()[0].strip() if text else ""
    if not first.startswith("Copyright (c) "):
        problems.append("%s does not start with its copyright line" % license_path)
    if "This notice may not be removed or altered from any source distribution." not in text:
        problems.append("%s is not the zlib licence" % license_path)
    got = version_strings(image).get("LegalCopyright")
    if got is None:
        problems.append("the version resource has no LegalCopyright")
    elif not got.startswith(first) or "zlib" not in got:
        problems.append("LegalCopyright is %r, not %r with the zlib licence named" % (got, first))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--def", dest="deffile", required=True)
    ap.add_argument("--expected", required=True)
    ap.add_argument("--count", type=int, help="number of exports the plugin must have")
    ap.add_argument("--license", help="the licence file the version resource must name")
    a = ap.parse_args()

    expected = read_expected(a.expected)
    problems = []
    if len(set(expected)) != len(expected):
        problems.append("expected list has duplicates")
    if a.count is not None and len(expected) != a.count:
        problems.append("%d exports expected, the plugin has %d" % (a.count, len(expected)))
    want = set(expected) | {"_%s@16" % n for n in expected}

    def_names = read_def(a.deffile)
    if sorted(def_names) != sorted(want):
        problems.append("module-definition file differs: extra %s, missing %s" % (
            sorted(set(def_names) - want), sorted(want - set(def_names))))

    out = subprocess.run([a.objdump, "-p", a.dll], check=True, capture_output=True, text=True).stdout

    # Export address table: ordinal index -> RVA; name table: index -> name.
    rvas = {}
    m = re.search(r"Export Address Table -- Ordinal Base (\d+)\n(.*?)\n\n", out, re.S)
    if m:
        for line in m.group(2).splitlines():
            mm = re.match(r"\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)", line)
            if mm:
                rvas[int(mm.group(1))] = int(mm.group(2), 16)
    names = {}
    m = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(\n\n|\Z)", out, re.S)
    if m:
        for line in m.group(1).splitlines():
            mm = re.match(r"\s*\[\s*(\d+)\]\s+(\S+)", line)
            if mm:
                names[mm.group(2)] = rvas.get(int(mm.group(1)))
    if set(names) != want:
        problems.append("export table differs: extra %s, missing %s" % (
            sorted(set(names) - want), sorted(want - set(names))))
    if len(rvas) != len(names):
        problems.append("%d addresses for %d names" % (len(rvas), len(names)))
    for n in expected:
        p, d = names.get(n), names.get("_%s@16" % n)
        if p is None or p != d:
            problems.append("%s: plain and decorated names lead to different entries" % n)

    imports = {x.lower() for x in re.findall(r"DLL Name: (\S+)", out)}
    bad = sorted(i for i in imports if i not in SYSTEM_DLLS and not i.startswith("api-ms-win-"))
    if bad:
        problems.append("non-system imports: %s" % bad)

    if ".rsrc" not in out and "Resource Directory" not in out:
        problems.append("no resource section")

    if a.license:
        with open(a.dll, "rb") as f:
            problems += check_license(f.read(), a.license)

    for p in problems:
        print("FAIL:", p)
    print("%d names exported, imports: %s" % (len(names), ", ".join(sorted(imports))))
    print("1 passed, 0 failed" if not problems else "0 passed, 1 failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
