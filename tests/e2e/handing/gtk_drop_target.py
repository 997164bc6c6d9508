#!/usr/bin/python3
"""A drop target of another toolkit: a GTK 3 window that takes a dropped file list.

Prints "ready X Y WIDTH HEIGHT" (its drop area on the screen) once it is shown, "motion" the
first time a drag moves over it, and on a drop "dropped URI" for the first address it got,
after copying that file's bytes to OUTPUT. Then it ends.

usage: gtk_drop_target.py OUTPUT X Y   (where its window goes on the screen)
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST = 0


def main():
    output, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    # Placed by itself, not by the window manager, so where it says it is it stays.
    window = Gtk.Window(type=Gtk.WindowType.POPUP, title="drop target")
    window.set_default_size(320, 320)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drop here"))
    window.add(area)
    area.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST)],
                       Gdk.DragAction.COPY)
    moved = []

    def on_motion(widget, context, x, y, time):
        if not moved:
            moved.append(True)
            print("motion", flush=True)
        return False

    def on_received(widget, context, x, y, data, info, time):
        uris = data.get_uris()
        if not uris:
            print("dropped nothing", flush=True)
            Gtk.main_quit()
            return
        path = GLib.filename_from_uri(uris[0])[0]
        with open(path, "rb") as source, open(output, "wb") as target:
            target.write(source.read())
        print("dropped", uris[0], flush=True)
        Gtk.main_quit()

    def on_mapped(widget, event):
        origin = area.get_window().get_origin()
        allocation = area.get_allocation()
        print("ready", origin.x, origin.y, allocation.width, allocation.height, flush=True)
        return False

    area.connect("drag-motion", on_motion)
    area.connect("drag-data-received", on_received)
    window.connect("map-event", on_mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
