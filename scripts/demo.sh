#!/usr/bin/env bash
# Starts the reference server on a free port of 127.0.0.1 and the client against it, with the
# client's settings in a folder of their own so the user's own settings stay untouched. The
# server stops when the client ends.
set -euo pipefail

build="$1"
client="$build/src/app/tavrel"
server="$build/server/quosten-demo"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to open windows on: run it from a desktop session (or under xvfb-run)." >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-demo.XXXXXX")"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server's stdin stays open (a fifo) so it keeps serving; its first line names its port.
mkfifo "$work/admin"
"$server" --listen 127.0.0.1:0 <"$work/admin" >"$work/server.log" 2>&1 &
server_pid=$!
exec 3>"$work/admin"

port=""
for _ in $(seq 1 100); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$work/server.log" | head -n 1)"
    [ -n "$port" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        cat "$work/server.log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "The reference server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
echo "Reference server on 127.0.0.1:$port (its log: $work/server.log)"

mkdir -p "$work/config"
cat >"$work/config/Кводима.conf" <<CONF
[Data]
Server.Port=$port

[User]
DefaultIPQuosten=127.0.0.1
CONF

tail -n +2 -f "$work/server.log" &
tail_pid=$!
status=0
XDG_CONFIG_HOME="$work/config" "$client" || status=$?
kill "$tail_pid" 2>/dev/null || true
exit "$status"
