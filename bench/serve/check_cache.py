#!/usr/bin/env python3
"""Checks every entry of a plakaru-serve cache folder: a name of 64 hexadecimal digits, the
entry's first line, a SHA-256 line that matches the picture after it, and a picture's signature.
Prints the count; exits 1 when any entry is wrong."""
import hashlib
import os
import re
import sys

MARK = b"plakaru picture cache 1\n"
SIGNATURES = (b"GIF87a", b"GIF89a", b"\xff\xd8\xff", b"\x89PNG\r\n\x1a\n")

folder = sys.argv[1]
good = bad = 0
for name in sorted(os.listdir(folder)):
    path = os.path.join(folder, name)
    if name.startswith(".") or not os.path.isfile(path):
        continue
    with open(path, "rb") as entry:
        data = entry.read()
    ok = (re.fullmatch(r"[0-9a-f]{64}", name) is not None and data.startswith(MARK)
          and data[len(MARK) + 64:len(MARK) + 65] == b"\n")
    picture = data[len(MARK) + 65:]
    ok = ok and hashlib.sha256(picture).hexdigest().encode() == data[len(MARK):len(MARK) + 64]
    ok = ok and picture.startswith(SIGNATURES)
    if ok:
        good += 1
    else:
        bad += 1
        print("wrong entry:", name)
print(f"cache: {good} entries whole, {bad} wrong")
sys.exit(1 if bad else 0)
