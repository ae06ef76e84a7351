#!/usr/bin/env bash
# Times quorvex's outputs chosen by name against the BMP: the sample dump
# drawn to cave.bmp, cave.png, cave.txt, cave.json and cave.bd. Prints each
# format's median wall time (hyperfine, in rounds that start one command
# further on each time, so that a burst of load from elsewhere does not land
# on one format only), its ratio to the BMP's, the instructions of one run
# (callgrind, where valgrind is installed) and the file's size. Then times
# quorvex-caves' outputs (game.bd, caves.txt, caves.json, sheet.png) on one
# processor, each paired with a BMP run of quorvex on the same dump in the
# same rounds: the sample, or where the sample holds no cave table the caves
# fixture (tests/fixtures/caves). Checks:
#
#   the PNG's median wall time           <= 1.5 x the BMP's;
#   the sample's PNG                     <= 16 KiB;
#   game.bd, caves.txt and caves.json    <= 1.5 x the paired BMP's;
#   sheet.png                            <= 20 x the paired BMP's.
#
# Usage: bench/outputs.sh        (from anywhere; builds the release preset)
# Environment: RUNS (default 1000), ROUNDS (default 20), WARMUP (default 5),
#   QUORVEX=p (time this binary instead of build/release/app/quorvex),
#   QUORVEX_CAVES=p (the same for build/release/tools/quorvex-caves),
#   CPU=n (the processor the paired runs use; default 0),
#   TMPDIR=d (where the files are written).
#
# Exit status: 0 when both targets hold, 3 when one is missed, 1 on an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-1000}
rounds=${ROUNDS:-20}
warmup=${WARMUP:-5}

die() {
    echo "bench: $*" >&2
    exit 1
}
command -v hyperfine >/dev/null || die "needs hyperfine (apt-get install hyperfine)"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-outputs.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -n "${QUORVEX:-}" ] && [ -n "${QUORVEX_CAVES:-}" ]; then
    quorvex=$QUORVEX
    caves=$QUORVEX_CAVES
else
    echo "== building the release preset (build/release)"
    (cd "$root" && cmake --preset release >"$work/build.log" 2>&1 &&
        cmake --build --preset release --target quorvex quorvex-caves >>"$work/build.log" 2>&1) ||
        { cat "$work/build.log" >&2; die "release build failed"; }
    quorvex=${QUORVEX:-$root/build/release/app/quorvex}
    caves=${QUORVEX_CAVES:-$root/build/release/tools/quorvex-caves}
fi
[ -x "$quorvex" ] || die "no executable at $quorvex"
[ -x "$caves" ] || die "no executable at $caves"
cp "$root/samples/sample.bin" "$work/sample.bin"

formats=(bmp png txt json bd)
for format in "${formats[@]}"; do
    "$quorvex" "$work/sample.bin" "$work/cave.$format" >"$work/check.log" ||
        { cat "$work/check.log" >&2; die "quorvex failed on cave.$format"; }
done

per_round=$(((runs + rounds - 1) / rounds))
echo "== wall time: $rounds rounds of $warmup warm-up and $per_round timed runs per format"
: >"$work/times.csv"
for round in $(seq "$rounds"); do
    args=()
    for step in "${!formats[@]}"; do
        format=${formats[$(((step + round) % ${#formats[@]}))]}
        args+=(-n "$format" "$quorvex $work/sample.bin $work/cave.$format")
    done
    hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-csv "$work/round.csv" "${args[@]}" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; die "hyperfine failed"; }
    tail -n +2 "$work/round.csv" >>"$work/times.csv"
done

# The median of a command's round medians, in milliseconds, from times.csv
# or the file named second (each line: command,mean,stddev,median,... in
# seconds).
median() {
    awk -F, -v n="$1" '$1 == n { print $4 * 1000 }' "$work/${2:-times.csv}" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

instructions() {
    if ! command -v valgrind >/dev/null; then
        echo "-"
        return
    fi
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$quorvex" "$work/sample.bin" "$work/cave.$1" >/dev/null 2>"$work/callgrind.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

bmp=$(median bmp)
printf "%-6s %12s %8s %14s %10s\n" format "median ms" "x BMP" instructions bytes
for format in "${formats[@]}"; do
    ms=$(median "$format")
    printf "%-6s %12s %8s %14s %10s\n" "$format" "$ms" "$(awk -v a="$ms" -v b="$bmp" 'BEGIN { printf "%.2f", a / b }')" \
        "$(instructions "$format")" "$(stat -c %s "$work/cave.$format")"
done

# --- quorvex-caves, each output paired with a BMP run on the same dump ---
dump=$work/sample.bin
if ! "$caves" "$dump" "$work/game.bd" >"$work/check.log" 2>&1; then
    echo "== the sample holds no cave table: quorvex-caves is timed on tests/fixtures/caves"
    dump=$work/caves.bin
    gzip -dc "$root/tests/fixtures/caves/bd1-caves.bin.gz" >"$dump"
fi
outputs=(game.bd caves.txt caves.json sheet.png)
for output in "${outputs[@]}"; do
    "$caves" "$dump" "$work/$output" >"$work/check.log" 2>&1 ||
        { cat "$work/check.log" >&2; die "quorvex-caves failed on $output"; }
done
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${CPU:-0}")
fi
echo "== quorvex-caves: $rounds rounds of $per_round timed runs of each output and of the BMP,${pin:+ on processor ${CPU:-0},} on $(basename "$dump")"
: >"$work/caves.csv"
for round in $(seq "$rounds"); do
    args=()
    for step in "${!outputs[@]}"; do
        output=${outputs[$(((step + round) % ${#outputs[@]}))]}
        # Each output right after a BMP run of its own, in the same round.
        args+=(-n "bmp-$output" "$quorvex $dump $work/paired.bmp")
        args+=(-n "$output" "$caves $dump $work/$output")
    done
    "${pin[@]}" hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-csv "$work/round.csv" "${args[@]}" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; die "hyperfine failed"; }
    tail -n +2 "$work/round.csv" >>"$work/caves.csv"
done

printf "%-11s %12s %12s %8s %10s\n" output "median ms" "BMP ms" "x BMP" bytes
status=0
for output in "${outputs[@]}"; do
    ms=$(median "$output" caves.csv)
    paired=$(median "bmp-$output" caves.csv)
    ratio=$(awk -v a="$ms" -v b="$paired" 'BEGIN { printf "%.2f", a / b }')
    printf "%-11s %12s %12s %8s %10s\n" "$output" "$ms" "$paired" "$ratio" \
        "$(stat -c %s "$work/$output")"
    limit=1.5
    [ "$output" = sheet.png ] && limit=20
    if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
        echo "missed: $output takes more than $limit x the BMP's time"
        status=3
    fi
done

png=$(median png)
if awk -v a="$png" -v b="$bmp" 'BEGIN { exit !(a > 1.5 * b) }'; then
    echo "missed: the PNG takes more than 1.5 x the BMP's time"
    status=3
fi
if [ "$(stat -c %s "$work/cave.png")" -gt 16384 ]; then
    echo "missed: the sample's PNG is larger than 16 KiB"
    status=3
fi
[ "$status" -eq 0 ] && echo "every target holds"
exit "$status"
