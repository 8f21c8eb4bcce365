#!/bin/sh
# check_deb.sh CPACK CONFIG SCRATCH: makes the packages of this build in SCRATCH, unpacks them
# into a root of their own and checks that what the desktop entry and the metainfo name is there,
# and that the installed demo server finds its sample data.
set -eu
cpack="$1" config="$2" scratch="$3"
for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/root"
"$cpack" --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }

client="$(ls "$scratch"/out/tavrel_*.deb)"
demo="$(ls "$scratch"/out/tavrel-demo_*.deb)"
for deb in "$client" "$demo"; do
    dpkg-deb -x "$deb" "$scratch/root"
done
root="$scratch/root"

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$client" "$demo" || fail "lintian reports errors"
fi

depends="$(dpkg-deb -f "$client" Depends)"
for dep in qt6-translations-l10n fonts-liberation2 libqt6widgets6 libc6; do
    echo "$depends" | grep -q "\b$dep\b" || fail "tavrel does not depend on $dep: $depends"
done
dpkg-deb -c "$client" | grep -q 'quosten-demo' && fail "the client package holds the demo server"

desktop="$root/usr/share/applications/tavrel.desktop"
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an executable in /usr/bin"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] \
        || fail "no ${size}x$size icon $icon"
done

metainfo="$(ls "$root"/usr/share/metainfo/*.metainfo.xml)"
launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
[ -f "$root/usr/share/applications/$launchable" ] || fail "launchable $launchable is not installed"
[ "$(basename "$metainfo" .metainfo.xml)" = "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")" ] \
    || fail "the metainfo file is not named after its id"
for doc in copyright changelog.gz; do
    [ -f "$root/usr/share/doc/tavrel/$doc" ] || fail "no /usr/share/doc/tavrel/$doc"
done

# The installed server on a free port: its second line names the data it found.
server_log="$scratch/server.log"
"$root/usr/bin/quosten-demo" --listen 127.0.0.1:0 </dev/null >"$server_log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
    grep -q '^data ' "$server_log" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
grep -q "^data $root/usr/share/tavrel/quosten-demo: [1-9]" "$server_log" \
    || { cat "$server_log" >&2; fail "the installed server does not find its installed data"; }
echo "packages in $scratch/out are complete"
