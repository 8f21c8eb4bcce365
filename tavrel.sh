#!/usr/bin/env bash
# Tavrel's front door: installs what a fresh Debian 12 machine lacks, builds out of tree and
# incrementally, then runs the program against the reference server, or runs every test.
#   ./tavrel.sh run     the demo: reference server on a free local port and the client
#   ./tavrel.sh test    build and run every test: headless, then the desktop group on a
#                       private X desktop (scripts/desktop-session.sh)
#   ./tavrel.sh bench   build and run the benchmarks
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${TAVREL_BUILD_DIR:-$here/build}"
packages=(cmake g++ make pkg-config qt6-base-dev qt6-translations-l10n fonts-liberation2
          fonts-dejavu-core libgl-dev libbenchmark-dev poppler-utils
          xvfb openbox trayer dbus-daemon dbus-bin at-spi2-core python3-pyatspi xdotool
          x11-utils imagemagick procps)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
}

configure_and_build() {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" --parallel "$(nproc)" "$@"
}

cmd="${1:-}"
case "$cmd" in
    test)
        install_missing
        configure_and_build
        cd "$build"
        status=0
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -LE desktop \
            || status=$?
        "$here/scripts/desktop-session.sh" ctest --output-on-failure -L desktop || status=$?
        exit "$status"
        ;;
    run)
        install_missing
        configure_and_build
        exec "$here/scripts/demo.sh" "$build"
        ;;
    bench)
        install_missing
        configure_and_build
        for b in "$build"/bench/*/bench_*; do
            [ -f "$b" ] && [ -x "$b" ] || continue
            QT_QPA_PLATFORM=offscreen "$b"
        done
        ;;
    *)
        echo "usage: $0 run | test | bench" >&2
        exit 2
        ;;
esac
