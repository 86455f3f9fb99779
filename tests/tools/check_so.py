#!/usr/bin/env python3
"""The native library exports exactly the plugin's plain names, with C linkage."""
import subprocess
import sys

lib, expected_path = sys.argv[1], sys.argv[2]
expected = {l.strip() for l in open(expected_path, encoding="ascii")
            if l.strip() and not l.startswith("#")}
out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True, capture_output=True,
                     text=True).stdout
names = {line.split()[-1] for line in out.splitlines() if line.split()}
# The C and C++ run-times may add a few symbols of their own; none may look like ours.
ours = {n for n in names if n.startswith(("tazu_", "chibi_", "_Z", "vsk"))}
problems = []
if ours != expected:
    problems.append("extra %s, missing %s" % (sorted(ours - expected), sorted(expected - ours)))
for p in problems:
    print("FAIL:", p)
print("%d plugin names exported" % len(ours & expected))
sys.exit(1 if problems else 0)
