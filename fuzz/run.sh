#!/bin/sh
# Builds the fuzz targets (preset "fuzz", build/fuzz) and runs each of them
# for a bounded time on a copy of its seed corpus. Any finding (a crash, a
# sanitizer report, a broken expectation of the harness, a hang, a leak, an
# out-of-memory) fails the script; the input that caused it is kept.
#
#   fuzz/run.sh [SECONDS_EACH] [PROCESSES]
#
# SECONDS_EACH defaults to 60, PROCESSES (parallel fuzzing processes per
# target, libFuzzer's -fork) to 1. Corpora, logs and findings of the run go to
# build/fuzz/run/<target>/; the committed seeds under fuzz/corpus/ are only
# read. fuzz/README.md tells how to fuzz for longer.
set -eu

seconds=${1:-60}
processes=${2:-1}
case $seconds$processes in
    *[!0-9]*)
        echo "usage: $0 [SECONDS_EACH] [PROCESSES]" >&2
        exit 2
        ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz
cmake --build --preset fuzz

build=$root/build/fuzz
run=$build/run
rm -rf "$run"
mkdir -p "$run"

# The targets make their scratch files below TMPDIR; a memory file system
# keeps that fast.
scratch=
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/quorvex-fuzz-run.XXXXXX)
    TMPDIR=$scratch
    export TMPDIR
fi
cleanup() {
    if [ -n "$scratch" ]; then
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failed=0
for target in command_line cave_job snapshot_origin input_reader cave_data cave_table; do
    work=$run/$target
    mkdir -p "$work/corpus" "$work/findings"
    cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
    if [ "$target" != command_line ] && [ "$target" != cave_data ] && [ "$target" != cave_table ]; then
        # The snapshots and the save file that real VICE builds wrote, and
        # the fan files of other emulators, unpacked (the cave job reads an
        # input that begins with a format's signature as that format, run
        # with no switch).
        for fixture in "$root"/tests/fixtures/vice/*.gz "$root"/tests/fixtures/fan/*.gz \
            "$root"/tests/fixtures/fan/*.vsz; do
            gzip -dc "$fixture" >"$work/corpus/$(basename "$fixture").unpacked"
        done
    fi
    if [ "$target" = input_reader ] || [ "$target" = cave_job ]; then
        # And the compressed files as they are.
        for fixture in "$root"/tests/fixtures/vice/*.vsf.gz "$root"/tests/fixtures/fan/*.gz \
            "$root"/tests/fixtures/fan/*.vsz; do
            cp "$fixture" "$work/corpus/"
        done
    fi
    fork=
    if [ "$processes" -gt 1 ]; then
        fork=-fork=$processes
    fi
    echo "fuzz_$target: ${seconds}s, $processes process(es), log $work/log"
    # -timeout: one input that runs longer than 10 s is a hang.
    if "$build/fuzz/fuzz_$target" $fork \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1; then
        # The count of executions: the final statistics of a single process,
        # the last progress line in fork mode.
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
        if [ -z "$executions" ]; then
            executions=$(sed -n 's/^#\([0-9][0-9]*\):* .*/\1/p' "$work/log" | tail -n 1)
        fi
        echo "fuzz_$target: clean, ${executions:-?} executions"
    else
        echo "fuzz_$target: FINDING (log $work/log, inputs in $work/findings/)"
        tail -n 60 "$work/log"
        failed=1
    fi
done
exit $failed
