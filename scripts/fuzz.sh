#!/usr/bin/env bash
# The fuzz targets: built with clang in a build folder of their own, then
#   scripts/fuzz.sh smoke [SECONDS]      every target from its corpus (default 30 s each)
#   scripts/fuzz.sh run TARGET [SECONDS] one target, new inputs kept in build-fuzz/work/TARGET
#   scripts/fuzz.sh coverage [SECONDS]   each target for SECONDS (default 600), then its
#                                        parser's region coverage from llvm-cov
# A target's corpus is fuzz/corpus/TARGET (server/fuzz/corpus/TARGET for the server's), its
# dictionary fuzz/TARGET.dict when there is one.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-smoke}"
build="${TAVREL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
jobs="$(nproc)"

# The sources each target exists to cover.
declare -A parsers=(
    [fuzz_framer]="src/net/Framer.cpp"
    [fuzz_codec]="src/core/Codec1251.cpp"
    [fuzz_recipes]="src/recipes"
    [fuzz_norms]="src/norms"
    [fuzz_dispatcher]="src/net/ServerCommands.cpp"
    [fuzz_server_tsv]="server/QuostenData.cpp"
    [fuzz_server_requests]="server/RequestBuffer.cpp server/QuostenReplies.cpp"
)

configure() {
    local dir="$1"; shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DTAVREL_BUILD_FUZZ=ON -DTAVREL_BUILD_TESTS=OFF -DTAVREL_BUILD_BENCH=OFF "$@" >/dev/null
    local targets
    targets=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_]*\).*/\1/p')
    # shellcheck disable=SC2086
    cmake --build "$dir" --parallel "$jobs" --target $targets >"$dir/build.log" 2>&1 ||
        { tail -n 30 "$dir/build.log"; return 1; }
}

targets_in() { find "$1" -type f -name 'fuzz_*' -perm -u+x | sort; }

corpus_of() {
    local name="$1"
    for d in "$here/fuzz/corpus/$name" "$here/server/fuzz/corpus/$name"; do
        [ -d "$d" ] && { echo "$d"; return; }
    done
}

dict_args() {
    local name="$1"
    for f in "$here/fuzz/$name.dict" "$here/server/fuzz/$name.dict"; do
        [ -f "$f" ] && { echo "-dict=$f"; return; }
    done
}

fuzz_one() { # binary seconds workdir [extra libFuzzer flags]
    local bin="$1" seconds="$2" work="$3"; shift 3
    local name corpus
    name="$(basename "$bin")"
    corpus="$(corpus_of "$name")"
    mkdir -p "$work"
    echo "== $name: ${seconds}s"
    # The rss libFuzzer prints grows for a long while with no leak: AddressSanitizer keeps
    # 256 MiB of freed blocks, with their redzones, in quarantine to catch a use after free,
    # and its size classes fill one by one. The live heap (__sanitizer_get_current_allocated_bytes)
    # of one input run again and again stays the same to the byte.
    # shellcheck disable=SC2046
    "$bin" $(dict_args "$name") -max_total_time="$seconds" -rss_limit_mb=2048 \
        -print_final_stats=0 "$@" "$work" ${corpus:+"$corpus"} 2>&1 | tail -n 3
    return "${PIPESTATUS[0]}"
}

case "$mode" in
    smoke)
        seconds="${2:-30}"
        configure "$build"
        failed=0
        for bin in $(targets_in "$build"); do
            fuzz_one "$bin" "$seconds" "$build/smoke/$(basename "$bin")" || failed=1
        done
        exit "$failed"
        ;;
    run)
        target="${2:?usage: fuzz.sh run TARGET [SECONDS]}"
        configure "$build"
        bin="$(targets_in "$build" | grep "/$target\$")"
        fuzz_one "$bin" "${3:-600}" "$build/work/$target"
        ;;
    coverage)
        seconds="${2:-600}"
        cov="$build-coverage"
        configure "$build"
        configure "$cov" -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping"
        # The targets run side by side, each on a core of its own, then each report is printed.
        for bin in $(targets_in "$build"); do
            name="$(basename "$bin")"
            (
                work="$build/work/$name"
                fuzz_one "$bin" "$seconds" "$work" >"$cov/$name.fuzz.log" 2>&1 || true
                covbin="$(targets_in "$cov" | grep "/$name\$")"
                rm -f "$cov/$name".profraw
                # shellcheck disable=SC2046
                LLVM_PROFILE_FILE="$cov/$name.profraw" "$covbin" -runs=0 "$work" \
                    $(corpus_of "$name") >/dev/null 2>&1 || true
                llvm-profdata merge -sparse "$cov/$name.profraw" -o "$cov/$name.profdata"
                sources=()
                for p in ${parsers[$name]:-}; do sources+=("$here/$p"); done
                llvm-cov report "$covbin" -instr-profile="$cov/$name.profdata" "${sources[@]}" |
                    tail -n 1 |
                    awk -v n="$name" '{printf "%s: regions %s covered of %s: %s\n", n, $2-$3, $2, $4}' \
                        >"$cov/$name.summary"
            ) &
        done
        wait
        cat "$cov"/*.summary
        ;;
    *)
        echo "usage: $0 smoke [SECONDS] | run TARGET [SECONDS] | coverage [SECONDS]" >&2
        exit 2
        ;;
esac
