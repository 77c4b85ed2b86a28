#!/usr/bin/env bash
# The soak: the autopilot plays for a long simulated time on the sanitizer build (ci preset:
# ASan + UBSan) with the world's invariants checked every simulated minute. Any sanitizer report
# stops the run (halt_on_error) and fails it, as does a broken invariant or a live-object count
# that keeps growing.
#   scripts/soak.sh [build dir] [seconds] [seed]   (default build/ci, 86400 s: 24 hours, seed 7)
set -euo pipefail
dir=${1:-build/ci}
seconds=${2:-86400}
seed=${3:-7}
work=$(mktemp -d /tmp/soak-XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
echo "soak: $seconds simulated seconds of the autopilot on $dir (seed $seed)"
start=$(date +%s)
status=0
"$dir/factory" --headless --fresh --save "$work/progress.db" --autoplay --seed "$seed" --seconds "$seconds" \
    --check-invariants --quiet 2>"$work/stderr" || status=$?
cat "$work/stderr"
elapsed=$(($(date +%s) - start))
reports=$(grep -c -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$work/stderr" || true)
echo "soak: exit status $status, $reports sanitizer report(s), $elapsed s of real time"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
