#!/usr/bin/python3
"""Reads the clipboard as a GTK 3 program would and prints what it holds, one line each:
"targets T1 T2 …", then for each of text/uri-list, x-special/gnome-copied-files and image/gif
that it offers, "TARGET LENGTH SHA256" and, for the two file lists, "TARGET: TEXT" (line breaks as "|").

usage: gtk_clipboard.py
"""

import hashlib

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    found, targets = clipboard.wait_for_targets()
    names = [target.name() for target in targets] if found else []
    print("targets", " ".join(names), flush=True)
    for name in ("text/uri-list", "x-special/gnome-copied-files", "image/gif"):
        if name not in names:
            continue
        data = clipboard.wait_for_contents(Gdk.Atom.intern(name, False))
        raw = data.get_data() if data is not None else b""
        print(name, len(raw), hashlib.sha256(raw).hexdigest(), flush=True)
        if name != "image/gif":
            print(name + ":", raw.decode("utf-8", "replace").replace("\r", "").replace("\n", "|"), flush=True)


if __name__ == "__main__":
    main()
