#!/usr/bin/python3
"""The program as a screen reader meets it, through the real accessibility bus.

Runs inside a private session bus (dbus-run-session). Starts, and stops again: a virtual X
display, the accessibility bus with its registry, the demo site on loopback and the program
set to use it. Then, walking the program's tree of accessible objects over AT-SPI:
  - every control of the main window and the gallery has its role and name;
  - every edit box answers what a screen reader asks of its text (the character, word,
    sentence or line at, before and after each offset), on Chinese and Latin texts mixed,
    within a time-out: Orca asks for the word at the caret after Home and End;
  - the loading window is named and holds only its progress bar; the working controls beyond
    the main window's edges are not in the tree;
  - Tab walks the main window's controls in the order of the tab-order table of
    docs/accessibility.md;
  - after 生成 the picture box's description changes from "没有图片" to the template's title,
    the four lines and the picture's size;
  - the picture's menu, opened by the menu key, puts the focus on its first entry;
  - the focus enters the gallery on its first thumbnail, told after the list itself;
  - each thumbnail of the gallery is a list item named by title and state and described as the
    picture box would describe its picture, and Esc closes it.

usage: accessibility_tree_test.py PROGRAM DEMO_SITE TAB_ORDER_TABLE [--dump]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# The four lines the main window starts with, as a made picture's description gives them.
SPOKEN_LINES = "Tarvix网络 / 联系QQ：10001 / 我永远支持你 / YES!Tarvix工作室"
TIMEOUT = 90.0  # seconds for any one condition; the waits poll, they never sleep a fixed time


class Failure(Exception):
    pass


def pump():
    """Delivers the accessibility events that have arrived, waiting a little for the next."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.monotonic() + 0.05
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.005)


def wait_for(what, condition, timeout=TIMEOUT):
    """The condition's first true value, polled; a failure naming `what` when it never comes."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except Exception:  # an object that went away between two calls
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        pump()


class Processes:
    """Child processes, ended in reverse order of their start."""

    def __init__(self):
        self.started = []

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, **options)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_display(processes):
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("the virtual display did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def start_site(processes, site):
    # Each picture takes three seconds to paint, so a read lasts long enough for the status
    # line's text during the read to be seen on the bus before the read ends: the program's
    # name-change events carry no name, and the test asks for it as it handles each event,
    # which on a loaded machine may come a second or more later.
    process = processes.start([site, "--port", "0", "--print-port", "--render-time", "3000"],
                              stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    port = process.stdout.readline().decode().strip()
    if not port.isdigit():
        raise Failure("the demo site gave no port")
    return int(port)


def write_site_settings(home, port):
    """The program's settings file under `home`, naming the demo site on `port`."""
    config = os.path.join(home, ".config", "plakaru")
    os.makedirs(config)
    with open(os.path.join(config, "plakaru.ini"), "w") as settings:
        settings.write("site=127.0.0.1:%d\ngenerator_home=http://127.0.0.1:%d/\n" % (port, port))


def start_accessibility_bus(processes):
    """The accessibility bus and its registry, on the private session bus around the test."""
    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)


# What the program runs with on the virtual display: X11, accessible, the engine without its
# sandbox (the tests run as root) and without a GPU, the sanitizers' checks the engine trips off.
PROGRAM_ENVIRONMENT = dict(QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QTWEBENGINE_DISABLE_SANDBOX="1",
                           QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
                           ASAN_OPTIONS="detect_leaks=0:new_delete_type_mismatch=0")


def role(node):
    return node.getRoleName()


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def walk(node):
    yield node
    for child in children(node):
        if child is not None:
            yield from walk(child)


def dump(node, depth=0):
    states = node.getState().getStates()
    import pyatspi
    focused = " FOCUSED" if pyatspi.STATE_FOCUSED in states else ""
    print("  " * depth + "%s %r desc=%r%s" % (role(node), node.name, node.description, focused))
    for child in children(node):
        dump(child, depth + 1)


def application(desktop, pid):
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, name):
    for top in children(app):
        if top is not None and top.name == name and role(top) == "frame":
            return top
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "SetFocus") or i == action.nActions - 1:
            if action.getName(i) in ("press", "Press", "click"):
                action.doAction(i)
                return
    action.doAction(0)


def confirm_message_box(app, text):
    """Presses OK in the standard message box showing `text`."""

    def box():
        for top in children(app):
            if top is None or role(top) not in ("dialog", "alert", "frame", "window"):
                continue
            if any(n.name == text for n in walk(top)):
                for n in walk(top):
                    if role(n) == "push button":
                        return n
        return None

    press(wait_for("the message box " + text, box))


def control(top, role_name, name):
    for node in walk(top):
        if role(node) == role_name and node.name == name:
            return node
    return None


def focused(top):
    """The control with the keyboard focus; the hidden browser's page keeps a focus of its own."""
    import pyatspi

    def search(node):
        for child in children(node):
            try:
                if child is None or role(child) == "document web":
                    continue
                if pyatspi.STATE_FOCUSED in child.getState().getStates():
                    return child
            except Exception:  # gone meanwhile
                continue
            found = search(child)
            if found is not None:
                return found
        return None

    return search(top)


def tab_order_table(path):
    """The rows of the tab-order table: (layout name, role, accessible name)."""
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) >= 4 and cells[0].isdigit():
                rows.append((cells[1].strip("`"), cells[2], cells[3]))
    if not rows:
        raise Failure("no tab-order rows in " + path)
    return rows


def key(display, name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=dict(os.environ, DISPLAY=display), check=True)


# Every control of the main window a user can reach or read, with its role and name. The
# working controls beyond the window's edges are listed too: they are tab stops.
MAIN_CONTROLS = [
    ("label", "所有图片均采集问网络|大家免费使用"),
    ("combo box", "<请选择你要使用的图片>"),
    ("label", "文字一："),
    ("text", "文字一"),
    ("text", "文字二"),
    ("text", "文字三"),
    ("text", "文字四"),
    ("push button", "加载失败？ 图片读取错误 点击我即可"),
    ("push button", "生成"),
    ("push button", "保存"),
    ("push button", "所有模板…"),
    ("label", "文字行数,实际请参考图片。"),
    ("panel", "官方说明"),
    ("text", "官方软件公告"),
    ("text", "更新内容"),
    ("push button", "检测最新版本"),
    ("image", "图片"),
]

# The working controls beyond the main window's edges: shown, but never seen, so they are no
# objects a screen reader walks to, as hidden controls are none.
UNSEEN_CONTROLS = ["生成网页", "模板地址", "读取", "模板目录"]


# What a screen reader asks of a text: the item of each boundary kind (ATSPI_TEXT_BOUNDARY_CHAR,
# _WORD_START, _WORD_END, _SENTENCE_START, _SENTENCE_END, _LINE_START, _LINE_END) at, before and
# after an offset. An answer that does not come within the time-out fails the test: the program
# is stuck in it.
BOUNDARIES = range(7)
TEXT_QUERIES = ("GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset")
ANSWER_TIMEOUT_MS = 5000

# Texts written into an edit box before it is asked, Chinese and Latin mixed, starting and
# ending with a word and without one.
EDIT_TEXTS = ["联系QQ：10001", "Tarvix网络", "YES!Tarvix工作室", "我永远支持你", "Hello", "：QQ", "a  b, c. 第二句。", ""]

# What the items are: (text, query, offset, boundary, answer). Every boundary the text
# boundary finder reports ends a word, so each Chinese character is a word of its own.
WORD_START, SENTENCE_START, LINE_START, CHAR = 1, 3, 5, 0
TEXT_ITEMS = [
    ("联系QQ：10001", "GetTextAtOffset", 0, WORD_START, ("联", 0, 1)),
    ("联系QQ：10001", "GetTextAtOffset", 2, WORD_START, ("QQ", 2, 4)),
    ("联系QQ：10001", "GetTextAtOffset", 10, WORD_START, ("10001", 5, 10)),
    ("联系QQ：10001", "GetTextAtOffset", 10, CHAR, ("", 10, 10)),
    ("联系QQ：10001", "GetTextAtOffset", 4, LINE_START, ("联系QQ：10001", 0, 10)),
    ("联系QQ：10001", "GetTextBeforeOffset", 2, WORD_START, ("系", 1, 2)),
    ("联系QQ：10001", "GetTextAfterOffset", 2, WORD_START, ("：", 4, 5)),
    ("联系QQ：10001", "GetTextAfterOffset", 10, WORD_START, ("", 10, 10)),
    ("联系QQ：10001", "GetTextBeforeOffset", 0, CHAR, ("", 0, 0)),
    ("Hello", "GetTextAtOffset", 5, WORD_START, ("Hello", 0, 5)),
    ("a  b, c. 第二句。", "GetTextAtOffset", 10, SENTENCE_START, ("第二句。", 9, 13)),
    ("a  b, c. 第二句。", "GetTextBeforeOffset", 10, SENTENCE_START, ("a  b, c. ", 0, 9)),
    ("", "GetTextAtOffset", 0, WORD_START, ("", 0, 0)),
]


class TextBus:
    """Text calls on the accessibility bus itself, each with a time-out of its own."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, ANSWER_TIMEOUT_MS,
                                    None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, node, interface, method, signature, arguments, what):
        try:
            answer = self.bus.call_sync(node.app.bus_name, node.path, "org.a11y.atspi." + interface, method,
                                        self.GLib.Variant(signature, arguments), None, 0, ANSWER_TIMEOUT_MS, None)
        except self.GLib.Error as error:
            raise Failure("%s: no answer within %d ms (%s): the program is stuck"
                          % (what, ANSWER_TIMEOUT_MS, error.message))
        return answer.unpack()

    def text(self, node, what):
        return self.call(node, "Text", "GetText", "(ii)", (0, -1), what)[0]

    def item(self, node, query, offset, boundary, what):
        return tuple(self.call(node, "Text", query, "(iu)", (offset, boundary), what))


def check_text_answers(bus, node, name, errors):
    """Every query at every offset answers, with an item of the text that lies where it should."""
    text = bus.text(node, name)
    for offset in range(len(text) + 1):
        for boundary in BOUNDARIES:
            at = None
            for query in TEXT_QUERIES:
                what = "%s: %s(%d, %d) on %r" % (name, query, offset, boundary, text)
                item, start, end = bus.item(node, query, offset, boundary, what)
                if (item, start, end) == ("", -1, -1) and query != "GetTextAtOffset":
                    continue  # nothing there, as some toolkits say it
                if not (0 <= start <= end <= len(text)) or item != text[start:end]:
                    errors.append("%s gave %r" % (what, (item, start, end)))
                    continue
                if query == "GetTextAtOffset":
                    at = (start, end)
                    if not (start <= offset < end or offset == end == len(text)):
                        errors.append("%s gave %r, which does not hold the offset" % (what, (item, start, end)))
                elif at and (end > at[0] if query == "GetTextBeforeOffset" else start < at[1]):
                    errors.append("%s gave %r, which overlaps %r" % (what, (item, start, end), at))


def check_edit_texts(main, display, errors):
    """The edit boxes' text as a screen reader reads it, ending with the boxes as they were."""
    bus = TextBus()
    boxes = [n for n in walk(main) if role(n) == "text"]
    if not boxes:
        errors.append("no edit boxes")
        return
    for box in boxes:
        check_text_answers(bus, box, box.name, errors)
    # A line of a multi-line box is a line as the box wraps it: the site's update notes fill
    # more than one.
    notes = control(main, "text", "更新内容")
    whole = bus.text(notes, "更新内容")
    line = bus.item(notes, "GetTextAtOffset", 0, LINE_START, "更新内容")
    after = bus.item(notes, "GetTextAfterOffset", 0, LINE_START, "更新内容")
    if not (0 < len(line[0]) < len(whole)) or after[1] != line[2]:
        errors.append("更新内容 holding %r: its first line is %r" % (whole, line))
    # What Orca does on Home in 文字二: the word at the caret.
    second = control(main, "text", "文字二")
    second.queryComponent().grabFocus()
    wait_for("the focus on 文字二", lambda: focused(main) is not None and focused(main).name == "文字二")
    for key_name, expected in (("Home", ("联", 0, 1)), ("End", ("10001", 5, 10))):
        key(display, key_name)
        wait_for("the caret after " + key_name,
                 lambda: second.queryText().caretOffset == (0 if key_name == "Home" else 10))
        word = bus.item(second, "GetTextAtOffset", second.queryText().caretOffset, WORD_START,
                        "文字二: the word at the caret after " + key_name)
        if word != expected:
            errors.append("文字二: the word at the caret after %s is %r, not %r" % (key_name, word, expected))
    # Texts of every kind, written into 文字一 as a screen reader's user may type them.
    first = control(main, "text", "文字一")
    kept = bus.text(first, "文字一")
    for text in EDIT_TEXTS:
        bus.call(first, "EditableText", "SetTextContents", "(s)", (text,), "文字一: writing %r" % text)
        if bus.text(first, "文字一") != text:
            errors.append("文字一 holds %r after %r was written into it" % (bus.text(first, "文字一"), text))
            continue
        check_text_answers(bus, first, "文字一", errors)
        for row_text, query, offset, boundary, expected in TEXT_ITEMS:
            if row_text == text:
                answer = bus.item(first, query, offset, boundary, "文字一")
                if answer != expected:
                    errors.append("文字一 holding %r: %s(%d, %d) gave %r, not %r"
                                  % (text, query, offset, boundary, answer, expected))
    bus.call(first, "EditableText", "SetTextContents", "(s)", (kept,), "文字一: writing back %r" % kept)


def check_roles_and_names(top, expected, errors, where):
    for role_name, name in expected:
        if control(top, role_name, name) is None:
            errors.append("%s: no %s named %r" % (where, role_name, name))


def run(errors, program, site, table, dumping):
    import pyatspi

    processes = Processes()
    home = tempfile.mkdtemp(prefix="plakaru-a11y-")
    try:
        display = start_display(processes)
        os.environ["DISPLAY"] = display
        # A window manager, so the window shown last is the active one and takes the keys.
        processes.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        write_site_settings(home, start_site(processes, site))
        start_accessibility_bus(processes)
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_RUNTIME_DIR=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **PROGRAM_ENVIRONMENT)
        plakaru = processes.start([program], env=environment, cwd=home)
        desktop = pyatspi.Registry.getDesktop(0)
        # What a screen reader is told as it happens: each new name of a status line (a status
        # bar), as the event carries it where it does, else as the line has it when the event is
        # handled. What a screen reader speaks of it is checked by screen_reader_speech_test.py.
        announced = []

        def on_name(event):
            try:
                if role(event.source) == "status bar" and event.source.get_process_id() == plakaru.pid:
                    told = event.any_data
                    announced.append(told if isinstance(told, str) and told else event.source.name)
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
        # What takes the focus, as a screen reader hears it: the object it reads out.
        focus_events = []

        def on_focus(event):
            try:
                if event.detail1 == 1 and event.source.get_process_id() == plakaru.pid:
                    focus_events.append((role(event.source), event.source.name))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        app = wait_for("the program on the accessibility bus", lambda: application(desktop, plakaru.pid))

        # The loading window, which has no caption, is named; it holds the progress bar and no
        # control beyond its edges.
        try:
            loading = wait_for("the loading window", lambda: window(app, "正在启动"), timeout=15)
            held = [(role(n), n.name) for n in walk(loading)][1:]
            if held != [("image", "正在同步数据")]:
                errors.append("the loading window holds %r" % held)
        except Failure as failure:
            errors.append("%s (the program's windows: %r)" % (failure, [(role(t), t.name) for t in children(app)]))
        # Message boxes are standard boxes: their text and their OK button are there to read.
        confirm_message_box(app, "初始完成-点击确认-开始同步所需数据")
        confirm_message_box(app, "同步信息完成-马上进入")
        try:
            main = wait_for("the main window", lambda: window(app, "Tarvix<Plakaru>"))
        except Failure:
            dump(app)
            raise
        wait_for("the main window's controls", lambda: control(main, "push button", "生成"))
        if dumping:
            dump(main)
        check_roles_and_names(main, MAIN_CONTROLS, errors, "main window")
        for node in walk(main):
            if node.name in UNSEEN_CONTROLS:
                errors.append("main window: the unseen %s %r is in the tree" % (role(node), node.name))
        check_edit_texts(main, display, errors)

        # Tab, from the first stop on, visits the stops in the table's order and comes round.
        rows = tab_order_table(table)
        first = wait_for("the first tab stop", lambda: control(main, rows[0][1], rows[0][2]))
        first.queryComponent().grabFocus()
        wait_for("the focus on the first tab stop", lambda: focused(main) is not None and focused(main).name == rows[0][2])
        seen = []
        for step in range(len(rows)):
            key(display, "Tab")
            expected = rows[(step + 1) % len(rows)]

            def arrived():
                node = focused(main)
                return node is not None and node.name == expected[2] and role(node) == expected[1]

            try:
                wait_for("the focus on " + expected[0], arrived)
                seen.append(expected[0])
            except Failure:
                node = focused(main)
                errors.append("Tab %d: expected %s (%s %r), the focus is on %s" % (
                    step + 1, expected[0], expected[1], expected[2],
                    "nothing" if node is None else "%s %r" % (role(node), node.name)))
                break

        # The picture box says what it shows: nothing made yet; after 生成 on the generator's
        # home, which has no preview, what the status line says of the failed read; the chosen
        # template's picture, with its size, once 生成 has read it.
        picture = control(main, "image", "图片")
        status = lambda: [n.name for n in walk(main) if role(n) == "status bar" and n.name.startswith("读取失败")]
        if picture is None:
            errors.append("no picture box")
        else:
            if picture.description != "没有图片":
                errors.append("picture box at start: description %r" % picture.description)
            press(control(main, "push button", "生成"))
            try:
                failed = wait_for("the status line after 生成", status)[0]
                wait_for("the picture box's description after 生成 brought no picture",
                         lambda: picture.description == failed)
            except Failure as failure:
                errors.append("%s (it says %r)" % (failure, picture.description))
            # The first template, chosen from the keyboard; its page's own preview is read.
            combo = control(main, "combo box", "<请选择你要使用的图片>")
            combo.queryComponent().grabFocus()
            wait_for("the focus on the template chooser", lambda: role(focused(main)) == "combo box")
            key(display, "Down")
            try:
                described = wait_for("the chosen template's picture in the description",
                                     lambda: re.fullmatch(r"【白卡举牌】，\d+×\d+ 像素", picture.description))
            except Failure as failure:
                errors.append("%s (it says %r)" % (failure, picture.description))
                described = None
            if described:
                # The status line is announced as the read starts and as it ends.
                del announced[:]
                press(control(main, "push button", "生成"))
                try:
                    wait_for("the status line announcing the read's start and end",
                             lambda: [n for n in announced if n.startswith("正在读取")] and
                             announced[-1].startswith("读取成功"))
                    if not re.fullmatch(r"【白卡举牌】：" + re.escape(SPOKEN_LINES) + r"，\d+×\d+ 像素",
                                        picture.description):
                        errors.append("picture box after 生成: description %r" % picture.description)
                except Failure as failure:
                    errors.append("%s (announced: %r)" % (failure, announced))

        # The picture's menu, opened from the keyboard, puts the focus on its first entry, which
        # is read out as the menu opens, with the access key its text shows; Esc closes it.
        if picture is not None:
            picture.queryComponent().grabFocus()
            wait_for("the focus on the picture", lambda: focused(main) is not None and focused(main).name == "图片")
            del focus_events[:]
            key(display, "Menu")
            try:
                wait_for("the menu's first entry read out as the menu opens",
                         lambda: ("menu item", "复制图片(C)") in focus_events, timeout=15)
            except Failure as failure:
                errors.append("%s (the focus went to %r)" % (failure, focus_events))
            key(display, "Escape")
            wait_for("the focus back on the picture after Esc",
                     lambda: focused(main) is not None and focused(main).name == "图片")

        # The gallery: a list of thumbnails, each named by its title and state. The focus
        # enters it on the first thumbnail, which is read out.
        del announced[:]
        del focus_events[:]
        press(control(main, "push button", "所有模板…"))
        gallery = wait_for("the gallery", lambda: window(app, "所有模板"))
        def thumbnail_after_list():
            # Read out after the list itself, whose focus a screen reader reads first.
            lists = [i for i, told in enumerate(focus_events) if told == ("list", "所有模板的图片")]
            return lists and [told for told in focus_events[lists[-1] + 1:]
                              if told[0] == "list item" and told[1].startswith("【白卡举牌】，")]

        try:
            wait_for("the first thumbnail read out as the gallery opens", thumbnail_after_list, timeout=30)
        except Failure as failure:
            errors.append("%s (the focus went to %r)" % (failure, focus_events))
        grid = wait_for("the gallery's list", lambda: control(gallery, "list", "所有模板的图片"))
        items = wait_for("the gallery's thumbnails", lambda: [c for c in children(grid) if role(c) == "list item"])
        states = r"(正在生成|完成|网页.*|等待图片超时|图片下载失败|网站给的不是图片)"
        for item in items:
            if not re.fullmatch(r".+，" + states, item.name):
                errors.append("thumbnail named %r" % item.name)
        wait_for("every thumbnail made",
                 lambda: all(re.fullmatch(r".+，完成", c.name) for c in children(grid) if role(c) == "list item"))
        for item in children(grid):
            title = item.name.rsplit("，", 1)[0]
            if not re.fullmatch(re.escape(title + "：" + SPOKEN_LINES) + r"，\d+×\d+ 像素", item.description):
                errors.append("thumbnail %r described %r" % (item.name, item.description))
        done = wait_for("the progress line at its end",
                        lambda: [n for n in walk(gallery) if role(n) == "status bar" and n.name.startswith("全部完成")])
        if dumping:
            dump(gallery)
        check_roles_and_names(gallery, [("push button", "关闭"), ("list", "所有模板的图片")], errors, "gallery")
        if not done:
            errors.append("no progress line")
        # The progress line was announced as it went, up to its end.
        if not [n for n in announced if n.startswith("正在生成：")] or done[0].name not in announced:
            errors.append("the progress line's announcements: %r" % announced)

        # Esc closes the gallery, as 关闭 does.
        grid.queryComponent().grabFocus()
        wait_for("the focus in the gallery", lambda: focused(gallery) is not None)
        key(display, "Escape")
        try:
            wait_for("the gallery to close", lambda: window(app, "所有模板") is None, timeout=15)
        except Failure as failure:
            errors.append(str(failure))
    finally:
        processes.stop_all()
        shutil.rmtree(home, ignore_errors=True)


def checked(run, *arguments, **options):
    """Runs `run(errors, ...)` and reports every check that failed; the exit status: 1 when any did."""
    errors = []
    try:
        run(errors, *arguments, **options)
    except Failure as failure:
        errors.append(str(failure))
    except Exception:
        errors.append(traceback.format_exc())
    for error in errors:
        print("FAIL:", error, file=sys.stderr)
    if not errors:
        print("every check held")
    return 1 if errors else 0


def main():
    arguments = [a for a in sys.argv[1:] if a != "--dump"]
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    return checked(run, *arguments, dumping="--dump" in sys.argv)


if __name__ == "__main__":
    sys.exit(main())
