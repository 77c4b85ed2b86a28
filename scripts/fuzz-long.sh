#!/usr/bin/env bash
# A long run of one fuzz target on several cores: WORKERS libFuzzer processes side by side on the
# target's shared corpus (build/fuzz/corpus/<target>, each picking up what the others find), until
# they have run INPUTS inputs between them or SECONDS have passed. Prints the inputs run, the rate,
# the crash files and the corpus size; fails when a crash file exists.
#   scripts/fuzz-long.sh TARGET [INPUTS] [WORKERS] [SECONDS]   (defaults: 10000000 4 3600)
# FUZZ_FLAGS replaces the target's further libFuzzer flags for every worker (by default -entropic=0
# for the scene, template and SQLite save readers, below; FUZZ_FLAGS= for none).
# FUZZ_RUN names a second run of the same target started beside the first (more workers on the same
# corpus, as cores come free): its logs go to build/fuzz/long/<target>-<FUZZ_RUN>/.
# Logs in build/fuzz/long/<target>/fuzz-<n>.log; the seeds are made as make fuzz makes them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: fuzz-long.sh TARGET [INPUTS] [WORKERS] [SECONDS]}"
inputs="${2:-10000000}"
workers="${3:-4}"
seconds="${4:-3600}"
build="$root/build/fuzz"
bin="$build/tests/fuzz/$target"
[[ -x "$bin" ]] || { echo "fuzz-long: $bin is missing; build the fuzz preset first (make fuzz)" >&2; exit 2; }

# The largest input worth trying, as in scripts/fuzz.sh.
case "$target" in
scene_fuzz) max_len=65536 ;;
template_fuzz | sqlite_save_fuzz) max_len=32768 ;;
model_fuzz | anim_fuzz | input_fuzz) max_len=8192 ;;
*) max_len=4096 ;;
esac
# A scene or template input reaches tens of thousands of coverage features, and libFuzzer's entropic
# schedule updates a counter for each of them on every run: half of a scene input's time, a third of
# a template's. The plain schedule puts the inputs through the same reader and checks 1.5 (template)
# to 1.8 (scene) times as fast, as measured in processor time; the SQLite save, a few percent faster.
case "$target" in
scene_fuzz | template_fuzz | sqlite_save_fuzz) flags="-entropic=0" ;;
*) flags="" ;;
esac
read -ra extra <<<"${FUZZ_FLAGS-$flags}"

python3 "$root/scripts/fuzz-corpus.py" "$build/seeds" "$target" >/dev/null
corpus="$build/corpus/$target" crashes="$build/crashes/$target" logs="$build/long/$target${FUZZ_RUN:+-$FUZZ_RUN}"
mkdir -p "$corpus" "$crashes" "$logs" "$build/totals"
rm -f "$logs"/fuzz-*.log
before="$(find "$corpus" -type f | wc -l)"
start=$(date +%s)
# -runs counts each worker's inputs, the seeds it first runs included.
(cd "$logs" && "$bin" -jobs="$workers" -workers="$workers" -runs=$(((inputs + workers - 1) / workers)) \
    -max_total_time="$seconds" -max_len="$max_len" -dict="$build/seeds/$target.dict" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" ${extra[@]+"${extra[@]}"} "$corpus" "$build/seeds/$target" \
    >/dev/null 2>&1) || true
elapsed=$(($(date +%s) - start))
# A worker stopped by a signal prints no final stats: its last progress line ("#N ...") counts.
execs=0
for log in "$logs"/fuzz-*.log; do
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    [ -n "$n" ] || n="$(sed -n 's/^#\([0-9][0-9]*\)[[:space:]].*/\1/p' "$log" | tail -1)"
    execs=$((execs + ${n:-0}))
done
found="$(find "$crashes" -type f | wc -l)"
after="$(find "$corpus" -type f | wc -l)"
echo "$execs" >>"$build/totals/$target"
printf '%s: %s inputs in %s s on %s workers (%s/s), %s crash file(s), corpus %s -> %s files\n' \
    "$target" "$execs" "$elapsed" "$workers" "$((execs / (elapsed > 0 ? elapsed : 1)))" "$found" "$before" "$after"
[ "$found" -eq 0 ]
