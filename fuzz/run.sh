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
        # The real emulators' files of tests/fixtures cut to what each format
        # must hold (fuzz/corpus/cut/, gzipped), unpacked: a snapshot reads
        # its header and 64 KiB of RAM, the rest of a real one would only
        # slow every run down. The cave job reads an input that begins with
        # a format's signature as that format, run with no switch.
        for seed in "$root"/fuzz/corpus/cut/*.gz; do
            gzip -dc "$seed" >"$work/corpus/$(basename "$seed" .gz)"
        done
    fi
    if [ "$target" = input_reader ] || [ "$target" = cave_job ]; then
        # And compressed, as they are.
        cp "$root"/fuzz/corpus/cut/*.gz "$work/corpus/"
    fi
    fork=
    if [ "$processes" -gt 1 ]; then
        fork=-fork=$processes
    fi
    echo "fuzz_$target: ${seconds}s, $processes process(es), log $work/log"
    # -timeout: one input that runs longer than 10 s is a hang.
    # -entropic_scale_per_exec_time: an input that takes long (a gzip member
    # that unpacks to many MiB) is chosen less often for the next mutations,
    # so that one slow find does not slow the whole run down.
    if "$build/fuzz/fuzz_$target" $fork \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -entropic_scale_per_exec_time=1 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1; then
        # The count of executions: the final statistics of a single process,
        # the last progress line in fork mode. The rate is per process and
        # second of the run.
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
        if [ -z "$executions" ]; then
            executions=$(sed -n 's/^#\([0-9][0-9]*\):* .*/\1/p' "$work/log" | tail -n 1)
        fi
        rate=?
        if [ -n "$executions" ] && [ "$seconds" -gt 0 ]; then
            rate=$((executions / seconds / processes))
        fi
        echo "fuzz_$target: clean, ${executions:-?} executions, $rate a second a process"
    else
        echo "fuzz_$target: FINDING (log $work/log, inputs in $work/findings/)"
        tail -n 60 "$work/log"
        failed=1
    fi
done
exit $failed
