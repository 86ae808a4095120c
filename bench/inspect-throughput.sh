#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end throughput of vendlore-inspect on a 40 MiB mail file.
# Usage: bench/inspect-throughput.sh [BUILD_DIR]   (default: build-bench at the repository root)
# Builds nothing: BUILD_DIR must already hold vendlore-inspect and vendlore-make-mail.
set -euo pipefail

readonly SIZE_MB=40
readonly RUNS=7

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$repo_root/build-bench}"
inspect="$build_dir/tools/inspect/vendlore-inspect"
make_mail="$build_dir/bench/vendlore-make-mail"
for tool in "$inspect" "$make_mail"; do
    if [[ ! -x "$tool" ]]; then
        echo "inspect-throughput: $tool not found; build it first (see bench/README.md)" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mail="$work/mail.txt"
"$make_mail" "$SIZE_MB" "$mail" >/dev/null
bytes=$(wc -c <"$mail")

# Runs "$@" once with stdout to /dev/null; prints the wall time in nanoseconds.
time_ns() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

# Median of the numbers given as arguments (an odd count).
median() {
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"
}

# Nanoseconds as milliseconds with one decimal.
ms() {
    printf '%d.%d' $(($1 / 1000000)) $(($1 / 100000 % 10))
}

# MiB/s (one decimal) for $bytes in $1 nanoseconds.
mibps() {
    local tenths=$((bytes * 10000000000 / ($1 * 1048576)))
    printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

measure() {  # label command...: prints each run and the median; leaves it in $result
    local label=$1
    shift
    local times=() t k
    "$@" >/dev/null  # warm-up: page cache, dynamic loader
    for ((k = 1; k <= RUNS; ++k)); do
        t=$(time_ns "$@")
        times+=("$t")
        echo "$label run $k: $(ms "$t") ms"
    done
    result=$(median "${times[@]}")
}

echo "mail: $bytes bytes ($SIZE_MB MiB), $RUNS timed runs after one warm-up"
measure "vendlore-inspect" "$inspect" "$mail"
inspect_median=$result
measure "cat (reference)" cat "$mail"
cat_median=$result

echo
echo "vendlore-inspect median: $(ms "$inspect_median") ms = $(mibps "$inspect_median") MiB/s"
echo "cat reference median:    $(ms "$cat_median") ms = $(mibps "$cat_median") MiB/s"
