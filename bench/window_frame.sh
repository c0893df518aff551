#!/usr/bin/env bash
# Windowed frame time of real Hard matches under Xvfb at 1280x720 on Mesa's software GL:
# the autopilot plays each map uncapped with --frame-stats, which prints the frame-time
# median and p99 (world step, which draws, plus the present) and the peak resident memory.
# The machine's load average is printed with each run: the figures mean little without it.
#   bench/window_frame.sh [runs] [frames]   (defaults 3 and 1500; needs build/release)
#   TOVRANE_GAME=/path/to/tovrane bench/window_frame.sh   times another build
set -euo pipefail
cd "$(dirname "$0")/.."
game=${TOVRANE_GAME:-build/release/app/tovrane}  # another build to compare against
runs=${1:-3}
frames=${2:-1500}
[ -x "$game" ] || { echo "build the release preset first ($game is missing)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }

for map in Mall Home; do
  for run in $(seq "$runs"); do
    data=$(mktemp -d)
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    # A match cut short by --frames is not a fault here: only the stats line counts.
    out=$(xvfb-run -a -s '-screen 0 1280x720x24' "$game" --autopilot 1 --windowed \
      --map "$map" --difficulty Hard --seed "$run" --frames "$frames" --frame-stats \
      --data-dir "$data" 2>/dev/null || true)
    line=$(grep '^frame-stats:' <<<"$out" || echo 'frame-stats: none')
    rm -rf "$data"
    printf '%-5s run %d  load %s  %s\n' "$map" "$run" "$load" "${line#frame-stats: }"
  done
done
