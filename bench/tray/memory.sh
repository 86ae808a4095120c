#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Memory of a real client with automatic upload on, on a virtual desktop with a tray: with its
# window open, after the window was closed into the tray, and started with --background (only
# in the tray, the window never shown). RSS and PSS from /proc/PID/smaps_rollup, each the median
# of RUNS fresh clients, all in one run of this script.
# Usage: bench/tray/memory.sh [CLIENT] [RUNS] [SETTLE_SECONDS]
#   defaults: build/release/src/app/vendlore (scripts/run builds it), 5, 3
# Builds nothing. Needs: xvfb openbox trayer xdotool.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=bench/tray/desktop.sh
source "$repo_root/bench/tray/desktop.sh"
binary="${1:-$repo_root/build/release/src/app/vendlore}"
runs="${2:-5}"
settle="${3:-3}"
[[ -x $binary ]] || { echo "tray memory: $binary not found; build it first" >&2; exit 2; }

work=$(mktemp -d)
client_pid=
cleanup() {
    [[ -n $client_pid ]] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT
desktop_start light

# "RSS PSS" of the client in kB.
sample() { awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r, p}' "/proc/$client_pid/smaps_rollup"; }
end_client() { kill "$client_pid"; wait "$client_pid" 2>/dev/null || true; client_pid=; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A samples
for run in $(seq "$runs"); do
    home="$work/shown-$run"
    client_home "$home" light
    client_start "$binary" "$home"
    [[ -n $(main_window) ]] || { echo "tray memory: no main window" >&2; exit 1; }
    sleep "$settle"
    samples[open]+="$(sample)"$'\n'
    close_main_window || { echo "tray memory: the window did not close" >&2; exit 1; }
    sleep "$settle"
    kill -0 "$client_pid" || { echo "tray memory: closing ended the client" >&2; exit 1; }
    samples[tray]+="$(sample)"$'\n'
    end_client

    home="$work/background-$run"
    client_home "$home" light
    client_start "$binary" "$home" --background
    sleep "$settle"
    if shown_main_window >/dev/null; then
        echo "tray memory: --background showed the window" >&2
        exit 1
    fi
    samples[background]+="$(sample)"$'\n'
    end_client
    echo "run $run of $runs done" >&2
done

printf '%-40s %10s %10s\n' "client ($runs runs, medians)" "RSS (kB)" "PSS (kB)"
for state in open tray background; do
    case $state in
        open) label="window open" ;;
        tray) label="window closed into the tray" ;;
        background) label="started with --background" ;;
    esac
    rss=$(printf '%s' "${samples[$state]}" | awk 'NF {print $1}' | median)
    pss=$(printf '%s' "${samples[$state]}" | awk 'NF {print $2}' | median)
    printf '%-40s %10s %10s\n' "$label" "$rss" "$pss"
done
