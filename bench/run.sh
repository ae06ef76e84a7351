#!/usr/bin/env bash
# Times quorvex against the two programs a render has to be measured by:
#
#   floor    a minimal static C program (bench/floor.c) that only creates a
#            file of 112,758 bytes, the bitmap's size, with one write: the
#            least any process that makes this picture can cost;
#   cp       copying the finished picture to another file.
#
# quorvex renders the same cave from dumps of 64 KiB, 1 GiB and 4 GiB - 1
# bytes (the two big ones are sparse files: the sample dump followed by a
# hole), so a cost that grows with the dump shows up as a difference between
# them, and from the sample's VICE snapshot, plain and gzip-compressed
# (samples/sample.vsf.gz), so the cost of the unpacking shows up against
# the plain snapshot's. It times the same program against a reference: the
# release build of another commit (by default 0dc9869, the main branch
# before the defences' cost was paid once), built in a temporary worktree of
# this repository by the same run. The script prints hyperfine's medians, the
# peak resident set size of each program (GNU time), the instruction count of
# one run (callgrind), the system calls of one run of the 64 KiB dump to a new
# BMP with standard output to /dev/null (strace -f -c), and the ratios
# against the targets:
#
#   median wall time  <= 1.3 x the floor's and <= 0.75 x cp's, at every size;
#   the three dump sizes within 5 % of each other;
#   peak RSS          <= 2 MiB at every size;
#   the compressed snapshot <= 1.4 x the plain one's median wall time;
#   pinned to one processor (taskset), the 64 KiB dump <= 1.2 x the floor's;
#   one run's system calls <= 100;
#   with a reference, the 64 KiB dump's median <= 0.97 x the reference's.
#
# Usage: bench/run.sh            (from anywhere; builds the release preset)
# Environment:
#   RUNS=n      timed runs per command (default 1000), in ROUNDS=n rounds
#               (default 50), each after WARMUP=n untimed runs (default 5)
#   QUORVEX=p   time this binary instead of building build/release/app/quorvex
#   REFERENCE=c the commit whose release build is the reference (default
#               0dc9869); REFERENCE=none times no reference
#   BASELINE=p  time this reference binary instead of building one (e.g. a
#               release build of the main branch), on the same dumps and
#               snapshots, in the same rounds
#   SAMPLE=p    the 64 KiB dump to start from (default samples/sample.bin;
#               without it the dumps are all zeros, which renders too)
#   KEEP=1      keep the temporary directory and print its name
#   TMPDIR=d    where the temporary directory is made (its file system is
#               part of what is measured)
#
# Exit status: 0 when every target holds, 3 when one is missed, 1 on an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-1000}
rounds=${ROUNDS:-50}
warmup=${WARMUP:-5}
sample=${SAMPLE:-$root/samples/sample.bin}
picture_size=$((80 * 44 * 32 + 118))

die() {
    echo "bench: $*" >&2
    exit 1
}

for tool in hyperfine cmake cc strace taskset git; do
    command -v "$tool" >/dev/null ||
        die "needs $tool (apt-get install hyperfine cmake gcc strace util-linux git)"
done
[ -x /usr/bin/time ] || die "needs GNU time as /usr/bin/time (apt-get install time)"
have_valgrind=yes
command -v valgrind >/dev/null || have_valgrind=no

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-bench.XXXXXX")
reference_tree=""
cleanup() {
    if [ -n "$reference_tree" ]; then
        git -C "$root" worktree remove --force "$reference_tree" >/dev/null 2>&1 || true
    fi
    if [ "${KEEP:-0}" = 1 ]; then
        echo "bench: kept $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# ---- The programs ------------------------------------------------------------

if [ -n "${QUORVEX:-}" ]; then
    quorvex=$QUORVEX
else
    echo "== building the release preset (build/release)"
    (cd "$root" && cmake --preset release >"$work/configure.log" 2>&1 &&
        cmake --build --preset release >"$work/build.log" 2>&1) ||
        { cat "$work/configure.log" "$work/build.log" 2>/dev/null >&2; die "release build failed"; }
    quorvex=$root/build/release/app/quorvex
fi
[ -x "$quorvex" ] || die "no executable at $quorvex"
baseline=${BASELINE:-}
reference=${REFERENCE:-0dc9869}
if [ -z "$baseline" ] && [ "$reference" != none ]; then
    # The reference's own release build, from a worktree of its commit.
    echo "== building the reference, $reference, in a temporary worktree"
    reference_tree=$work/reference
    git -C "$root" worktree add --detach "$reference_tree" "$reference" >"$work/reference.log" 2>&1 ||
        { cat "$work/reference.log" >&2; die "cannot check out $reference"; }
    (cd "$reference_tree" && cmake --preset release >>"$work/reference.log" 2>&1 &&
        cmake --build --preset release >>"$work/reference.log" 2>&1) ||
        { cat "$work/reference.log" >&2; die "the reference's release build failed"; }
    baseline=$reference_tree/build/release/app/quorvex
fi
[ -z "$baseline" ] || [ -x "$baseline" ] || die "no executable at $baseline"

floor=$work/floor
floor_kind=static
if ! cc -std=c99 -O2 -static -o "$floor" "$root/bench/floor.c" 2>"$work/floor.log"; then
    echo "bench: cannot link the floor statically ($(head -n 1 "$work/floor.log")); linking it dynamically" >&2
    cc -std=c99 -O2 -o "$floor" "$root/bench/floor.c"
    floor_kind=dynamic
fi

# ---- The dumps ---------------------------------------------------------------

dump64k=$work/dump-64k.bin
dump1g=$work/dump-1g.bin
dump4g=$work/dump-4g.bin
if [ -f "$sample" ] && [ "$(stat -c %s "$sample")" -eq 65536 ]; then
    cp "$sample" "$dump64k"
    dump_source=$sample
else
    echo "bench: no 64 KiB sample at $sample; using dumps of zeros" >&2
    truncate -s 64K "$dump64k"
    dump_source="zeros"
fi
cp "$dump64k" "$dump1g"
truncate -s 1G "$dump1g"
cp "$dump64k" "$dump4g"
truncate -s 4294967295 "$dump4g"

# The sample's snapshot as VICE wrote it, and compressed.
snapshot=$work/sample.vsf
gzip -dc "$root/samples/sample.vsf.gz" >"$snapshot"
cp "$root/samples/sample.vsf.gz" "$work/sample.vsf.gz"
"$quorvex" "$snapshot" "$work/check-vsf.bmp" >"$work/check-vsf.log" ||
    { cat "$work/check-vsf.log" >&2; die "quorvex failed on the snapshot"; }
"$quorvex" "$work/sample.vsf.gz" "$work/check-gz.bmp" >"$work/check-gz.log" ||
    { cat "$work/check-gz.log" >&2; die "quorvex failed on the compressed snapshot"; }
cmp -s "$work/check-vsf.bmp" "$work/check-gz.bmp" || die "the compressed snapshot renders differently"

# Every dump must render, to the same picture.
for size in 64k 1g 4g; do
    "$quorvex" "$work/dump-$size.bin" "$work/check-$size.bmp" >"$work/check-$size.log" ||
        { cat "$work/check-$size.log" >&2; die "quorvex failed on the $size dump"; }
done
[ "$(stat -c %s "$work/check-64k.bmp")" -eq "$picture_size" ] || die "the picture is not $picture_size bytes"
cmp -s "$work/check-64k.bmp" "$work/check-1g.bmp" || die "the 1 GiB dump renders differently"
cmp -s "$work/check-64k.bmp" "$work/check-4g.bmp" || die "the 4 GiB - 1 dump renders differently"
cp "$work/check-64k.bmp" "$work/picture.bmp"

# The commands, by name. Each writes its own output file, anew every run.
names=(quorvex-64KiB quorvex-1GiB quorvex-4GiB-1 quorvex-vsf quorvex-vsf.gz cp floor)
commands=(
    "$quorvex $dump64k $work/out-64k.bmp"
    "$quorvex $dump1g $work/out-1g.bmp"
    "$quorvex $dump4g $work/out-4g.bmp"
    "$quorvex $snapshot $work/out-vsf.bmp"
    "$quorvex $work/sample.vsf.gz $work/out-gz.bmp"
    "cp $work/picture.bmp $work/copy.bmp"
    "$floor $work/floor.bmp"
)
# The reference binary on the dump and the snapshots, where it draws the
# same picture.
if [ -n "$baseline" ]; then
    "$baseline" "$dump64k" "$work/check-base.bmp" >"$work/check-base.log" ||
        { cat "$work/check-base.log" >&2; die "the baseline failed on the 64 KiB dump"; }
    cmp -s "$work/check-64k.bmp" "$work/check-base.bmp" || die "the baseline renders differently"
    names+=(baseline-64KiB baseline-vsf baseline-vsf.gz)
    commands+=(
        "$baseline $dump64k $work/base-64k.bmp"
        "$baseline $snapshot $work/base-vsf.bmp"
        "$baseline $work/sample.vsf.gz $work/base-gz.bmp"
    )
fi

# ---- Wall time ---------------------------------------------------------------

# The timed runs come in rounds: hyperfine times one command after the other,
# so a burst of load from elsewhere on the machine would otherwise land on one
# command only. Each round times every command, starting one command further
# on than the round before (so that none is always first); a command's figure
# is the median of its round medians.
per_round=$(((runs + rounds - 1) / rounds))
# The processor the pinned runs use: the last one this process may run on.
cpu_pin=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
echo "== wall time: hyperfine, no shell, $rounds rounds of $warmup warm-up and $per_round timed runs per command"
: >"$work/times.csv"
for round in $(seq "$rounds"); do
    printf "round %d/%d\r" "$round" "$rounds"
    args=()
    for step in "${!names[@]}"; do
        i=$(((step + round) % ${#names[@]}))
        args+=(-n "${names[$i]}" "${commands[$i]}")
    done
    hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-csv "$work/round.csv" "${args[@]}" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; die "hyperfine failed"; }
    tail -n +2 "$work/round.csv" | sed "s/^/$round,/" >>"$work/times.csv"
    # The 64 KiB dump and the floor again, hyperfine and its runs pinned to
    # one processor: what the program costs where nothing runs beside it.
    pinned=(-n pinned-quorvex "${commands[0]}" -n pinned-floor "$floor $work/floor.bmp")
    if [ $((round % 2)) = 0 ]; then
        pinned=(-n pinned-floor "$floor $work/floor.bmp" -n pinned-quorvex "${commands[0]}")
    fi
    taskset -c "$cpu_pin" hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-csv "$work/round.csv" "${pinned[@]}" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; die "hyperfine failed (pinned)"; }
    tail -n +2 "$work/round.csv" | sed "s/^/$round,/" >>"$work/times.csv"
done
echo

# The median of a command's round medians, in milliseconds (times.csv holds
# round,command,mean,stddev,median,user,system,min,max in seconds).
median() {
    awk -F, -v n="$1" '$2 == n { print $5 * 1000 }' "$work/times.csv" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.4f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The spread of a command's round medians: lowest and highest, in milliseconds.
spread() {
    awk -F, -v n="$1" '$2 == n { print $5 * 1000 }' "$work/times.csv" | sort -g |
        awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f-%.3f", lo, hi }'
}

# ---- Peak memory -------------------------------------------------------------

# The largest maximum resident set size (KiB) over 20 runs of a command.
peak_rss() {
    local best=0 kib
    for _ in $(seq 20); do
        # shellcheck disable=SC2086  # the command is split into its words on purpose
        /usr/bin/time -f %M -o "$work/rss.txt" $1 >/dev/null
        kib=$(tail -n 1 "$work/rss.txt")
        if [ "$kib" -gt "$best" ]; then
            best=$kib
        fi
    done
    echo "$best"
}

# ---- Instructions ------------------------------------------------------------

# Instructions of one run under callgrind (repeatable, unlike time).
instructions() {
    if [ "$have_valgrind" = no ]; then
        echo "-"
        return
    fi
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" $1 \
        >/dev/null 2>"$work/callgrind.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# ---- System calls --------------------------------------------------------------

# The system calls of one run of a program on the 64 KiB dump to a new BMP,
# standard output to /dev/null, as strace -f -c counts them (its "total").
system_calls() {
    rm -f "$work/calls.bmp"
    strace -f -c -o "$work/strace.txt" "$1" "$dump64k" "$work/calls.bmp" >/dev/null ||
        die "$1 failed under strace"
    awk '$NF == "total" { print $4 }' "$work/strace.txt"  # %time seconds usecs/call calls
}
calls=$(system_calls "$quorvex")
calls_baseline=-
[ -z "$baseline" ] || calls_baseline=$(system_calls "$baseline")

declare -A med rss ins
for i in "${!names[@]}"; do
    med[${names[$i]}]=$(median "${names[$i]}")
    rss[${names[$i]}]=$(peak_rss "${commands[$i]}")
    ins[${names[$i]}]=$(instructions "${commands[$i]}")
done

# ---- Report ------------------------------------------------------------------

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
echo
echo "== machine"
echo "cpu:        ${cpu:-unknown}, nproc $(nproc)"
echo "system:     $(uname -sr), $(df --output=fstype "$work" | tail -n 1) file system for the temporary files"
echo "tools:      $(hyperfine --version), $(cc --version | head -n 1)"
linkage=unknown
if command -v file >/dev/null; then
    case $(file -b "$quorvex") in
        *"statically linked"*) linkage=static ;;
        *"dynamically linked"*) linkage=dynamic ;;
    esac
fi
echo "quorvex:    $quorvex ($(stat -c %s "$quorvex") bytes, linked $linkage)"
[ -z "$baseline" ] || echo "baseline:   $baseline ($(stat -c %s "$baseline") bytes)"
echo "floor:      bench/floor.c, linked $floor_kind; pinned runs on processor $cpu_pin"
echo "dumps:      from $dump_source"
echo
printf "%-16s %12s %14s %15s %13s\n" command "median (ms)" "rounds (ms)" "peak RSS (KiB)" instructions
for name in "${names[@]}"; do
    printf "%-16s %12s %14s %15s %13s\n" "$name" "${med[$name]}" "$(spread "$name")" "${rss[$name]}" "${ins[$name]}"
done
echo

# The ratios pair the commands within each round, which ran within a fraction
# of a second of each other, and take the median over the rounds: load from
# elsewhere on the machine then changes both sides of a ratio alike. The size
# spread compares the 1 GiB and 4 GiB - 1 renders with the 64 KiB one the same
# way.
echo "== system calls of one run of the 64 KiB dump to a new BMP (strace -f -c, standard output to /dev/null)"
printf "%-16s %6s\n" quorvex "$calls"
[ -z "$baseline" ] || printf "%-16s %6s\n" baseline "$calls_baseline"
echo

awk -F, -v r64="${rss[quorvex-64KiB]}" -v r1g="${rss[quorvex-1GiB]}" \
    -v r4g="${rss[quorvex-4GiB-1]}" -v baseline="${baseline:+yes}" -v calls="$calls" \
    -v callsBase="$calls_baseline" '
function max3(a, b, c) { return a > b ? (a > c ? a : c) : (b > c ? b : c) }
function min3(a, b, c) { return a < b ? (a < c ? a : c) : (b < c ? b : c) }
function median(v, n,    i, j, t) {
    for (i = 2; i <= n; i++) {
        t = v[i]
        for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]
        v[j + 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function verdict(ok) { if (!ok) missed = 1; return ok ? "met" : "MISSED" }
{ t[$1, $2] = $5; seen[$1] = 1 }
END {
    n = 0
    for (r in seen) {
        n++
        q64 = t[r, "quorvex-64KiB"]; q1g = t[r, "quorvex-1GiB"]; q4g = t[r, "quorvex-4GiB-1"]
        f64[n] = q64 / t[r, "floor"]; f1g[n] = q1g / t[r, "floor"]; f4g[n] = q4g / t[r, "floor"]
        c64[n] = q64 / t[r, "cp"]; c1g[n] = q1g / t[r, "cp"]; c4g[n] = q4g / t[r, "cp"]
        s1g[n] = q1g / q64; s4g[n] = q4g / q64
        gz[n] = t[r, "quorvex-vsf.gz"] / t[r, "quorvex-vsf"]
        pin[n] = t[r, "pinned-quorvex"] / t[r, "pinned-floor"]
        if (baseline) {
            b64[n] = q64 / t[r, "baseline-64KiB"]
            bgz[n] = t[r, "baseline-vsf.gz"] / t[r, "baseline-vsf"]
        }
    }
    floor = max3(median(f64, n), median(f1g, n), median(f4g, n))
    cp = max3(median(c64, n), median(c1g, n), median(c4g, n))
    a = median(s1g, n); b = median(s4g, n)
    spread = max3(1, a, b) / min3(1, a, b) - 1
    peak = max3(r64, r1g, r4g)
    printf "== ratios (median over the %d rounds; quorvex at its slowest dump size)\n", n
    printf "quorvex / floor      %6.3f   target <= 1.30   %s\n", floor, verdict(floor <= 1.30)
    printf "quorvex / cp         %6.3f   target <= 0.75   %s\n", cp, verdict(cp <= 0.75)
    printf "dump size spread     %5.1f %%   target <= 5 %%    %s   (1 GiB %.3f, 4 GiB - 1 %.3f x 64 KiB)\n", spread * 100, verdict(spread <= 0.05), a, b
    printf "peak RSS             %5d KiB target <= 2048   %s\n", peak, verdict(peak <= 2048)
    g = median(gz, n)
    printf "vsf.gz / vsf         %6.3f   target <= 1.40   %s\n", g, verdict(g <= 1.4)
    p = median(pin, n)
    printf "pinned / floor       %6.3f   target <= 1.20   %s\n", p, verdict(p <= 1.2)
    printf "system calls         %6d   target <= 100    %s   (the baseline: %s)\n", calls, verdict(calls <= 100), callsBase
    if (baseline) {
        bl = median(b64, n)
        printf "64 KiB / baseline    %6.3f   target <= 0.97   %s   (the baseline: vsf.gz / vsf %.3f)\n", bl, verdict(bl <= 0.97), median(bgz, n)
    }
    exit missed ? 3 : 0
}' "$work/times.csv"
