#!/usr/bin/python3
"""A picture handed on to other programs, on a virtual X display with a window manager.

Runs inside a private session bus (dbus-run-session), with the accessibility bus to find the
program's controls. Starts the demo site, a real clipboard manager from Debian (the one of
xfsettingsd, which takes the clipboard over by the SAVE_TARGETS convention; xfce4-clipman run
by itself keeps nothing of a program that has quit) and the
program, makes a picture of 白卡举牌 with the four lines the window starts with, then:
  - drags the picture box onto a GTK window, which reads the dropped file: 【白卡举牌】.jpg
    in the program's cache folder, holding exactly the bytes the site renders;
  - drags the gallery's thumbnail of 闪光灯牌 onto it: 【闪光灯牌】.gif, the site's GIF;
  - 复制图片 puts that file on the clipboard (text/uri-list, x-special/gnome-copied-files)
    beside the image, as a GTK program reads it;
  - the program quits, and the clipboard manager still gives the picture and the file.

usage: handing_on_test.py PROGRAM DEMO_SITE
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from accessibility_tree_test import (PROGRAM_ENVIRONMENT, Failure, Processes, checked, application,  # noqa: E402
                                     children, confirm_message_box, control, focused, key, press, role,
                                     start_accessibility_bus, start_display, start_site, wait_for, walk, window,
                                     write_site_settings)

LINES = ["Tarvix网络", "联系QQ：10001", "我永远支持你", "YES!Tarvix工作室"]


class Lines:
    """A child's standard output, read line by line as it comes."""

    def __init__(self, process):
        self.process = process
        os.set_blocking(process.stdout.fileno(), False)
        self.buffer = b""

    def next(self, what, prefix):
        def line():
            chunk = self.process.stdout.read()
            if chunk:
                self.buffer += chunk
            while b"\n" in self.buffer:
                first, self.buffer = self.buffer.split(b"\n", 1)
                text = first.decode("utf-8", "replace")
                if text.startswith(prefix):
                    return text
            return None

        return wait_for(what, line)


def rendered(port, template, extension):
    query = urllib.parse.urlencode({"l%d" % (i + 1): line for i, line in enumerate(LINES)},
                                   quote_via=urllib.parse.quote)
    with urllib.request.urlopen("http://127.0.0.1:%d/render/%s.%s?%s" % (port, template, extension, query)) as answer:
        return answer.read()


def centre(node, what):
    """The middle of the node on the screen, once it has a place there: a control of a window
    just shown may still give empty extents on a loaded machine."""
    import pyatspi

    def placed():
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if extents.width <= 0 or extents.height <= 0:
            return None
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    return wait_for(what + " on the screen", placed)


def xdotool(display, *arguments):
    subprocess.run(["xdotool", *[str(a) for a in arguments]], env=dict(os.environ, DISPLAY=display), check=True)


def activate(display, pid):
    """Makes the program's main window the active one, which takes the keys."""
    xdotool(display, "search", "--sync", "--pid", pid, "--name", "^Tarvix<Plakaru>$", "windowactivate", "--sync")


def pointed_window(display, x, y):
    """The name of the window under the point, as the X server sees it (for a failure's report)."""
    xdotool(display, "mousemove", x, y)
    found = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True).stdout
    window = re.search(r"WINDOW=(\d+)", found)
    if not window:
        return "no window"
    name = subprocess.run(["xdotool", "getwindowname", window.group(1)], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True).stdout.strip()
    return "window %s %r" % (window.group(1), name)


def drag(display, source, target, moved, attempts=3):
    """Presses on the source, moves past the drag distance, then over the target until it
    sees the drag, and lets go there. A press that lands while the program is inside a wait
    (a read that 生成 still owes, which brings the picture again) starts no drag until the
    wait is over, and a new picture ends it: like a user, the test lets go and drags again."""
    x, y = source
    for attempt in range(1, attempts + 1):
        xdotool(display, "mousemove", x, y)
        xdotool(display, "mousedown", 1)
        xdotool(display, "mousemove", x + 20, y + 20)
        step = [0]

        def over_target():
            step[0] += 1
            xdotool(display, "mousemove", target[0] + step[0] % 5, target[1] + step[0] % 3)
            return moved()

        try:
            wait_for("the drop target at %r to see the drag from %r (attempt %d)" % (target, source, attempt),
                     over_target, timeout=20)
            return
        except Failure as failure:
            if attempt == attempts:
                raise Failure("%s; pressed on: %s" % (failure, pointed_window(display, x, y))) from failure
        finally:
            xdotool(display, "mouseup", 1)


def drop_onto_gtk(processes, display, home, source, name, expected, errors):
    """Drags from `source` onto a fresh GTK drop target and checks the file it gets."""
    output = os.path.join(home, "dropped")
    # The target's window lies beside the source, never over it, on the 1280 x 1024 screen.
    spot = (880 if source[0] < 640 else 80, 600 if source[1] < 512 else 80)
    target = processes.start(["/usr/bin/python3", os.path.join(HERE, "gtk_drop_target.py"), output, *map(str, spot)],
                             stdout=subprocess.PIPE)
    lines = Lines(target)
    x, y, width, height = map(int, lines.next("the drop target", "ready").split()[1:])
    seen = []

    def moved():
        if not seen:
            chunk = target.stdout.read()
            if chunk:
                lines.buffer += chunk
            if b"motion" in lines.buffer:
                seen.append(True)
        return bool(seen)

    drag(display, source, (x + width // 2, y + height // 2), moved)
    uri = lines.next("the drop", "dropped").split(" ", 1)[1]
    path = urllib.parse.unquote(urllib.parse.urlparse(uri).path)
    cache = os.path.join(home, ".cache", "plakaru", "handed")
    if os.path.basename(path) != name or not path.startswith(cache + os.sep):
        errors.append("dropped file %r, expected %s in %s" % (path, name, cache))
    with open(output, "rb") as dropped:
        if dropped.read() != expected:
            errors.append("the dropped %s does not hold the site's picture" % name)
    target.wait(timeout=10)


def clipboard(display):
    reader = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "gtk_clipboard.py")],
                            env=dict(os.environ, DISPLAY=display), capture_output=True, timeout=60)
    held = {}
    for line in reader.stdout.decode("utf-8", "replace").splitlines():
        name, _, rest = line.partition(" ")
        held[name] = rest
    return held


def check_clipboard(held, path, picture_gif, errors, when):
    targets = held.get("targets", "").split()
    uri = "file://" + urllib.parse.quote(path)
    for name in ("text/uri-list", "x-special/gnome-copied-files", "image/png"):
        if name not in targets:
            errors.append("%s: the clipboard offers no %s (it offers %r)" % (when, name, targets))
    if held.get("text/uri-list:", "").strip("|") != uri:
        errors.append("%s: text/uri-list %r, expected %r" % (when, held.get("text/uri-list:"), uri))
    if held.get("x-special/gnome-copied-files:") != "copy|" + uri:
        errors.append("%s: x-special/gnome-copied-files %r" % (when, held.get("x-special/gnome-copied-files:")))
    gif = held.get("image/gif", "").split()
    if gif[1:] != [hashlib.sha256(picture_gif).hexdigest()]:
        errors.append("%s: image/gif is not the picture's own bytes (%r)" % (when, gif))
    if not os.path.isfile(path):
        errors.append("%s: the copied file %s is gone" % (when, path))


def run(errors, program, site):
    processes = Processes()
    home = tempfile.mkdtemp(prefix="plakaru-handing-")
    try:
        display = start_display(processes)
        os.environ["DISPLAY"] = display
        processes.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The clipboard manager, before any program copies; without a window manager check,
        # as the display's window manager may come after it.
        processes.start(["xfsettingsd", "--disable-wm-check"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = start_site(processes, site)
        write_site_settings(home, port)
        start_accessibility_bus(processes)
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home,
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **PROGRAM_ENVIRONMENT)
        # A file an earlier run left a day and more ago goes at start; a fresh one stays.
        cache = os.path.join(home, ".cache", "plakaru", "handed")
        for name, age in (("old", 2 * 86400), ("fresh", 60)):
            os.makedirs(os.path.join(cache, name))
            with open(os.path.join(cache, name, "【x】.gif"), "wb"):
                pass
            when = time.time() - age
            os.utime(os.path.join(cache, name), (when, when))
        plakaru = processes.start([program], env=environment, cwd=home)
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        # What takes the focus, as a screen reader hears it (a menu's entries among them).
        focus_events = []

        def on_focus(event):
            try:
                if event.detail1 == 1 and event.source.get_process_id() == plakaru.pid:
                    focus_events.append((role(event.source), event.source.name))
            except Exception:  # gone meanwhile
                pass

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        app = wait_for("the program on the accessibility bus", lambda: application(desktop, plakaru.pid))
        confirm_message_box(app, "初始完成-点击确认-开始同步所需数据")
        confirm_message_box(app, "同步信息完成-马上进入")
        main = wait_for("the main window", lambda: window(app, "Tarvix<Plakaru>"))
        if sorted(os.listdir(cache)) != ["fresh"]:
            errors.append("the cache at start holds %r, expected only the fresh file" % sorted(os.listdir(cache)))

        # 白卡举牌, made with the window's four lines.
        picture = wait_for("the picture box", lambda: control(main, "image", "图片"))
        activate(display, plakaru.pid)
        # The picture is the first stop, the template chooser the next.
        wait_for("the focus on the picture", lambda: role(focused(main)) == "image")
        key(display, "Tab")
        wait_for("the focus on the template chooser", lambda: role(focused(main)) == "combo box")
        key(display, "Down")
        wait_for("the template's own preview", lambda: re.fullmatch(r"【白卡举牌】，\d+×\d+ 像素", picture.description))
        press(control(main, "push button", "生成"))
        wait_for("the picture with its lines", lambda: picture.description.startswith("【白卡举牌】：" + LINES[0]))
        drop_onto_gtk(processes, display, home, centre(picture, "the picture box"), "【白卡举牌】.jpg",
                      rendered(port, "white-card", "jpg"), errors)

        # The animated template's thumbnail in the gallery.
        press(control(main, "push button", "所有模板…"))
        gallery = wait_for("the gallery", lambda: window(app, "所有模板"))
        grid = wait_for("the gallery's list", lambda: control(gallery, "list", "所有模板的图片"))
        thumbnail = wait_for("the animated template's thumbnail made",
                             lambda: [c for c in children(grid) if c.name == "【闪光灯牌】，完成"])[0]
        drop_onto_gtk(processes, display, home, centre(thumbnail, "the thumbnail"), "【闪光灯牌】.gif",
                      rendered(port, "light-board", "gif"), errors)
        # Enter takes the thumbnail's picture into the main window.
        thumbnail.queryComponent().grabFocus()
        wait_for("the focus on the thumbnail", lambda: focused(gallery) is not None)
        key(display, "Return")
        wait_for("the animated picture in the main window",
                 lambda: picture.description.startswith("【闪光灯牌】：" + LINES[0]))
        press(wait_for("the gallery's 关闭", lambda: control(gallery, "push button", "关闭")))
        wait_for("the gallery to close", lambda: window(app, "所有模板") is None)

        # 复制图片, from the picture's menu.
        # The choice put the focus into the first line; the picture is two stops before it.
        activate(display, plakaru.pid)
        wait_for("the focus on the first line", lambda: role(focused(main)) == "text")
        key(display, "shift+Tab")
        wait_for("the focus on the template chooser", lambda: role(focused(main)) == "combo box")
        key(display, "shift+Tab")
        wait_for("the focus on the picture", lambda: role(focused(main)) == "image")
        # The menu opens on its first entry, 复制图片.
        del focus_events[:]
        key(display, "shift+F10")
        wait_for("the menu open on 复制图片", lambda: ("menu item", "复制图片(C)") in focus_events)
        key(display, "Return")
        gif = rendered(port, "light-board", "gif")
        wait_for("the file on the clipboard", lambda: "text/uri-list" in clipboard(display).get("targets", ""))
        files = [os.path.join(cache, d, "【闪光灯牌】.gif") for d in os.listdir(cache)]
        path = ([p for p in files if os.path.isfile(p)] or ["(none)"])[0]
        check_clipboard(clipboard(display), path, gif, errors, "after 复制图片")

        # The program quits; the clipboard manager keeps what it held.
        activate(display, plakaru.pid)
        key(display, "alt+F4")
        plakaru.wait(timeout=60)
        check_clipboard(clipboard(display), path, gif, errors, "after the program quit")
    finally:
        processes.stop_all()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return checked(run, *sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
