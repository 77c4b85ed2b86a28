#!/usr/bin/env bash
# Lets the autopilot play a fresh save once per seed and sums up each run from its event lines:
# the first sale, every purchase and hire, everything unlocked, dead ends.
#   scripts/autoplay-seeds.sh build/release/factory [first-seed last-seed [seconds]]
set -euo pipefail
binary=$1
first=${2:-1}
last=${3:-5}
seconds=${4:-5400}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for seed in $(seq "$first" "$last"); do
    "$binary" --headless --fresh --autoplay --seed "$seed" --seconds "$seconds" --save "$dir/save.db" >"$dir/run.txt"
    awk -v seed="$seed" '
        # "[  123.45 s] word ...": the time, then the words from $2 on.
        { time = $0; sub(/^\[ */, "", time); sub(/ s\].*/, "", time); line = $0; sub(/^[^]]*\] /, "", line); split(line, w, " ") }
        function t() { return time }
        / car-sold / { if (!sale) sale = t(); sales++ }
        / car-built / { built++ }
        / (purchase|hire) / { unlocks = unlocks sprintf("  %s %s@%s", w[2], w[3], t()) }
        / upgrade / { upgrades++ }
        / all-unlocked / { all = t() }
        / dead-end / { dead++ }
        END {
            printf "seed %s: first sale %s s, cars built %d, sold %d, upgrades %d, everything unlocked %s, dead ends %d\n",
                seed, sale ? sale : "never", built, sales, upgrades, all ? all " s" : "never", dead
            print unlocks
        }' "$dir/run.txt"
done
