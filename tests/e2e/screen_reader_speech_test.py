#!/usr/bin/python3
"""What the screen reader says while a user makes pictures, read from its own debug log.

Runs inside a private session bus (dbus-run-session). Starts, and stops again: a virtual X
display with a window manager, the accessibility bus with its registry, speech-dispatcher on a
socket of its own with its dummy output module (no sound device), Debian's Orca with its debug
log, the demo site on loopback and the program set to use it. The keys go to the display as a
user's would. Then it checks what Orca speaks, that is the "SPEECH OUTPUT" lines of its log:
  - after 生成, pressed with the space bar, with the focus staying on 生成: the status line as
    the read starts, and as it ends the status line with the picture's new description;
  - Orca's status bar command (Orca+KP_Enter, twice) reads the status line;
  - the gallery's progress line, up to its end, while the focus stays in the gallery's list.

usage: screen_reader_speech_test.py PROGRAM DEMO_SITE [--print] [--keep-log FILE]
  --print           prints every line Orca spoke
  --keep-log FILE   keeps Orca's whole debug log in FILE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from accessibility_tree_test import (PROGRAM_ENVIRONMENT, Failure, Processes, checked, application,
                                     confirm_message_box, control, focused, key, start_accessibility_bus,
                                     start_display, start_site, wait_for, window, write_site_settings)

TIMEOUT = 120.0  # seconds for any one condition: Orca, the engine and the site share a loaded machine


class SpokenLog:
    """The lines Orca speaks, as its debug log records them, from a mark on."""

    # "SPEECH OUTPUT: 'text'", then the voice's name and settings where they are given.
    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: ?voice=\w+)? ?(?:\{.*\})?$")

    def __init__(self, path):
        self.path = path
        self.start = 0

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                log.seek(self.start)
                text = log.read()
        except FileNotFoundError:
            return []
        spoken = []
        for line in text.splitlines():
            found = self.SPOKEN.search(line)
            if found:
                spoken.append(found.group(1))
        return spoken

    def mark(self):
        """From now on only what is spoken after this call counts."""
        self.start = os.path.getsize(self.path)

    def wait(self, what, predicate, timeout=TIMEOUT):
        """The first spoken line for which `predicate` holds; a failure quoting what was said."""
        try:
            return wait_for(what, lambda: next((line for line in self.lines() if predicate(line)), None), timeout)
        except Failure:
            raise Failure("Orca never said %s; it said %r" % (what, self.lines()))


def start_speech(processes, home):
    """speech-dispatcher on a socket of this test's own, with its dummy module, whose sound goes
    through libao to libao's null device."""
    config = os.path.join(home, "speechd")
    os.makedirs(os.path.join(config, "modules"))
    with open(os.path.join(config, "speechd.conf"), "w") as settings:
        settings.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n')
    with open(os.path.join(home, ".libao"), "w") as sound:  # libao's settings of the user, $HOME/.libao
        sound.write("default_driver=null\n")
    socket = os.path.join(home, "speechd.sock")
    processes.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
                     "--communication-method", "unix_socket", "--socket-path", socket, "--log-dir", home],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket))
    return "unix_socket:" + socket


# Orca's own launcher refuses to start beside any other Orca of the same user, and its
# --replace ends them: on a machine shared with other work this test starts Orca's main itself,
# as the launcher does after that check with --debug-file, except that the log is written line
# by line, so that each spoken line can be read as soon as it is spoken.
ORCA = """
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


def start_orca(processes, home, speech):
    log = os.path.join(home, "orca-debug.log")
    prefs = os.path.join(home, "orca")
    os.makedirs(prefs)
    # In English whatever the machine's locale, so that the role names it speaks are known.
    environment = {name: value for name, value in os.environ.items() if not name.startswith(("LC_", "LANG"))}
    environment.update(SPEECHD_ADDRESS=speech, GSETTINGS_BACKEND="memory", LANG="C.UTF-8")
    processes.start(["/usr/bin/python3", "-c", ORCA, log, prefs], env=environment,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    spoken = SpokenLog(log)
    spoken.wait("that it is on", lambda line: line)
    return spoken


def give_focus(top, node, what):
    """Moves the keyboard focus to `node`, asking again until it has it: a window that has just
    come up gives the focus to its first control once it is active."""

    def arrived():
        now = focused(top)
        if now is not None and now.getRoleName() == node.getRoleName() and now.name == node.name:
            return True
        node.queryComponent().grabFocus()
        return False

    wait_for("the focus on " + what, arrived)


def run(errors, program, site, printing, kept_log):
    processes = Processes()
    home = tempfile.mkdtemp(prefix="plakaru-orca-")
    spoken = None
    try:
        display = start_display(processes)
        os.environ["DISPLAY"] = display
        os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=home)
        processes.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        write_site_settings(home, start_site(processes, site))
        start_accessibility_bus(processes)
        spoken = start_orca(processes, home, start_speech(processes, home))

        import pyatspi
        environment = dict(os.environ, **PROGRAM_ENVIRONMENT)
        plakaru = processes.start([program], env=environment, cwd=home)
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for("the program on the accessibility bus", lambda: application(desktop, plakaru.pid))
        confirm_message_box(app, "初始完成-点击确认-开始同步所需数据")
        confirm_message_box(app, "同步信息完成-马上进入")
        main = wait_for("the main window", lambda: window(app, "Tarvix<Plakaru>"))
        make = wait_for("生成", lambda: control(main, "push button", "生成"))
        picture = control(main, "image", "图片")

        # The first template, chosen from the keyboard: Tab from the picture, where the window
        # puts the focus, to the template chooser, then Down. Its page's own preview is read.
        wait_for("the focus on the picture", lambda: focused(main) is not None and focused(main).name == "图片")
        key(display, "Tab")
        wait_for("the focus on the template chooser",
                 lambda: focused(main) is not None and focused(main).getRoleName() == "combo box")
        key(display, "Down")
        # The page's own sample is described without lines, a made picture with the lines it shows.
        sample = r"【白卡举牌】，\d+×\d+ 像素"
        described = r"【白卡举牌】：.+ / .+，\d+×\d+ 像素"
        wait_for("the chosen template's picture", lambda: re.fullmatch(sample, picture.description))

        # 生成 from the keyboard: the focus stays on the button, and what the read brings is
        # spoken all the same.
        give_focus(main, make, "生成")
        spoken.wait("生成 as the focus arrives on it", lambda line: "生成" in line)
        spoken.mark()
        key(display, "space")
        try:
            spoken.wait("the status line as the read starts", lambda line: "正在读取" in line)
            spoken.wait("the status line and the picture's description as the read ends",
                        lambda line: "读取成功" in line and re.search(described, line))
        except Failure as failure:
            errors.append(str(failure))
        if focused(main) is None or focused(main).name != "生成":
            errors.append("the focus left 生成 during the read")

        # Orca's status bar command (Orca+KP_Enter twice in its desktop layout, Insert the Orca
        # key) reads the status line, as a status bar, with what it says now: a read's outcome,
        # or a later read under way (the page the 生成 button leads to is read again once it has
        # loaded).
        spoken.mark()
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Insert+KP_Enter", "Insert+KP_Enter"], check=True)
        try:
            spoken.wait("the status bar's text", lambda line: re.fullmatch(r"(读取成功|正在读取).* statusbar\.", line))
        except Failure as failure:
            errors.append(str(failure))

        # The gallery: its progress line is spoken as it goes, up to its end, while the focus
        # is on its list.
        gallery_button = control(main, "push button", "所有模板…")
        give_focus(main, gallery_button, "所有模板…")
        spoken.mark()
        key(display, "space")
        gallery = wait_for("the gallery", lambda: window(app, "所有模板"))
        try:
            spoken.wait("the gallery's progress", lambda line: "正在生成：" in line)
            spoken.wait("the gallery's progress at its end", lambda line: "全部完成" in line)
        except Failure as failure:
            errors.append(str(failure))
        key(display, "Escape")
        wait_for("the gallery to close", lambda: window(app, "所有模板") is None)
        del gallery
    finally:
        processes.stop_all()
        if printing and spoken is not None:
            spoken.start = 0
            print("\n".join("Orca said: " + line for line in spoken.lines()))
        if kept_log and spoken is not None and os.path.exists(spoken.path):
            shutil.copyfile(spoken.path, kept_log)
        shutil.rmtree(home, ignore_errors=True)


def main():
    arguments = sys.argv[1:]
    printing = "--print" in arguments
    if printing:
        arguments.remove("--print")
    kept_log = None
    if "--keep-log" in arguments[:-1]:
        at = arguments.index("--keep-log")
        kept_log = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return checked(run, *map(os.path.abspath, arguments), printing=printing, kept_log=kept_log)


if __name__ == "__main__":
    sys.exit(main())
