#!/usr/bin/env bash
# Runs a command inside a private X desktop: an Xvfb screen with the openbox window manager and
# the trayer notification area (it embeds tray icons over XEmbed), a second Xvfb screen with
# openbox alone (a desktop without a tray), a private D-Bus session bus and the accessibility
# bus with its registry, so Qt programs started inside are reachable through AT-SPI.
#   scripts/desktop-session.sh COMMAND [ARGS...]
# Exported for the command: DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR,
# QT_QPA_PLATFORM=xcb, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, TAVREL_DESKTOP_SESSION=1 and
# TAVREL_BARE_DISPLAY (the screen without a tray), and for the further desktops below
# TAVREL_SNI_DISPLAY with TAVREL_SNI_BUS, TAVREL_LATE_DISPLAY, TAVREL_WAYLAND_DISPLAY with
# TAVREL_WAYLAND_X_DISPLAY. Everything started here is stopped by its
# process id when the command ends, fails or is interrupted; the command's status is returned.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-desktop.XXXXXX")"
pids=()    # started here, stopped in reverse order
command_pid=""

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [ -n "$command_pid" ] && kill -0 "$command_pid" 2>/dev/null; then
        kill -TERM "$command_pid" 2>/dev/null || true
        wait "$command_pid" 2>/dev/null || true
    fi
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
    done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        for _ in $(seq 1 50); do
            kill -0 "${pids[i]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "desktop-session: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# wait_for SECONDS DESCRIPTION TEST...: polls until TEST succeeds, at most SECONDS.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local tries=$((seconds * 10))
    until "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "$what did not start within ${seconds}s"
        sleep 0.1
    done
}

# The desktop's programs get a home of their own, so no user configuration changes what they do.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
desktop_env=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory)
export XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY SESSION_MANAGER

# start_screen NAME: an Xvfb on a free display (it names the display once it accepts clients)
# and openbox on it; sets screen_display.
start_screen() {
    local name=$1
    "${desktop_env[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$work/$name.display" >"$work/$name-xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 10 "Xvfb ($name)" test -s "$work/$name.display"
    screen_display=":$(tr -d '[:space:]' <"$work/$name.display")"
    DISPLAY="$screen_display" "${desktop_env[@]}" openbox --sm-disable \
        >"$work/$name-openbox.log" 2>&1 &
    pids+=($!)
    wait_for 10 "openbox ($name)" \
        env DISPLAY="$screen_display" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

start_screen tray
export DISPLAY="$screen_display"
start_screen bare
export TAVREL_BARE_DISPLAY="$screen_display"

# A session bus of our own, without service activation: nothing starts behind our back.
cat >"$work/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
"${desktop_env[@]}" dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile \
    --print-address=3 3>"$work/bus.address" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for 10 "the session bus" test -s "$work/bus.address"
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus.address")"
export DBUS_SESSION_BUS_ADDRESS

# The accessibility bus: the launcher starts its bus at once; the registry joins it.
"${desktop_env[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 \
    >"$work/at-spi-bus.log" 2>&1 &
launcher_pid=$!
pids+=("$launcher_pid")
wait_for 10 "the accessibility bus" dbus-send --session --print-reply --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress
# The accessibility bus daemon is the launcher's child; it is stopped by its own id.
for child in $(pgrep -P "$launcher_pid" || true); do
    pids+=("$child")
done
"${desktop_env[@]}" /usr/libexec/at-spi2-registryd >"$work/registryd.log" 2>&1 &
pids+=($!)

# The notification area last: a program started after it finds the tray at once.
"${desktop_env[@]}" trayer --edge top --align right --widthtype request --height 32 \
    --SetDockType true --SetPartialStrut true --expand true --transparent false \
    >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 10 "trayer" xdotool search --classname trayer

# --- Further desktops: a StatusNotifierItem host, a screen whose tray comes later, Wayland ---

# start_bus NAME: a session bus of its own (same policy as above); sets bus_address.
start_bus() {
    local name=$1
    "${desktop_env[@]}" dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile \
        --print-address=3 3>"$work/$name-bus.address" >"$work/$name-dbus.log" 2>&1 &
    pids+=($!)
    wait_for 10 "the $name session bus" test -s "$work/$name-bus.address"
    bus_address="$(head -n 1 "$work/$name-bus.address")"
}

# start_accessibility NAME DISPLAY BUS: an accessibility bus and registry for that session bus.
start_accessibility() {
    local name=$1 display=$2 bus=$3
    local session=(env DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus")
    "${session[@]}" "${desktop_env[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately \
        --a11y=1 >"$work/$name-at-spi-bus.log" 2>&1 &
    local launcher=$!
    pids+=("$launcher")
    wait_for 10 "the $name accessibility bus" "${session[@]}" dbus-send --session --print-reply \
        --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress
    for child in $(pgrep -P "$launcher" || true); do
        pids+=("$child")
    done
    "${session[@]}" "${desktop_env[@]}" /usr/libexec/at-spi2-registryd \
        >"$work/$name-registryd.log" 2>&1 &
    pids+=($!)
}

bus_has_name() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:"$2" | grep -q "boolean true"
}

sni_host_registered() {
    dbus-send --bus="$1" --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered \
        | grep -q "boolean true"
}

# A StatusNotifierItem desktop: its own screen and session bus (a program on it finds the
# watcher and exports its icon and menu over D-Bus instead of embedding a window), with the
# watcher and a standalone tray as its host.
start_sni_desktop() {
    start_screen sni
    TAVREL_SNI_DISPLAY="$screen_display"
    start_bus sni
    TAVREL_SNI_BUS="$bus_address"
    start_accessibility sni "$TAVREL_SNI_DISPLAY" "$TAVREL_SNI_BUS"
    local session=(env DISPLAY="$TAVREL_SNI_DISPLAY" DBUS_SESSION_BUS_ADDRESS="$TAVREL_SNI_BUS")
    "${session[@]}" "${desktop_env[@]}" status-notifier-watcher >"$work/sni-watcher.log" 2>&1 &
    pids+=($!)
    wait_for 15 "status-notifier-watcher" bus_has_name "$TAVREL_SNI_BUS" \
        org.kde.StatusNotifierWatcher
    "${session[@]}" "${desktop_env[@]}" gtk-sni-tray-standalone --top --end --size 32 \
        >"$work/sni-tray.log" 2>&1 &
    pids+=($!)
    wait_for 15 "gtk-sni-tray-standalone" sni_host_registered "$TAVREL_SNI_BUS"
    export TAVREL_SNI_DISPLAY TAVREL_SNI_BUS
}

# A Wayland desktop: weston on a screen of its own (its X11 backend: weston draws into an X
# window, so the X tools give the compositor a pointer and a keyboard a user would have),
# without a tray, on the main session bus.
start_wayland_desktop() {
    # No window manager on this screen: weston's window stands at its top left corner. The
    # screen is larger, so that the pointer can come into weston's window from outside.
    "${desktop_env[@]}" Xvfb -displayfd 3 -screen 0 1100x800x24 -nolisten tcp -noreset \
        3>"$work/wayland-host.display" >"$work/wayland-host-xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 10 "Xvfb (wayland-host)" test -s "$work/wayland-host.display"
    TAVREL_WAYLAND_X_DISPLAY=":$(tr -d '[:space:]' <"$work/wayland-host.display")"
    cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff204060
locking=false
animation=none
startup-animation=none
INI
    TAVREL_WAYLAND_DISPLAY="tavrel-wayland-$$"
    DISPLAY="$TAVREL_WAYLAND_X_DISPLAY" "${desktop_env[@]}" weston --backend=x11-backend.so \
        --use-pixman --width=1024 --height=768 --socket="$TAVREL_WAYLAND_DISPLAY" \
        --config="$work/weston.ini" --idle-time=0 >"$work/weston.log" 2>&1 &
    pids+=($!)
    wait_for 20 "weston" test -S "$XDG_RUNTIME_DIR/$TAVREL_WAYLAND_DISPLAY"
    wait_for 20 "weston's window" env DISPLAY="$TAVREL_WAYLAND_X_DISPLAY" \
        sh -c 'xwininfo -root -children | grep -q "Weston Compositor"'
    export TAVREL_WAYLAND_DISPLAY TAVREL_WAYLAND_X_DISPLAY
}

start_sni_desktop
# A screen without a tray, where the tests start one after the program.
start_screen late
export TAVREL_LATE_DISPLAY="$screen_display"
start_wayland_desktop

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
export TAVREL_DESKTOP_SESSION=1

"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
