#!/usr/bin/env bash
# The same seed and input give the same world: one headless run of the autopilot on each of the
# dev, ci (sanitizers) and release builds, each from a fresh save, compared by the world's hash
# at the end. Builds what is missing (at most -j JOBS).
#   scripts/determinism.sh [frames] [seed]      (default 100000 frames, seed 7)
set -euo pipefail
frames=${1:-100000}
seed=${2:-7}
jobs=${JOBS:-3}
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/determinism-XXXXXX)
trap 'rm -rf "$work"' EXIT

declare -A hashes
for preset in dev ci release; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs" --target factory >/dev/null
    start=$(date +%s)
    out=$("build/$preset/factory" --headless --fresh --save "$work/$preset.db" --autoplay --seed "$seed" \
        --frames "$frames" --hash --quiet)
    hash=$(printf '%s\n' "$out" | sed -n 's/^hash //p' | tail -1)
    if [ -z "$hash" ]; then
        echo "determinism: the $preset build printed no hash" >&2
        exit 2
    fi
    hashes[$preset]=$hash
    echo "$preset: hash $hash after $frames frames (seed $seed, $(($(date +%s) - start)) s)"
done
if [ "${hashes[dev]}" = "${hashes[ci]}" ] && [ "${hashes[ci]}" = "${hashes[release]}" ]; then
    echo "determinism: the three builds agree"
else
    echo "determinism: the builds differ" >&2
    exit 1
fi
