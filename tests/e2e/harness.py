"""The fixture of the end-to-end checks: the real console on a private X
display, found and driven through the accessibility tree and real X input,
against a dispenser on a pseudo-terminal.

A check is a function taking a started `Console`:

    @check(sim=["--dip", "1000000001"])
    def dip_lamps_follow_the_switches(con):
        con.click("StartBtn")
        con.click("Button1")
        con.wait_for(lambda: con.lamp(1) == "ON", "lamp 1 to turn red")

Controls are found by their design name ("StartBtn", "Memo1"), which the
window exposes as each widget's accessible description.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RM460_E2E_BUILD", os.path.join(ROOT, "build"))

CHECKS = []  # every check of the imported modules, in file order

# Waits are conditions with a deadline; this is the default deadline.
DEFAULT_TIMEOUT = 5.0
POLL = 0.02


class CheckFailed(AssertionError):
    pass


class Unstaged(Exception):
    """The check could not set up the situation it is about (a timing that
    a loaded machine missed); it is reported as skipped, not failed."""


class Check:
    def __init__(self, func, options, xfail):
        self.func = func
        self.options = options
        self.xfail = xfail
        self.module = func.__module__
        self.name = func.__name__

    @property
    def id(self):
        return f"{self.module}:{self.name}"


def check(_func=None, *, xfail=None, **options):
    """Registers a check. Options go to `Console` (sim, device, args, ...).
    xfail="reason" marks a check that is known to fail until a fix lands."""

    def register(func):
        CHECKS.append(Check(func, options, xfail))
        return func

    return register(_func) if _func is not None else register


# ---------------------------------------------------------------- waiting


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, seen=None):
    """Polls `condition` until it gives a true value, which is returned.
    After `timeout` seconds fails with `what` and, if given, `seen()`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            message = f"expected {what} within {timeout:g} s"
            if seen is not None:
                message += f"; instead: {seen()}"
            raise CheckFailed(message)
        time.sleep(POLL)


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


def hexbytes(data):
    return " ".join(f"{b:02X}" for b in data)


def frame(field, id_="00"):
    """The ten bytes of a command or reply frame: STX, ID, five-character
    field, checksum, ETX. `field` is text or five byte values."""
    body = bytes([0x02]) + id_.encode() + (field.encode("latin-1") if isinstance(field, str)
                                            else bytes(field))
    return body + bytes([sum(body) % 256, 0x03])


# ---------------------------------------------------------------- display


class Display:
    """A private Xvfb on a free display number."""

    def __init__(self, folder):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "2400x1400x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(folder, "xvfb.out"), "w"))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise CheckFailed("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise CheckFailed("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.name

    def stop(self):
        stop_process(self.proc)


class SessionBus:
    """A private D-Bus session for the display, and on it the accessibility
    bus (at-spi-bus-launcher and the registry, started by activation and so
    with this display in their environment)."""

    def __init__(self, folder):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(folder, "dbus.out"), "w"))
        os.close(write_end)
        address = b""
        while not address.endswith(b"\n"):
            chunk = os.read(read_end, 256)
            if not chunk:
                raise CheckFailed("dbus-daemon did not start")
            address += chunk
        os.close(read_end)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
        # Asking for the accessibility bus starts it, before anyone needs it.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=True,
                       stdout=subprocess.DEVNULL, timeout=20)

    def stop(self):
        stop_process(self.proc)


def stop_process(proc, sig=signal.SIGTERM):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(sig)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def pixels(points):
    """The colours (r, g, b) of screen pixels, as the operator sees them,
    read in one grab of the rectangle around them."""
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    left, top = min(xs), min(ys)
    width, height = max(xs) - left + 1, max(ys) - top + 1
    out = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                          f"{width}x{height}+{left}+{top}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    colours = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
        if m:
            x, y, r, g, b = (int(v) for v in m.groups())
            colours[(left + x, top + y)] = (r, g, b)
    return [colours[p] for p in points]


# ---------------------------------------------------------------- devices


class Sim:
    """build/rm460-sim on a pseudo-terminal linked as COMn. Its printout says
    every frame it received and sent, with the time."""

    LINE = re.compile(r"^\s*(\d+\.\d+) (<-|->|--) (.*)$")

    def __init__(self, prefix, folder, args=(), com=1):
        self.out_path = os.path.join(folder, "sim.out")
        self.link = os.path.join(prefix, "dosdevices", f"com{com}")
        env = dict(os.environ, RM460_PREFIX=prefix)
        self.proc = subprocess.Popen([os.path.join(BUILD, "rm460-sim"), "--com", str(com),
                                      *args], env=env, stdout=open(self.out_path, "w"),
                                     stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: os.path.islink(self.link) or self.proc.poll() is not None,
                     "the simulator to link COM%d" % com)
            expect(self.proc.poll() is None, f"the simulator stopped: {self.printout()}")
        except BaseException:
            self.stop()
            raise

    def printout(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()

    def events(self):
        """(seconds, '<-' received | '->' sent | '--' note, text) per line."""
        result = []
        for line in self.printout().splitlines():
            m = self.LINE.match(line)
            if m:
                result.append((float(m.group(1)), m.group(2), m.group(3)))
        return result

    def received(self):
        """The frames that reached the device, as hex text with the sim's
        meaning after it: '02 30 30 53 30 30 30 30 75 03 Status'."""
        return [text for _, way, text in self.events() if way == "<-"]

    def received_frames(self):
        return [bytes.fromhex(t[:29]) for t in self.received()]

    def stop(self):
        stop_process(self.proc)


class ScriptedDevice:
    """A device of the check's own on a pseudo-terminal, for exact bytes:
    `script(device, frame)` runs for every ten-byte frame starting with STX
    and may `send` any bytes. Everything received is in `bytes_in`."""

    def __init__(self, prefix, script=None, com=1):
        import pty
        import threading
        import tty

        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.slave_path = os.ttyname(slave)
        # Held open so that the line survives the console closing it.
        self._slave = slave
        self.link = os.path.join(prefix, "dosdevices", f"com{com}")
        os.makedirs(os.path.dirname(self.link), exist_ok=True)
        os.symlink(self.slave_path, self.link)
        self.script = script
        self.bytes_in = bytearray()
        self.frames = []
        self.frame_times = []  # (first byte, last byte) per frame, monotonic
        self.frame_starts = []  # the first byte of every frame, whole or not
        self.sent = []  # (time, bytes) per send
        self.error = None
        self._pending = bytearray()
        self._lock = threading.Lock()
        self._running = True
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        import select

        while self._running:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                continue
            now = time.monotonic()
            with self._lock:
                self.bytes_in += data
                for b in data:
                    if not self._pending and b != 0x02:
                        continue
                    if not self._pending:
                        self._started = now
                        self.frame_starts.append(now)
                    self._pending.append(b)
                    if len(self._pending) == 10:
                        f = bytes(self._pending)
                        self._pending.clear()
                        self.frames.append(f)
                        self.frame_times.append((self._started, now))
                        if self.script and self.error is None:
                            try:
                                self.script(self, f)
                            except Exception as error:  # reported by the check
                                self.error = f"the device's script failed: {error!r}"

    def send(self, data):
        self.sent.append((time.monotonic(), bytes(data)))
        os.write(self.master, bytes(data))

    def line_speed(self):
        """The bits per second the console set the line to (0: not a rate
        of the standard table)."""
        import termios

        ospeed = termios.tcgetattr(self._slave)[5]
        for rate in (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200):
            if getattr(termios, f"B{rate}") == ospeed:
                return rate
        return 0

    def send_later(self, seconds, data):
        """Sends `data` after `seconds`, from a timer thread."""
        import threading

        timer = threading.Timer(seconds, self.send, [data])
        timer.daemon = True
        timer.start()

    def received_frames(self):
        with self._lock:
            return list(self.frames)

    def bytes_frames(self):
        """The frames begun, whole or not, in the order of `frame_starts`."""
        with self._lock:
            data = bytes(self.bytes_in)
        result, at = [], data.find(b"\x02")
        while at >= 0:
            result.append(data[at:at + 10])
            at = data.find(b"\x02", at + 10) if len(data) >= at + 10 else -1
        return result

    def stop(self):
        self._running = False
        self._thread.join()
        os.close(self.master)
        os.close(self._slave)


# ---------------------------------------------------------------- console


class Control:
    """One widget of the window, found by its design name."""

    def __init__(self, console, name, acc):
        self.console = console
        self.name = name
        self.acc = acc

    def states(self):
        import pyatspi

        return self.acc.getState()

    @property
    def enabled(self):
        import pyatspi

        return self.acc.getState().contains(pyatspi.STATE_ENABLED)

    @property
    def focused(self):
        import pyatspi

        return self.acc.getState().contains(pyatspi.STATE_FOCUSED)

    @property
    def visible(self):
        import pyatspi

        return self.acc.getState().contains(pyatspi.STATE_SHOWING)

    @property
    def checked(self):
        import pyatspi

        return self.acc.getState().contains(pyatspi.STATE_CHECKED)

    @property
    def caption(self):
        """A button's or label's caption, the window's title."""
        return self.acc.name

    @property
    def hint(self):
        """The tooltip, as the accessible description carries it after the
        design name."""
        self.acc.clearCache()  # the description changes as the tooltip does
        description = self.acc.description
        return description[len(self.name) + 2:-1] if description != self.name else ""

    @property
    def text(self):
        """What an edit field or pane shows (a drop-down list: its edit field)."""
        return self._text_acc().queryText().getText(0, -1)

    def _text_acc(self):
        import pyatspi

        if "Text" in pyatspi.listInterfaces(self.acc):
            return self.acc
        for child in self.acc:
            if child is not None and "Text" in pyatspi.listInterfaces(child):
                return child
        raise CheckFailed(f"{self.name} shows no text")

    @property
    def lines(self):
        text = self.text
        return text.split("\n") if text else []

    def extents(self):
        import pyatspi

        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def centre(self):
        x, y, w, h = self.extents()
        return x + w // 2, y + h // 2


class MessageBox:
    def __init__(self, acc):
        self.acc = acc

    @property
    def title(self):
        return self.acc.name

    @property
    def text(self):
        """The box's message: its labels' texts, joined."""
        import pyatspi

        texts = []
        for acc in _walk(self.acc):
            if acc.getRole() == pyatspi.ROLE_LABEL and acc.name:
                texts.append(acc.name)
        return "\n".join(texts)

    def button(self, caption="OK"):
        import pyatspi

        for acc in _walk(self.acc):
            if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name.replace("&", "") == caption:
                return acc
        raise CheckFailed(f"the box {self.title!r} has no {caption} button")

    def ok(self):
        """Presses OK, as the operator does."""
        action = self.button("OK").queryAction()
        action.doAction(0)

    def extents(self):
        import pyatspi

        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def __repr__(self):
        return f"box {self.title!r}: {self.text!r}"


def _walk(acc):
    yield acc
    for child in acc:
        if child is not None:
            yield from _walk(child)


class Console:
    """The real rm460-console in a temporary folder of its own: the
    executable is copied there, so its log.txt is the check's own, and
    RM460_PREFIX is a folder beside it. `device` is "sim" (rm460-sim with
    `sim` options), a script for a `ScriptedDevice`, or None (no device on
    COM1)."""

    def __init__(self, folder, sim=(), device="sim", args=(), env=None, com=1):
        self.folder = folder
        self.prefix = os.path.join(folder, "prefix")
        self.bin = os.path.join(folder, "bin")
        os.makedirs(os.path.join(self.prefix, "dosdevices"))
        os.makedirs(self.bin)
        self.exe = os.path.join(self.bin, "rm460-console")
        shutil.copy2(os.path.join(BUILD, "rm460-console"), self.exe)
        self.sim = None
        self.device = None
        # The machine's serial devices and lock files stay out of the check:
        # empty /dev and /sys and a lock folder of its own.
        self.machine = {}
        for var, sub in (("RM460_TEST_DEV_ROOT", "dev"), ("RM460_TEST_SYS_ROOT", "sys"),
                         ("RM460_TEST_LOCK_DIR", "lock")):
            self.machine[var] = os.path.join(folder, "machine", sub)
            os.makedirs(self.machine[var])
        self.env = dict(os.environ, RM460_PREFIX=self.prefix, QT_QPA_PLATFORM="xcb",
                        QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        XDG_RUNTIME_DIR=folder, **self.machine, **(env or {}))
        self.out_path = os.path.join(folder, "console.out")
        self.proc = None
        try:
            if device == "sim":
                self.sim = Sim(self.prefix, folder, sim, com)
                self.device = self.sim
            elif callable(device):
                self.device = ScriptedDevice(self.prefix, device, com)
            self._start(args)
        except BaseException:
            self.close()
            raise

    def _start(self, args):
        self.proc = subprocess.Popen([self.exe, *args], env=self.env, cwd=self.folder,
                                     stdout=open(self.out_path, "w"), stderr=subprocess.STDOUT)
        self._controls = {}
        self.app = self._find_application()
        self.window = wait_for(lambda: self._find("Form1"), "the console's window to show",
                               timeout=10)
        self.window_id = self._x_window()
        xdotool("windowfocus", "--sync", self.window_id)

    # ------------------------------------------------------------ finding

    def _find_application(self):
        import pyatspi

        def find():
            if self.proc.poll() is not None:
                raise CheckFailed(f"the console exited at start: {self.output()}")
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                try:
                    if app is not None and app.get_process_id() == self.proc.pid:
                        return app
                except Exception:
                    pass
            return None

        return wait_for(find, "the console to appear on the accessibility bus", timeout=15)

    def _find(self, name):
        import pyatspi

        for acc in _walk(self.app):
            # The description is the design name, then the tooltip, if any,
            # in brackets: "ComboBox1 (COM1: /dev/ttyUSB0)".
            if acc.description == name or acc.description.startswith(name + " ("):
                return acc
        return None

    def _x_window(self):
        return wait_for(self._x_windows, "the console's X window")[0]

    def control(self, name):
        acc = self._controls.get(name)
        if acc is None:
            acc = self._find(name)
            if acc is None:
                raise CheckFailed(f"the window has no control named {name}")
            self._controls[name] = acc
        return Control(self, name, acc)

    __getitem__ = control

    # ------------------------------------------------------------ acting

    def click(self, name):
        """Clicks a button or check box through the accessibility tree, as an
        assistive tool (or a mouse) does. Like an operator it waits (briefly)
        for the control to be enabled."""
        c = self.control(name)
        wait_for(lambda: c.enabled, f"{name} ({c.caption!r}) to be enabled for a click",
                 timeout=3, seen=lambda: "it stayed disabled; " + self.snapshot())
        action = c.acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            # A check box offers only "Toggle", which flips the box without
            # a click; the operator clicks it.
            self.mouse_click(name)
            return
        action.doAction(names.index("Press"))

    def char_box(self, name, offset):
        """(x, y, width, height) on the screen of the character at `offset`
        of a field's text."""
        import pyatspi

        return self.control(name)._text_acc().queryText().getCharacterExtents(
            offset, pyatspi.DESKTOP_COORDS)

    def drag_text(self, source, start, end, target, at):
        """Selects characters start...end-1 of the field `source` with the
        keyboard, then drags them with the mouse (button held, moved in
        steps, let go) in front of character `at` of the field `target`
        (behind its end when `at` is its length)."""
        self.focus(source)
        self.keys("Home", *["Right"] * start, *["shift+Right"] * (end - start))
        # The character boxes stand a few pixels left of the glyphs (the
        # field's margin is not in them): the middle of the selection is
        # well inside it, and the field's middle is its text's line.
        first, last = self.char_box(source, start), self.char_box(source, end - 1)
        x0 = (first[0] + last[0] + last[2]) // 2 + 2
        sx, sy, sw, sh = self.control(source).extents()
        y0 = sy + sh // 2
        text = self[target].text
        x, _, w, _ = self.char_box(target, min(at, len(text) - 1))
        x1 = x + 1 if at < len(text) else x + w + 8
        tx, ty, tw, th = self.control(target).extents()
        y1 = ty + th // 2
        xdotool("mousemove", "--sync", x0, y0, "mousedown", "1")
        steps = 12
        for i in range(1, steps + 1):
            xdotool("mousemove", "--sync", x0 + (x1 - x0) * i // steps,
                    y0 + (y1 - y0) * i // steps)
        xdotool("mouseup", "1")

    def toggle(self, name):
        """Turns a check box through the accessibility tree's "Toggle", as
        an assistive tool does (no click)."""
        action = self.control(name).acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        expect("Toggle" in names, f"{name} offers no Toggle: {names}")
        action.doAction(names.index("Toggle"))

    def mouse_click(self, name, button=1):
        """A real mouse click in the middle of a control."""
        x, y = self.control(name).centre()
        # "--sync" waits for the pointer to move, and waits long when it
        # stands there already (a second click on the same control): then
        # one pixel beside it.
        here = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                              text=True).stdout
        if f"X={x}\n" in here and f"Y={y}\n" in here:
            x += 1
        xdotool("mousemove", "--sync", x, y, "click", button)

    def focus(self, name):
        """Gives a control the keyboard focus (as a click or Tab would)."""
        c = self.control(name)
        target = c._text_acc() if name.startswith("ComboBox") else c.acc
        target.queryComponent().grabFocus()
        wait_for(lambda: self._has_focus(target), f"{name} to take the keyboard focus")

    @staticmethod
    def _has_focus(acc):
        import pyatspi

        return acc.getState().contains(pyatspi.STATE_FOCUSED)

    def keys(self, *keys):
        """Real X key presses, to whatever has the focus: 'Home', 'BackSpace',
        'shift+End', 'space', 'Return', 'ctrl+a' ..."""
        xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        """Real X key presses for each character of `text`."""
        xdotool("type", "--delay", "30", text)

    def key_down(self, key):
        xdotool("keydown", key)

    def key_up(self, key):
        xdotool("keyup", key)

    def context_menu(self, name, key):
        """Opens a control's context menu with a right click and chooses an
        item by its underlined letter ("p" for Paste), as a person may; the
        toolkit does not expose its popup menus to accessibility tools."""
        windows = len(self._x_windows())
        # A right click that comes just after another menu closed can be
        # taken by that menu's ending: then it is clicked again.
        for attempt in range(3):
            self.mouse_click(name, button=3)
            try:
                wait_for(lambda: len(self._x_windows()) > windows, "", timeout=1.5)
                break
            except CheckFailed:
                if attempt == 2:
                    raise CheckFailed(f"the context menu of {name} did not open; "
                                      + self.snapshot()) from None
        self.keys(key)
        self.wait_for(lambda: len(self._x_windows()) == windows,
                      f"the context menu of {name} to close")

    def _x_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                               str(self.proc.pid)], capture_output=True, text=True).stdout.split()

    def set_text(self, name, text):
        """Sets an edit's text through the accessibility interface, as an
        assistive or automation tool does."""
        c = self.control(name)
        c._text_acc().queryEditableText().setTextContents(text)

    # ------------------------------------------------------------ seeing

    def caption(self):
        return self.window.name

    def deactivate(self):
        """Takes the keyboard focus away from the console (to the root
        window), as another program's window would."""
        root = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True,
                              check=True).stdout
        xdotool("windowfocus", re.search(r"Window id: (0x[0-9a-f]+)", root).group(1))

    def window_extents(self):
        import pyatspi

        e = self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def lines(self, pane):
        return self.control(pane).lines

    def lamps(self):
        """The ten DIP lamps as the operator sees them: "ON" (red), "OFF"
        (black) or None (unlit, the work-space grey), read from the screen's
        pixels and checked against the accessible name the window gives each
        lamp ("DIP 3 ON"). While the two disagree (they change a moment
        apart) the lamp reads as a text saying so, and a wait polls on."""
        controls = [self.control(f"D{n}") for n in range(1, 11)]
        colours = pixels([c.centre() for c in controls])
        result = []
        for c, (r, g, b) in zip(controls, colours):
            if r > 150 and g < 80 and b < 80:
                seen = "ON"
            elif r < 40 and g < 40 and b < 40:
                seen = "OFF"
            else:
                seen = None
            word = c.caption.split()[-1]
            named = word if word in ("ON", "OFF") else None
            result.append(seen if seen == named else
                          f"{seen or 'unlit'} ({r},{g},{b}) but named {c.caption!r}")
        return result

    def lamp(self, number):
        return self.lamps()[number - 1]

    def boxes(self):
        """The message boxes the console shows now."""
        import pyatspi

        found = []
        self.app.clearCache()  # top-level windows come and go
        for i in range(self.app.childCount):
            try:
                acc = self.app.getChildAtIndex(i)
                if acc is None or acc.description == "Form1":
                    continue
                if acc.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                        acc.getState().contains(pyatspi.STATE_SHOWING):
                    found.append(MessageBox(acc))
            except Exception:  # a box that closed while we looked
                continue
        return found

    def wait_box(self, title=None, timeout=DEFAULT_TIMEOUT):
        def find():
            for box in self.boxes():
                if title is None or box.title == title:
                    return box
            return None

        return self.wait_for(find, f"a message box {title!r}" if title else "a message box",
                             timeout)

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """wait_for with a failure that tells what the operator saw."""
        return wait_for(condition, what, timeout, seen=self.snapshot)

    def wait_line(self, pane, line, timeout=DEFAULT_TIMEOUT):
        """Waits until `pane` shows `line` (exact text, or a compiled regex)."""
        def shown():
            for text in self.lines(pane):
                if (line.fullmatch(text) if isinstance(line, re.Pattern) else text == line):
                    return text
            return None

        return self.wait_for(shown, f"{pane} to show {getattr(line, 'pattern', line)!r}", timeout)

    def snapshot(self):
        """A short account of what the window shows now, for failures."""
        parts = []
        try:
            parts.append(f"title {self.caption()!r}")
            for pane in ("Memo1", "Memo4"):
                parts.append(f"{pane} ends {self.lines(pane)[-4:]!r}")
            boxes = self.boxes()
            if boxes:
                parts.append("open: " + "; ".join(repr(b) for b in boxes))
        except Exception as error:  # the window may be gone
            parts.append(f"(window unreadable: {error})")
        if self.proc.poll() is not None:
            parts.append(f"the console has exited ({self.proc.returncode})")
        if getattr(self.device, "error", None):
            parts.append(self.device.error)
        return ", ".join(parts)

    # ------------------------------------------------------------ files

    @property
    def log_path(self):
        return os.path.join(self.bin, "log.txt")

    def log_bytes(self):
        path = self.log_path
        if not os.path.exists(path):
            path = os.path.join(self.prefix, "log.txt")
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()

    def log_lines(self):
        """The traffic log's lines; every line must end in CR LF."""
        data = self.log_bytes()
        if not data:
            return []
        expect(data.endswith(b"\r\n"), f"the log's last line is cut: {data[-40:]!r}")
        lines = data.decode("latin-1").split("\r\n")[:-1]
        expect(all("\n" not in l for l in lines), "the log has a bare LF line end")
        return lines

    @property
    def record_path(self):
        link = os.path.join(self.prefix, "dosdevices", "d:")
        folder = link if os.path.islink(link) else os.path.join(self.prefix, "drive_d")
        return os.path.join(folder, "RM460_Record.txt")

    def record_lines(self):
        if not os.path.exists(self.record_path):
            return []
        with open(self.record_path, "rb") as f:
            return f.read().decode("latin-1").split("\r\n")[:-1]

    def output(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()

    # ------------------------------------------------------------ ending

    def kill(self, sig=signal.SIGKILL):
        self.proc.send_signal(sig)
        self.proc.wait(timeout=5)

    def close(self):
        stop_process(self.proc)
        if self.device is not None:
            self.device.stop()
            self.device = None


def run_one(chk, keep=False):
    """Runs one check on a display and buses of its own. Returns (status,
    message)."""
    folder = tempfile.mkdtemp(prefix="rm460-e2e-")
    display = Display(folder)
    bus = None
    con = None
    status, message = "passed", ""
    try:
        bus = SessionBus(folder)
        con = Console(folder, **chk.options)
        chk.func(con)
        expect(getattr(con.device, "error", None) is None, str(getattr(con.device, "error", "")))
    except CheckFailed as error:
        status, message = "failed", str(error)
    except Unstaged as error:
        status, message = "skipped", str(error)
    except Exception as error:  # a fault of the check or the harness
        import traceback

        status, message = "failed", f"{type(error).__name__}: {error}\n{traceback.format_exc()}"
    finally:
        if status == "failed":
            try:
                subprocess.run(["import", "-silent", "-window", "root",
                                os.path.join(folder, "screen.png")], timeout=10)
            except Exception:
                pass
        if con is not None:
            con.close()
        if bus is not None:
            bus.stop()
        display.stop()
    if status == "failed" or keep:
        message += f"\n  (kept: {folder}, display {display.name})"
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return status, message
