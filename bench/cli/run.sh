#!/usr/bin/env bash
# Benchmarks of tessane-cli against everyday tools (not run in CI), each on
# copies of the same files:
#   1. show over 1,000 small JPEG files, against "jhead" and "exiftool -Comment"
#      (target: at most 0.7 x jhead's time);
#   2. set on 300 small JPEG files, against "jhead -cl" and
#      "exiftool -overwrite_original -Comment=" (target: no slower than jhead,
#      although tessane-cli's saves are durable and theirs are not flushed);
#   3. set on a 100 MB JPEG, against cp followed by sync of the copy
#      (target: within 2 x).
# Every set run starts from fresh copies of the files, made and flushed
# before the run is timed, so no run finds its comment already there and no
# run flushes what another left dirty.
# Needs hyperfine, jhead, exiftool, cjpeg, ImageMagick's convert and jq
# (Debian: hyperfine jhead libimage-exiftool-perl libjpeg-turbo-progs
# imagemagick jq).
#
# Usage: bench/cli/run.sh [BUILD_DIR]
# BUILD_DIR defaults to build/bench-cli, a release build made here when missing.
# TESSANE_BENCH_RUNS sets the timed runs of each command (default 10), except
# tessane-cli's and jhead's show over 1,000 files: TESSANE_BENCH_SHOW_RUNS
# (default 50). The commands of a benchmark are timed in turns, a few runs of
# each at a time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath -m "${1:-$root/build/bench-cli}")"
runs="${TESSANE_BENCH_RUNS:-10}"
show_runs="${TESSANE_BENCH_SHOW_RUNS:-50}"

for tool in hyperfine jhead exiftool cjpeg convert jq; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 2; }
done

if [ ! -x "$build/bin/tessane-cli" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTESSANE_BUILD_TESTS=OFF -DTESSANE_BUILD_GUI=OFF >/dev/null
    cmake --build "$build" -j 2 --target tessane-cli gif jpeg
fi
cli="$build/bin/tessane-cli"

# The work directory lies beside the build, on the disk the user's files
# would be on, not in a memory file system where flushes cost nothing.
work="$(mktemp -d "$build/bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/originals"

# Mean (or, with a third argument, median) time in seconds of command $2
# from the JSON file $1 that in_turns wrote. The means are the targets'
# measure; the medians are printed beside them, since one run slowed by the
# machine moves a mean a long way.
mean() { jq -r ".results[] | select(.command == \"$2\") | .${3:-mean}" "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# in_turns NAME ROUNDS RUNS HYPERFINE-ARGUMENTS...
# Times the commands in turns: ROUNDS calls of hyperfine, each running every
# command RUNS times, so that a change in the machine's speed during the
# benchmark (on the virtual machines here, a command's time may double for a
# minute) falls on every command alike rather than on whichever ran then.
# Writes $work/NAME.json: each command's times over all rounds, their mean and
# their median, and prints them.
in_turns() {
    local name="$1" rounds="$(($2 > 0 ? $2 : 1))" runs_each="$3" round
    shift 3
    for round in $(seq 1 "$rounds"); do
        hyperfine --style none --runs "$runs_each" --export-json "$work/$name-round$round.json" "$@" >/dev/null
    done
    jq -s '[.[].results[]] | group_by(.command)
        | map({command: .[0].command, times: map(.times[])})
        | map(. + {mean: (.times | add / length),
                   median: (.times | sort | if length % 2 == 1 then .[(length - 1) / 2]
                                            else (.[length / 2 - 1] + .[length / 2]) / 2 end)})
        | {results: .}' "$work/$name"-round*.json >"$work/$name.json"
    jq -r '.results[] | "  \(.command): mean \(.mean * 1e5 | round / 100) ms, median \(.median * 1e5 | round / 100) ms, " +
        "\(.times | min * 1e5 | round / 100) to \(.times | max * 1e5 | round / 100) ms over \(.times | length) runs"' \
        "$work/$name.json" >&2
}

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2

convert -size 160x120 plasma:fractal -quality 85 "$work/base.jpg"
"$cli" set "$work/base.jpg" --no-backup --text "A comment of a few words, as a camera or a person writes it."
for i in $(seq -w 1 1000); do cp "$work/base.jpg" "$work/originals/img$i.jpg"; done
sync

echo "== show over 1,000 small JPEG files" >&2
# The names are listed in the command itself and the tools are started
# without a shell (-N): a shell expanding *.jpg spends about a millisecond
# of its own on every run, the same for each tool, which is no part of
# either tool's time. A run takes a few milliseconds, so tessane-cli and
# jhead get more runs than the other benchmarks' (one run slowed by the
# machine then moves their mean less), five at a time; exiftool, near a
# second a run, the usual count.
(
    cd "$work/originals"
    names="$(echo img*.jpg)"
    in_turns show $((show_runs / 5)) 5 -N --warmup 1 \
        -n tessane-cli "$cli show $names" \
        -n jhead "jhead $names"
    in_turns show-exiftool 1 "$runs" -N --warmup 1 -n exiftool "exiftool -Comment $names"
)
show_time="$(mean "$work/show.json" tessane-cli)"
show_jhead="$(mean "$work/show.json" jhead)"
show_exiftool="$(mean "$work/show-exiftool.json" exiftool)"

echo "== set on 300 small JPEG files" >&2
mkdir -p "$work/batch"
fresh_batch="rm -rf $work/batch && mkdir $work/batch && cp $work/originals/img0[0-2]*.jpg $work/batch/ && sync"
(
    cd "$work/batch"
    in_turns batch $((runs / 2)) 2 --prepare "$fresh_batch" \
        -n tessane-cli "$cli set --no-backup --text 'A new comment' $work/batch/*.jpg" \
        -n tessane-cli-backup "$cli set --backup --text 'A new comment' $work/batch/*.jpg" \
        -n jhead "jhead -cl 'A new comment' $work/batch/*.jpg" \
        -n exiftool "exiftool -q -overwrite_original '-Comment=A new comment' $work/batch/*.jpg"
)
batch_time="$(mean "$work/batch.json" tessane-cli)"
batch_backup="$(mean "$work/batch.json" tessane-cli-backup)"
batch_jhead="$(mean "$work/batch.json" jhead)"
batch_exiftool="$(mean "$work/batch.json" exiftool)"

echo "== set on a 100 MB JPEG" >&2
# Noise does not compress: 5760 x 4320 random colour pixels at full quality
# without subsampling make about 100 MB. cjpeg works row by row, so no
# image of that size is ever held in memory.
{ printf 'P6\n5760 4320\n255\n'; head -c $((5760 * 4320 * 3)) /dev/urandom; } |
    cjpeg -quality 100 -sample 1x1 >"$work/big.jpg"
ls -l "$work/big.jpg" >&2
fresh_big="cp $work/big.jpg $work/target.jpg && rm -f $work/copy.jpg $work/target.jp_ && sync"
in_turns big $((runs / 2)) 2 --warmup 1 --prepare "$fresh_big" \
    -n cp-sync "cp $work/big.jpg $work/copy.jpg && sync $work/copy.jpg" \
    -n set-no-backup "$cli set $work/target.jpg --no-backup --text bench" \
    -n set-backup "$cli set $work/target.jpg --backup --text bench"
big_cp="$(mean "$work/big.json" cp-sync)"
big_set="$(mean "$work/big.json" set-no-backup)"
big_backup="$(mean "$work/big.json" set-backup)"

# The same ratio by medians.
median_ratio() {
    ratio "$(mean "$work/$1.json" "$2" median)" "$(mean "$work/$1.json" "$3" median)"
}

echo
echo "show, 1,000 files: tessane-cli $(ratio "$show_time" "$show_jhead") x jhead (target <= 0.7), $(ratio "$show_time" "$show_exiftool") x exiftool; by medians $(median_ratio show tessane-cli jhead) x jhead"
echo "set, 300 files:    tessane-cli $(ratio "$batch_time" "$batch_jhead") x jhead (target <= 1), $(ratio "$batch_time" "$batch_exiftool") x exiftool; with backups $(ratio "$batch_backup" "$batch_jhead") x jhead; by medians $(median_ratio batch tessane-cli jhead) x jhead"
echo "set, 100 MB:       tessane-cli $(ratio "$big_set" "$big_cp") x cp + sync (target <= 2), with backup $(ratio "$big_backup" "$big_cp") x; by medians $(median_ratio big set-no-backup cp-sync) x"
