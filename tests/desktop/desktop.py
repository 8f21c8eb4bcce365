"""What the desktop tests share: the real client and servers on 127.0.0.1, the X screen and the
accessibility tree of a running client.

The tests run inside scripts/desktop-session.sh, which provides an X screen with a window
manager and a tray, a bare second screen, and the accessibility bus. Every wait here is bounded:
a condition that does not come true in time fails the test with what was awaited.
"""

import collections
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE for the desktop group
TERMINATOR = "<\u0490>"
CLIENT_TITLE = "Клиент"
CALC_TITLE = "Запрос калорийности с сервера"

CLIENT = os.environ.get("TAVREL_CLIENT", "")
DEMO_SERVER = os.environ.get("TAVREL_DEMO_SERVER", "")

# The bindings' own calls into the library are dated; that is not the tests' business.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
# A call into a frozen program must fail the test quickly, not hang it.
Atspi.set_timeout(3000, 3000)


def main():
    """Runs the test cases named on the command line, or skips outside a desktop session."""
    if not os.environ.get("TAVREL_DESKTOP_SESSION"):
        print("not inside scripts/desktop-session.sh: skipped")
        sys.exit(SKIP)
    for path in (CLIENT, DEMO_SERVER):
        if not os.access(path, os.X_OK):
            print(f"missing executable: {path!r}")
            sys.exit(1)
    unittest.main(module="__main__", verbosity=2, warnings=False)  # keeps the filter above


def pump():
    """Delivers pending accessibility events."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(what, condition, timeout=10.0, interval=0.05):
    """Polls condition until it gives something true, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        pump()
        try:
            result = condition()
            if result:
                return result
        except GLib.Error as error:  # an unresponsive or changing program
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise AssertionError(f"timed out after {timeout:.0f}s waiting for {what}{detail}")
        time.sleep(interval)


def wait_equal(what, getter, expected, timeout=10.0):
    """Polls getter until it gives expected; fails after timeout, naming the last value."""
    last = []

    def matches():
        last[:] = [getter()]
        return last[0] == expected

    try:
        wait_until(what, matches, timeout)
    except AssertionError as error:
        raise AssertionError(f"{error}: {last[0] if last else None!r} != {expected!r}") from None


def stop(process, timeout=5.0):
    """Ends a process the test started: asked first, killed if it does not go in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# --- servers on 127.0.0.1 ---------------------------------------------------------------------


def encode(text):
    return text.encode("cp1251")


class DemoServer:
    """The reference server over its sample data, on a free port of 127.0.0.1."""

    def __enter__(self):
        self.process = subprocess.Popen(
            [DEMO_SERVER, "--listen", "127.0.0.1:0"],
            stdin=subprocess.PIPE,  # kept open: the server keeps serving
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        line = self.process.stdout.readline().decode("utf-8", "replace")
        if not line.startswith("listening on 127.0.0.1:"):
            self.process.kill()
            raise AssertionError(f"the reference server did not start: {line!r}")
        self.port = int(line.split(":")[1].split()[0])
        # Its further lines go nowhere, so it never blocks on a full pipe.
        threading.Thread(target=self._drain, daemon=True).start()
        return self

    def _drain(self):
        with self.process.stdout:
            self.process.stdout.read()

    def __exit__(self, *exc):
        stop(self.process)
        self.process.stdin.close()


class Peer:
    """One accepted connection of a ScriptedServer."""

    def __init__(self, conn):
        self.conn = conn
        self.conn.settimeout(10)
        self.received = b""

    def expect(self, command, timeout=10.0):
        """Waits for the client's command (without terminator) and returns it."""
        wanted = encode(command + TERMINATOR)
        deadline = time.monotonic() + timeout
        while wanted not in self.received:
            if time.monotonic() > deadline:
                raise AssertionError(f"the client did not send {command!r}: {self.received!r}")
            self.conn.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                chunk = self.conn.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise AssertionError(f"the client closed before sending {command!r}")
            self.received += chunk
        return command

    def send(self, text):
        self.conn.sendall(encode(text))

    def close(self):
        self.conn.close()


class ScriptedServer:
    """A server on a free port of 127.0.0.1 whose connections the test drives one by one."""

    def __enter__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.peers = []
        return self

    def accept(self, timeout=10.0):
        self.listener.settimeout(timeout)
        try:
            conn, _ = self.listener.accept()
        except socket.timeout:
            raise AssertionError("the client did not connect") from None
        peer = Peer(conn)
        self.peers.append(peer)
        return peer

    def __exit__(self, *exc):
        for peer in self.peers:
            peer.close()
        self.listener.close()


# --- the client -------------------------------------------------------------------------------


class Client:
    """The real program with settings of its own pointing at 127.0.0.1:port.

    Its home, configuration and documents folders are fresh temporary ones, so nothing of the
    user's is read or written; it reaches no print service but one the test starts.
    """

    def __init__(self, port, display=None, env=None, settings=""):
        self.port = port
        self.display = display or os.environ.get("DISPLAY", "")
        self.extra_env = env or {}  # a value of None removes that variable
        self.settings = settings  # further lines of the settings file
        self.process = None
        self._app = None

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="tavrel-desktop-test.")
        config = os.path.join(self.dir, "config")
        home = os.path.join(self.dir, "home")
        os.makedirs(config)
        os.makedirs(os.path.join(home, "Documents"))
        with open(os.path.join(config, "Кводима.conf"), "w", encoding="utf-8") as f:
            f.write(f"[Data]\nServer.Port={self.port}\n\n[User]\nDefaultIPQuosten=127.0.0.1\n")
            f.write(self.settings)
        env = dict(os.environ, DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=config,
                   QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        # The machine's print service is not the test's: a print service socket that nobody
        # listens on, unless the test names one of its own.
        env.setdefault("CUPS_SERVER", os.path.join(self.dir, "no-print-service.sock"))
        env.setdefault("CUPS_SERVERROOT", self.dir)
        for name, value in self.extra_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.env = env
        self.log = open(os.path.join(self.dir, "client.log"), "wb")
        self.process = subprocess.Popen([CLIENT], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        return self

    def __exit__(self, *exc):
        stop(self.process)
        self.log.close()
        if exc[0] is not None:
            with open(os.path.join(self.dir, "client.log"), "rb") as f:
                output = f.read().decode("utf-8", "replace").strip()
            if output:
                print(f"--- client output:\n{output}", file=sys.stderr)
        shutil.rmtree(self.dir, ignore_errors=True)

    @property
    def documents(self):
        return os.path.join(self.dir, "home", "Documents")

    def wait_exit(self, timeout=10.0):
        """The program's exit status; a signal that ended it gives 128 + its number."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f}s") from None
        return 128 - status if status < 0 else status

    def assert_running(self):
        status = self.process.poll()
        if status is not None:
            name = signal.Signals(-status).name if status < 0 else f"status {status}"
            raise AssertionError(f"the program ended ({name})")

    # accessibility

    def owns(self, acc):
        """Whether an accessible belongs to this program (events of earlier ones still come)."""
        return acc.get_process_id() == self.process.pid

    def app(self):
        """The program's accessible application, once it has joined the accessibility bus."""

        def find():
            self.assert_running()
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            return None

        if self._app is None:
            self._app = wait_until("the program on the accessibility bus", find, timeout=15)
        self._app.clear_cache()
        return self._app

    def window(self, predicate, what, timeout=10.0):
        """The first top-level accessible (window, box, tool tip) for which predicate holds."""

        def find():
            app = self.app()
            for window in children(app):
                if predicate(window):
                    return window
            return None

        return wait_until(what, find, timeout)

    def window_named(self, name, timeout=10.0):
        return self.window(lambda w: w.name == name and is_showing(w), f"window {name!r}",
                           timeout)

    def message_box(self, text_part, timeout=10.0):
        """The open message box whose text holds text_part."""

        def has_text(window):
            return window.getRoleName() in ("alert", "dialog") and any(
                text_part in (d.name or "") for d in descendants(window))

        return self.window(has_text, f"a box saying {text_part!r}", timeout)

    # X windows

    def x_windows(self, name=None):
        """Ids of the program's X windows, optionally only those titled name."""
        pattern = f"^{name}$" if name is not None else ".*"
        args = ["xdotool", "search", "--all", "--pid", str(self.process.pid), "--name", pattern]
        result = subprocess.run(args, env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]


# --- accessibility tree -----------------------------------------------------------------------


def children(acc):
    result = []
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            result.append(child)
    return result


def descendants(acc, depth=12):
    result = []
    if depth == 0:
        return result
    for child in children(acc):
        result.append(child)
        result.extend(descendants(child, depth - 1))
    return result


def find(acc, role, name=None):
    """The first descendant of acc with role (and name, when given)."""
    for d in descendants(acc):
        if d.getRoleName() == role and (name is None or d.name == name):
            return d
    return None


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def is_showing(acc):
    return "showing" in states(acc)


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def text_of(acc):
    """The text of a text control."""
    text = acc.queryText()
    return text.getText(0, text.characterCount)


class EventLog:
    """Accessibility events of some types, as (type, source) pairs, collected while pumped."""

    def __init__(self, *types):
        self.types = types
        self.events = []

    def __enter__(self):
        for t in self.types:
            pyatspi.Registry.registerEventListener(self._record, t)
        return self

    def __exit__(self, *exc):
        for t in self.types:
            pyatspi.Registry.deregisterEventListener(self._record, t)

    def _record(self, event):
        self.events.append((event.type, event.source))

    def source(self, what, predicate, timeout=10.0):
        """The source of the first event whose source satisfies predicate."""

        def found():
            for _, source in self.events:
                try:
                    if source is not None and predicate(source):
                        return source
                except GLib.Error:
                    pass
            return None

        return wait_until(what, found, timeout)


# --- X screen and input -----------------------------------------------------------------------


def xrun(*args, display=None):
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
    return subprocess.run(list(args), env=env, check=True, capture_output=True,
                          text=True).stdout


def window_geometry(window, display=None):
    """(x, y, width, height) of an X window on the screen."""
    out = xrun("xdotool", "getwindowgeometry", "--shell", str(window), display=display)
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def window_ancestors(window, display=None):
    """The ids of the X windows that hold window, innermost first, up to the root."""
    result = []
    while True:
        out = xrun("xwininfo", "-children", "-id", str(window), display=display)
        parent = next(line for line in out.splitlines() if "Parent window id:" in line)
        parent_id = int(parent.split(":")[1].split()[0], 16)
        if parent_id == 0:
            return result
        result.append(parent_id)
        window = parent_id


def window_class(window, display=None):
    return xrun("xprop", "-id", str(window), "WM_CLASS", display=display)


def is_viewable(window, display=None):
    return "IsViewable" in xrun("xwininfo", "-id", str(window), display=display)


def mouse_move(x, y):
    # Not --sync: it waits for a motion that never comes when the pointer is there already.
    xrun("xdotool", "mousemove", str(x), str(y))
    wait_until(f"the pointer at {(x, y)}", lambda: mouse_position() == (x, y), timeout=5)


def mouse_position():
    values = dict(line.split("=", 1) for line in xrun("xdotool", "getmouselocation",
                                                       "--shell").split())
    return int(values["X"]), int(values["Y"])


def click_at(x, y, button=1):
    mouse_move(x, y)
    xrun("xdotool", "click", str(button))


def settled_extents(acc):
    """An accessible's extents once they stay put: a window just shown is still being placed
    by the window manager, and until then its program reports where it asked to be."""
    seen = [extents(acc)]

    def still():
        time.sleep(0.15)
        seen.append(extents(acc))
        return seen[-1] == seen[-2]

    wait_until("the control to stay in place", still, timeout=5)
    return seen[-1]


def click(acc, button=1):
    """Clicks the middle of an accessible, as a user's mouse does."""
    x, y, w, h = settled_extents(acc)
    click_at(x + w // 2, y + h // 2, button)


def key(*names):
    xrun("xdotool", "key", "--delay", "30", *names)


class Screenshot:
    """The whole screen as RGB pixels."""

    def __init__(self, display=None):
        env = dict(os.environ)
        if display:
            env["DISPLAY"] = display
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                              check=True, capture_output=True).stdout
        fields = data.split(maxsplit=4)
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise AssertionError("the screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def common_colour(self, rect):
        """The most common colour in rect: the background of what is drawn there."""
        x0, y0, w, h = rect
        counts = collections.Counter(self.pixel(x, y) for y in range(y0, y0 + h)
                                     for x in range(x0, x0 + w))
        return counts.most_common(1)[0][0]

    def darkness(self, rect, background):
        """Rows over rect of how far each pixel is from background, 0 to 1."""
        x0, y0, w, h = rect
        rows = []
        for y in range(max(0, y0), min(self.height, y0 + h)):
            row = []
            for x in range(max(0, x0), min(self.width, x0 + w)):
                p = self.pixel(x, y)
                row.append(max(abs(p[i] - background[i]) for i in range(3)) / 255)
            rows.append(row)
        return rows

    def ink(self, rect, background, threshold=60):
        """Rows of booleans over rect: where a pixel differs clearly from background."""
        return [[v > threshold / 255 for v in row] for row in self.darkness(rect, background)]


# --- the tray --------------------------------------------------------------------------------

SEPARATOR = None  # a separator line in MENU
MENU = ["О программе...", SEPARATOR, "Настройки", "Включить", "Выключить", SEPARATOR,
        "Отправить сообщение администратору", SEPARATOR, "Выход"]


def tray_icon(client):
    """The program's icon window embedded into the tray host, with its screen geometry."""

    def embedded():
        for window in client.x_windows():
            if any("trayer" in window_class(a) for a in window_ancestors(window)):
                if is_viewable(window):
                    return window
        return None

    window = wait_until("the tray icon embedded into the tray host", embedded, timeout=15)
    return window_geometry(window)


def icon_centre(client):
    x, y, w, h = tray_icon(client)
    return x + w // 2, y + h // 2


def connected(client):
    """Waits until the program has its bases: the calculation window is showing."""
    client.window_named(CALC_TITLE, timeout=15)


def open_menu(client):
    """Right-clicks the tray icon; gives the popup menu's accessible and the cursor position."""
    x, y = icon_centre(client)
    with EventLog("object:state-changed:showing") as log:
        click_at(x, y, button=3)
        menu = log.source("the tray menu to open", lambda s: s.getRoleName() == "popup menu"
                          and client.owns(s) and is_showing(s))
    wait_until("the menu's entries", lambda: menu.childCount == len(MENU))
    return menu, (x, y)


def entry(menu, caption):
    for item in children(menu):
        if item.getRoleName() == "menu item" and item.name == caption:
            return item
    raise AssertionError(f"no menu entry {caption!r}")


def show_connection_window(client):
    """"Настройки" from the tray menu; gives the connection window's X window once it shows."""
    menu, _ = open_menu(client)
    click(entry(menu, "Настройки"))

    def shown():
        windows = [w for w in client.x_windows(CLIENT_TITLE) if is_viewable(w)]
        return windows[0] if windows else None

    return wait_until("the connection window on the screen", shown)
