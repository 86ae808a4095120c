#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up to first frame and peak memory: the client against a bare Qt Widgets window.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS]   (defaults: build-bench at the repository root, 15)
# Builds nothing: BUILD_DIR must hold the three vendlore_bench_startup programs (see bench/README.md).
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$repo_root/build-bench}"
runs="${2:-15}"
driver="$build_dir/bench/startup/vendlore_bench_startup"
for program in "$driver" "${driver}_client" "${driver}_bare"; do
    if [[ ! -x "$program" ]]; then
        echo "startup bench: $program not found; build it first (see bench/README.md)" >&2
        exit 2
    fi
done
exec "$driver" "$runs"
