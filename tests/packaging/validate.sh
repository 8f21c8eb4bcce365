#!/bin/sh
# validate.sh TOOL ARGS...: runs a validator, skipping (77) where it is not installed.
if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is not installed: skipped"
    exit 77
fi
exec "$@"
