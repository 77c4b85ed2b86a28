#!/usr/bin/env bash
# Starts the game on COUNT broken saves (truncated, random bytes, flipped bytes, other schemas,
# values of another type, absurd numbers, NaN and infinite floats, huge or invalid text) and checks
# that it starts every time, with one clear line per broken file or bounded value.
#   scripts/corrupt-saves.sh [BUILD_DIR] [COUNT] [SEED] [JOBS]   (defaults: build/ci 1000 1 3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/ci}"
count="${2:-1000}"
seed="${3:-1}"
jobs="${4:-3}"
factory="$build/factory"
checker="$build/tests/reliability/corrupt_saves"
for f in "$factory" "$checker"; do
    [[ -x "$f" ]] || { echo "corrupt-saves: $f is missing; build first (make build-ci)" >&2; exit 2; }
done
echo "corrupt-saves: $count files, seed $seed, $jobs at a time"
exec "$checker" --factory "$factory" --count "$count" --seed "$seed" --jobs "$jobs"
