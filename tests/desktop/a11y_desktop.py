"""What the keyboard and screen-reader tests share: a server that hands the program on to the
reference server and keeps its requests, the Russian keyboard layout the program's users type
on, and waits for the focus as AT-SPI reports it."""

import os
import socket
import subprocess
import threading

import desktop
from desktop import TERMINATOR, wait_until


class RelayServer:
    """A server on 127.0.0.1 that hands every connection on to the reference server and keeps
    the client's requests. The first `drop` connections it ends once the client's first command
    has come, as a server that went away."""

    def __init__(self, target_port, drop=0):
        self.target_port = target_port
        self.drop = drop
        self.lock = threading.Lock()
        self.sent = b""  # everything the client sent on kept connections
        self.sockets = []

    def __enter__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.listener.close()
        for s in self.sockets:
            try:
                s.close()
            except OSError:
                pass

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.sockets.append(conn)
            if self.drop > 0:
                self.drop -= 1
                threading.Thread(target=self._drop, args=(conn,), daemon=True).start()
                continue
            upstream = socket.create_connection(("127.0.0.1", self.target_port))
            self.sockets.append(upstream)
            threading.Thread(target=self._pump, args=(conn, upstream, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, conn, False), daemon=True).start()

    @staticmethod
    def _drop(conn):
        received = b""
        while desktop.encode(TERMINATOR) not in received:
            chunk = conn.recv(4096)
            if not chunk:
                break
            received += chunk
        conn.close()

    def _pump(self, source, target, from_client):
        while True:
            try:
                chunk = source.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                try:
                    target.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            if from_client:
                with self.lock:
                    self.sent += chunk
            target.sendall(chunk)

    def requests(self):
        """The client's complete commands so far, in order."""
        with self.lock:
            text = self.sent.decode("cp1251")
        return text.split(TERMINATOR)[:-1]

    def compositions(self, since=0):
        """The dishes whose composition the client asked for, from request number since."""
        return [r.split("<Str>", 1)[1] for r in self.requests()[since:]
                if r.startswith("$GetHSDishes=")]


def russian_keyboard(test):
    """Switches the screen to the Russian layout for the test, and back after it: the access
    keys (Alt+Д, Alt+П) and typed Cyrillic then have keys of their own."""
    before = subprocess.run(["setxkbmap", "-query"], capture_output=True, text=True,
                            check=True).stdout
    layout = next((line.split()[1] for line in before.splitlines()
                   if line.startswith("layout:")), "us")
    subprocess.run(["setxkbmap", "-layout", "ru"], check=True)
    test.addCleanup(subprocess.run, ["setxkbmap", "-layout", layout], check=True)


def focused(window):
    """The control that has the keyboard focus in window, or None. A list stands for its
    entries: the current entry of a list without the focus may still say it is focused."""
    found = None
    # The innermost: a viewport whose focus goes to the page says it has the focus too.
    for acc in desktop.descendants(window, depth=4):
        if acc.getRoleName() != "list item" and "focused" in desktop.states(acc):
            found = acc
    return found


def wait_focus(window, what, predicate, timeout=10.0):
    """Waits until the focused accessible in window satisfies predicate; gives it."""

    last = []

    def found():
        acc = focused(window)
        last[:] = [acc]
        return acc if acc is not None and predicate(acc) else None

    try:
        return wait_until(f"the focus on {what}", found, timeout)
    except AssertionError as error:
        acc = last[0] if last else None
        where = f"{acc.getRoleName()} {acc.name!r} in {acc.get_parent().name!r}" if acc else None
        raise AssertionError(f"{error}; the focus is on {where}") from None


def is_active(window):
    return "active" in desktop.states(window)


def key_until_focused(window, key_name, what, predicate, presses=15):
    """Presses key_name until the focus is where predicate says, one press at a time."""
    for _ in range(presses):
        acc = focused(window)
        if acc is not None and predicate(acc):
            return acc
        before = acc
        desktop.key(key_name)
        wait_until(f"the focus to move on from {before and before.name!r}",
                   lambda: focused(window) is not None and focused(window) != before)
    return wait_focus(window, what, predicate, timeout=1)


def role_named(role, name=None):
    return lambda acc: acc.getRoleName() == role and (name is None or acc.name == name)


def description(acc):
    return acc.description or ""


def have_orca():
    return bool(os.environ.get("TAVREL_DESKTOP_SESSION")) and any(
        os.access(os.path.join(d, "orca"), os.X_OK) for d in os.environ["PATH"].split(":"))
