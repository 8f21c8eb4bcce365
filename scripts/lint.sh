#!/usr/bin/env bash
# The style checks of CI: every C++ file formatted by .clang-format, and no .clang-tidy finding
# in the program's and the server's sources.
#   scripts/lint.sh BUILD_DIR     (a configured build with compile_commands.json)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: lint.sh BUILD_DIR}"
cd "$here"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Some files are not formatted: run clang-format -i on them." >&2
    exit 1
fi

mapfile -t sources < <(git ls-files 'src/*.cpp' 'server/*.cpp' | grep -v '^server/tests/\|^server/fuzz/')
log="$build/clang-tidy.log"
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${sources[@]/#/$here/}" >"$log" 2>&1 || true
if grep -q 'warning:\|error:' "$log"; then
    grep -A3 'warning:\|error:' "$log" >&2
    echo "clang-tidy has findings (the whole output is in $log)." >&2
    exit 1
fi
echo "Format and clang-tidy checks passed."
