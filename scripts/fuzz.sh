#!/usr/bin/env bash
# Runs every fuzz target (build/fuzz/tests/fuzz/*_fuzz) for FUZZ_SECONDS each, FUZZ_JOBS at a
# time, on the seeds made from the shipped data plus what earlier runs found. Prints each target's
# executions (this run and all runs so far) and crashes; fails when a target crashed.
#   FUZZ_SECONDS  seconds per target (default 120)
#   FUZZ_JOBS     targets run side by side (default 3)
#   FUZZ_TARGETS  which targets, by name (default all: "scene_fuzz model_fuzz ...")
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
bin="$build/tests/fuzz"
seconds="${FUZZ_SECONDS:-120}"
jobs="${FUZZ_JOBS:-3}"
targets="${FUZZ_TARGETS:-$(cd "$bin" && ls -- *_fuzz)}"

# The largest input worth trying, by what the shipped files of each kind weigh.
max_len() {
    case "$1" in
    scene_fuzz) echo 65536 ;;
    template_fuzz) echo 32768 ;;
    sqlite_save_fuzz) echo 32768 ;;
    model_fuzz | anim_fuzz | input_fuzz) echo 8192 ;;
    *) echo 4096 ;;
    esac
}

# The plain schedule where the entropic one's per-feature bookkeeping outweighs the input (see
# scripts/fuzz-long.sh).
flags() {
    case "$1" in
    scene_fuzz | template_fuzz | sqlite_save_fuzz) echo -entropic=0 ;;
    esac
}

# shellcheck disable=SC2086 # one word per target
python3 "$root/scripts/fuzz-corpus.py" "$build/seeds" $targets >/dev/null

run_one() {
    local t="$1"
    local corpus="$build/corpus/$t" crashes="$build/crashes/$t" log="$build/logs/$t.log"
    mkdir -p "$corpus" "$crashes" "$build/logs" "$build/totals"
    # -timeout: an input taking 10 s is a hang; -rss_limit_mb: one taking 2 GB is a leak or a bomb.
    # shellcheck disable=SC2046 # the flags are single words
    "$bin/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -dict="$build/seeds/$t.dict" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" $(flags "$t") \
        "$corpus" "$build/seeds/$t" >"$log" 2>&1 || true
    local execs
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    execs="${execs:-0}"
    echo "$execs" >>"$build/totals/$t"
    local total found
    total="$(awk '{s += $1} END {print s + 0}' "$build/totals/$t")"
    found="$(find "$crashes" -type f | wc -l)"
    printf '%-18s %12s execs this run, %12s in all runs, %s crash file(s) in %s\n' \
        "$t" "$execs" "$total" "$found" "${crashes#"$root"/}"
}
export -f run_one max_len flags
export build bin seconds root

echo "fuzz: ${seconds}s per target, $jobs at a time; logs in build/fuzz/logs"
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}

crashed=0
for t in $targets; do
    if [ -n "$(find "$build/crashes/$t" -type f 2>/dev/null)" ]; then crashed=1; fi
done
if [ "$crashed" -ne 0 ]; then
    echo "fuzz: crashes found; reproduce one with build/fuzz/tests/fuzz/<target> <crash file>" >&2
    exit 1
fi
