#!/usr/bin/env python3
"""Fails unless the executable imports only DLLs that every Windows system has."""
import argparse
import re
import subprocess
import sys

SYSTEM = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "shell32.dll",
          "ws2_32.dll", "ole32.dll"}

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--objdump", required=True)
    ap.add_argument("exe")
    args = ap.parse_args()
    out = subprocess.run([args.objdump, "-p", args.exe], check=True, capture_output=True,
                         text=True).stdout
    dlls = sorted({m.lower() for m in re.findall(r"DLL Name:\s*(\S+)", out)})
    if not dlls:
        print("no imports found")
        return 1
    foreign = [d for d in dlls if d not in SYSTEM and not d.startswith("api-ms-win-")]
    print("imports:", " ".join(dlls))
    if foreign:
        print("not system DLLs:", " ".join(foreign))
        return 1
    return 0

if __name__ == "__main__":
    sys.exit(main())
