"""What the tests of the further desktops share: the window manager's view of a window, a
window as the user gets it back, a tray host started by a test, and the D-Bus side of a
StatusNotifierItem host.

scripts/desktop-session.sh provides these desktops besides the XEmbed one:
- TAVREL_SNI_DISPLAY with TAVREL_SNI_BUS: a StatusNotifierItem host (status-notifier-watcher and
  gtk-sni-tray-standalone) on a session bus of its own, with its own accessibility bus;
- TAVREL_LATE_DISPLAY: a screen without a tray, where a test starts one after the program;
- TAVREL_WAYLAND_DISPLAY: weston, drawn on the X screen TAVREL_WAYLAND_X_DISPLAY.
"""

import os
import subprocess

import desktop
from desktop import wait_until


def use_desktop(display_variable, bus_variable=None):
    """Makes a desktop of the session this test process's own, before the accessibility
    bindings are loaded: they find the accessibility bus through the session bus and display."""
    if not os.environ.get("TAVREL_DESKTOP_SESSION"):
        return
    os.environ["DISPLAY"] = os.environ[display_variable]
    if bus_variable:
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = os.environ[bus_variable]


def gone_means(default):
    """A check on a window that went away meanwhile (a way back may replace the program's X
    window) gives default."""

    def wrap(check):
        def checked(*args, **kwargs):
            try:
                return check(*args, **kwargs)
            except subprocess.CalledProcessError:
                return default

        return checked

    return wrap


# --- the window manager's view ----------------------------------------------------------------


def wm_state(window, display=None):
    """Normal, Iconic or Withdrawn (also when the window manager set none)."""
    out = desktop.xrun("xprop", "-id", str(window), "WM_STATE", display=display)
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return "Withdrawn"


def net_wm_state(window, display=None):
    out = desktop.xrun("xprop", "-id", str(window), "_NET_WM_STATE", display=display)
    return set(out.split("=", 1)[1].replace(",", " ").split()) if "=" in out else set()


def active_window(display=None):
    out = desktop.xrun("xprop", "-root", "_NET_ACTIVE_WINDOW", display=display)
    return int(out.split("#")[1].split(",")[0], 16) if "#" in out else 0


@gone_means(False)
def in_task_bar_minimised(window, display=None):
    """Minimised, with the task bar still listing it."""
    states = net_wm_state(window, display)
    return (wm_state(window, display) == "Iconic" and "_NET_WM_STATE_HIDDEN" in states
            and "_NET_WM_STATE_SKIP_TASKBAR" not in states)


@gone_means(True)
def hidden(window, display=None):
    """Neither on the screen nor in the task bar."""
    return wm_state(window, display) == "Withdrawn" and not desktop.is_viewable(window, display)


def painted(window, display=None):
    """Whether the window's inside shows the program's drawing: a window mapped behind Qt's
    back stays black, the colour the X server fills a new window with."""
    x, y, w, h = desktop.window_geometry(window, display)
    shot = desktop.Screenshot(display)
    rect = (x + 4, y + 4, min(w, 200) - 8, min(h, 120) - 8)
    return shot.common_colour(rect) != (0, 0, 0)


def client_window(client, display=None):
    """The connection window's X window (it exists from start-up on; a way back may give it a
    new one)."""
    windows = wait_until("the connection window's X window",
                         lambda: client.x_windows(desktop.CLIENT_TITLE), timeout=15)
    return windows[0]


@gone_means(False)
def presented(window, display=None):
    """The window as every way back must give it: mapped, in the normal state, painted, in
    front and active."""
    return (desktop.is_viewable(window, display) and wm_state(window, display) == "Normal"
            and "_NET_WM_STATE_HIDDEN" not in net_wm_state(window, display)
            and active_window(display) == window and painted(window, display))


@gone_means("gone")
def describe(window, display=None):
    viewable = desktop.is_viewable(window, display)
    return (f"viewable={viewable} WM_STATE={wm_state(window, display)} "
            f"_NET_WM_STATE={sorted(net_wm_state(window, display))} "
            f"active={active_window(display) == window} "
            f"painted={viewable and painted(window, display)}")


def wait_presented(client, display=None, what="the connection window shown"):
    """Waits until the program's connection window is presented; gives its X window."""

    def check():
        for window in client.x_windows(desktop.CLIENT_TITLE):
            if presented(window, display):
                return window
        return None

    try:
        return wait_until(what, check, timeout=15)
    except AssertionError as error:
        states = "; ".join(describe(w, display) for w in client.x_windows(desktop.CLIENT_TITLE))
        raise AssertionError(f"{error}: {states}") from None


def none_shown(client, display=None):
    """No connection window on the screen (nor mapped behind the program's back)."""
    return not any(gone_means(False)(desktop.is_viewable)(w, display)
                   for w in client.x_windows(desktop.CLIENT_TITLE))


# --- a tray that comes and goes ---------------------------------------------------------------


class Trayer:
    """trayer on a display, started by the test and stopped by its process id."""

    def __init__(self, display):
        self.display = display

    def __enter__(self):
        self.process = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
             "--height", "32", "--SetDockType", "true", "--SetPartialStrut", "true",
             "--expand", "true", "--transparent", "false"],
            env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        return self

    def stop(self):
        desktop.stop(self.process, timeout=10)

    def __exit__(self, *exc):
        self.stop()


def embedded_icon(client, display):
    """The program's icon window once it is docked into trayer on display."""

    def docked():
        for window in client.x_windows():
            try:
                ancestors = desktop.window_ancestors(window, display)
                if any("trayer" in desktop.window_class(a, display) for a in ancestors):
                    if desktop.is_viewable(window, display):
                        return window
            except subprocess.CalledProcessError:
                pass  # a window that went away meanwhile
        return None

    return wait_until("the tray icon docked", docked, timeout=20)


# --- a StatusNotifierItem host over D-Bus -----------------------------------------------------


class StatusNotifierBus:
    """The StatusNotifierItem session bus: the program's item and its exported menu."""

    def __init__(self, address):
        from gi.repository import Gio, GLib  # noqa: E402 (loaded after use_desktop)

        self.Gio, self.GLib = Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def call(self, service, path, interface, method, signature=None, args=None):
        params = self.GLib.Variant(signature, args) if signature else None
        reply = self.bus.call_sync(service, path, interface, method, params, None,
                                   self.Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack() if reply is not None else None

    def property(self, service, path, interface, name):
        return self.call(service, path, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                         (interface, name))[0]

    def registered_items(self):
        return self.property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")

    def item(self, client):
        """(service, path) of the program's registered item."""

        def registered():
            client.assert_running()
            names = self.registered_items()
            pid = client.process.pid
            for name in names:
                service, _, path = name.partition("/")
                owner_pid = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                      "(s)", (service,))[0]
                if owner_pid == pid:
                    return service, "/" + path if path else "/StatusNotifierItem"
            return None

        return wait_until("the program's item registered with the watcher", registered,
                          timeout=20)

    def menu_path(self, client):
        service, path = self.item(client)
        return service, self.property(service, path, "org.kde.StatusNotifierItem", "Menu")

    def layout(self, service, menu):
        """The top level of the exported menu: (id, properties) of each entry, in order."""
        _, (_, _, entries) = self.call(service, menu, "com.canonical.dbusmenu", "GetLayout",
                                       "(iias)", (0, -1, []))
        return [(entry_id, props) for entry_id, props, _ in entries]

    def about_to_show(self, service, menu):
        """What a host says before it shows the menu."""
        self.call(service, menu, "com.canonical.dbusmenu", "AboutToShow", "(i)", (0,))

    def click(self, service, menu, entry_id):
        """A click on an entry, as the host reports it."""
        self.call(service, menu, "com.canonical.dbusmenu", "Event", "(isvu)",
                  (entry_id, "clicked", self.GLib.Variant("i", 0), 0))


class StatusNotifierHost:
    """A gtk-sni-tray-standalone bar of the test's own, at the screen's bottom edge, stopped by
    its process id.

    The session's host keeps, for good, the icon of an item that goes away while the host is
    still adding it: after a few short-lived programs its bar holds icons of programs long gone,
    and a click at the bar's end may land on one of them. A host started once the watcher lists
    no item shows the test's program alone."""

    def __init__(self, bus):
        self.bus = bus

    def __enter__(self):
        wait_until("the earlier programs' items gone from the watcher",
                   lambda: not self.bus.registered_items(), timeout=15)
        self.process = subprocess.Popen(
            ["gtk-sni-tray-standalone", "--bottom", "--end", "--size", "32"],
            env=dict(os.environ, GSETTINGS_BACKEND="memory"), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # The host joins the watcher before it maps its bar: a program started after that is
        # one it hears of.
        self.bar = wait_until("the test's tray bar", self._mapped_bar, timeout=15)
        return self

    def _mapped_bar(self):
        """(x, y, width, height) of the host's bar, once it is mapped."""
        try:
            out = desktop.xrun("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid))
        except subprocess.CalledProcessError:
            return None
        bars = [desktop.window_geometry(int(w)) for w in out.split()]
        return max(bars, key=lambda g: g[2]) if bars else None

    def __exit__(self, *exc):
        desktop.stop(self.process, timeout=10)


def shown_entries(layout):
    """The entries as the menu's user sees them: captions, None for a separator."""
    return [None if props.get("type") == "separator" else props.get("label")
            for _, props in layout]


def entry_id(layout, caption):
    for entry_id_, props in layout:
        if props.get("label") == caption:
            return entry_id_
    raise AssertionError(f"no entry {caption!r} in {shown_entries(layout)}")


def enabled(layout, caption):
    for _, props in layout:
        if props.get("label") == caption:
            return props.get("enabled", True)
    raise AssertionError(f"no entry {caption!r}")
