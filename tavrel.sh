#!/usr/bin/env bash
# Tavrel's front door: installs what a fresh Debian 12 machine lacks, builds out of tree and
# incrementally, then runs the program against the reference server, or runs every test.
#   ./tavrel.sh run     the demo: reference server on a free local port and the client
#   ./tavrel.sh test    build and run every test: headless (with the printing tests on a
#                       private print spooler, scripts/print-spooler.sh), then the desktop group
#                       on private desktops: X with XEmbed and StatusNotifierItem trays, a
#                       late tray, Wayland (scripts/desktop-session.sh)
#   ./tavrel.sh bench   build and run the benchmarks
#   ./tavrel.sh package build the Debian packages into build/ (Debian's default flags) and lint them
#   ./tavrel.sh variants  build the program alone as Release with GCC and RelWithDebInfo with Clang
#   ./tavrel.sh sanitize  build everything with ASan+UBSan (Clang) and run every test under them
#   ./tavrel.sh tsan      build everything with ThreadSanitizer (GCC) and run the headless tests
#   ./tavrel.sh lint      check the clang-format style of every file and clang-tidy's findings
#   ./tavrel.sh fuzz [S]  build the fuzz targets (Clang) and run each from its corpus, S seconds
#   ./tavrel.sh soak-tests [N]  every test N times in a row (10 by default) beside a CPU load
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${TAVREL_BUILD_DIR:-$here/build}"
packages=(cmake g++ make pkg-config qt6-base-dev qt6-translations-l10n fonts-liberation2
          fonts-dejavu-core libgl-dev libx11-dev libbenchmark-dev poppler-utils desktop-file-utils
          appstream xvfb openbox trayer dbus-daemon dbus-bin at-spi2-core python3-pyatspi xdotool
          x11-utils imagemagick procps orca libxcb1-dev
          haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils weston qt6-wayland
          cups cups-client printer-driver-cups-pdf cups-filters libcups2-dev ghostscript)

# install_missing [EXTRA...]: the packages above and the extra ones a command needs.
install_missing() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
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
    # Waits for another install that holds the package lock instead of failing at once.
    local lock=(-o DPkg::Lock::Timeout=600)
    apt-get "${lock[@]}" update -qq
    apt-get "${lock[@]}" install -y -qq "${missing[@]}"
}

# configure DIR CMAKE-ARGS...: configures DIR once. Warnings are errors in this project's own
# builds (never for others building the tree).
configure() {
    local dir="$1"
    shift
    [ -f "$dir/CMakeCache.txt" ] && return 0
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$here" -B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${launcher[@]}" "$@"
}

configure_and_build() {
    configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --parallel "$(nproc)" "$@"
}

# The program and the server alone, in a tree of their own.
build_program() {
    local dir="$1"
    shift
    configure "$dir" -DTAVREL_BUILD_TESTS=OFF -DTAVREL_BUILD_BENCH=OFF "$@"
    cmake --build "$dir" --parallel "$(nproc)"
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
    package)
        install_missing dpkg-dev lintian
        CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
            LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
            build_program "$build-package" -DCMAKE_BUILD_TYPE=None
        (cd "$build-package" && cpack -B "$build")
        lintian --fail-on error "$build"/tavrel*.deb
        ;;
    variants)
        install_missing clang
        build_program "$build-release-gcc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
        build_program "$build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
        ;;
    lint)
        install_missing clang clang-format clang-tidy
        build_program "$build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
        "$here/scripts/lint.sh" "$build-clang"
        ;;
    fuzz)
        install_missing clang libclang-rt-14-dev llvm
        TAVREL_FUZZ_BUILD_DIR="$build-fuzz" "$here/scripts/fuzz.sh" smoke "${2:-30}"
        ;;
    sanitize)
        install_missing clang
        # Without vptr: its check probes memory through a pipe, which fails as a false alarm
        # where a test uses up the server's file descriptors on purpose.
        sanitizers="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined"
        configure "$build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
            -DTAVREL_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
            -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
        cmake --build "$build-sanitize" --parallel "$(nproc)"
        cd "$build-sanitize"
        export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
        export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp"
        status=0
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -LE desktop \
            || status=$?
        "$here/scripts/desktop-session.sh" ctest --output-on-failure -L desktop || status=$?
        exit "$status"
        ;;
    tsan)
        # The server's writer thread and the tests around it under ThreadSanitizer, the client's
        # headless tests beside them. Qt itself is not built with it, so what happens inside Qt
        # (its own locks, its thread start) is hidden from it: server/tests/tsan.supp says which
        # reports that explains, and why.
        # GCC's: Clang 14's stops at QProcess's vfork-style start of a child.
        # -Wno-tsan: GCC's note that it cannot see atomic_thread_fence, used in Qt's headers.
        install_missing libtsan2
        configure "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
            -DTAVREL_BUILD_BENCH=OFF \
            -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan" \
            -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
        cmake --build "$build-tsan" --parallel "$(nproc)"
        cd "$build-tsan"
        # die_after_fork=0: QProcess forks from a program with threads and execs at once.
        export TSAN_OPTIONS="suppressions=$here/server/tests/tsan.supp die_after_fork=0"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -LE desktop
        ;;
    soak-tests)
        # A test that fails once in N loaded runs fails here: every core is kept busy by
        # stress-ng while the suite repeats until it fails or has passed N times.
        install_missing stress-ng
        configure_and_build
        cd "$build"
        rounds="${2:-10}"
        stress-ng --cpu "$(nproc)" --cpu-load 90 --quiet &
        load_pid=$!
        trap 'kill "$load_pid" 2>/dev/null || true' EXIT
        status=0
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -LE desktop \
            --repeat "until-fail:$rounds" || status=$?
        "$here/scripts/desktop-session.sh" ctest --output-on-failure -L desktop \
            --repeat "until-fail:$rounds" || status=$?
        exit "$status"
        ;;
    *)
        echo "usage: $0 run | test | bench | package | variants | sanitize | tsan | lint" \
            "| fuzz [SECONDS]" \
            "| soak-tests [ROUNDS]" >&2
        exit 2
        ;;
esac
