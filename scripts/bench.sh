#!/usr/bin/env bash
# Runs every benchmark binary of a release build and prints its figures.
set -euo pipefail
dir=$1
status=0
for b in "$dir"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true || status=1
done
exit $status
