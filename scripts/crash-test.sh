#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments while it plays on a save and checks, after every
# kill, that the save opens and holds exactly what the game had committed.
#   scripts/crash-test.sh [BUILD_DIR] [KILLS] [SEED]   (defaults: build/ci 200 1)
# The autopilot plays (--autoplay); each run continues from the save the last kill left.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/ci}"
kills="${2:-200}"
seed="${3:-1}"
factory="$build/factory"
harness="$build/tests/reliability/crash_harness"
for f in "$factory" "$harness"; do
    [[ -x "$f" ]] || { echo "crash-test: $f is missing; build first (make build-ci)" >&2; exit 2; }
done
echo "crash-test: $kills kills, seed $seed"
exec "$harness" --factory "$factory" --kills "$kills" --seed "$seed" --autoplay
