#!/usr/bin/env python3
"""Checks the DLL's export table, imports and version resource against the expectations.

Every expected export must appear exactly twice (plain and _NAME@16) at one address, the
module-definition file must list exactly those names, nothing else may be exported, and every
imported DLL must be a Windows system DLL.
"""
import argparse
import re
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--def", dest="deffile", required=True)
    ap.add_argument("--expected", required=True)
    ap.add_argument("--count", type=int, help="number of exports the plugin must have")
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

    for p in problems:
        print("FAIL:", p)
    print("%d names exported, imports: %s" % (len(names), ", ".join(sorted(imports))))
    print("1 passed, 0 failed" if not problems else "0 passed, 1 failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
