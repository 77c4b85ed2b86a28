#!/usr/bin/env bash
# Runs every benchmark binary of a release build and prints its figures. The start benchmark
# opens a window: without a display the whole run goes under xvfb-run.
set -euo pipefail
dir=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a bash "$0" "$@"
fi
status=0
for b in "$dir"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true || status=1
done
exit $status
