#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Idle CPU and wake-ups of a client with automatic upload on and off, and the time from a new
# mail's write to its upload.
# Usage: bench/autoupload/run.sh [BUILD_DIR] [IDLE_SECONDS] [RUNS] [CLIENT]
# (defaults: build-bench at the repository root, 60, 5; a CLIENT such as the real
# vendlore is measured idle only). Builds nothing (see README.md).
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$repo_root/build-bench}"
driver="$build_dir/bench/autoupload/vendlore_bench_autoupload"
for program in "$driver" "${driver}_client"; do
    if [[ ! -x "$program" ]]; then
        echo "autoupload bench: $program not found; build it first (see bench/autoupload/README.md)" >&2
        exit 2
    fi
done
exec "$driver" "${2:-60}" "${3:-5}" ${4:+"$4"}
