#!/usr/bin/env bash
# Start of the app to an interactive home menu: the wall time from launching the game
# until the driver's first click on the start panel's Play button goes through, on a
# fresh data folder each run. Headless, and in a window under Xvfb (Xvfb is started
# first and not counted).
#   bench/home_start.sh [runs]      (default 10; needs build/release/app/tovrane)
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/app/tovrane
runs=${1:-10}
[ -x "$game" ] || { echo "build the release preset first ($game is missing)" >&2; exit 1; }

# One run: prints the seconds from launch to the reply of the first successful click.
one_run() {
  local data start line
  data=$(mktemp -d)
  start=$(date +%s.%N)
  coproc GAME { "$game" "$@" --drive --data-dir "$data" 2>/dev/null; }
  while :; do
    echo '{"cmd":"click","name":"PlayButton"}' >&"${GAME[1]}"
    read -r line <&"${GAME[0]}"
    case "$line" in *'"clicked":true'*) break ;; esac
    echo '{"cmd":"step","frames":1}' >&"${GAME[1]}"
    read -r line <&"${GAME[0]}"
  done
  local end
  end=$(date +%s.%N)
  echo '{"cmd":"quit"}' >&"${GAME[1]}"
  read -r line <&"${GAME[0]}" || true
  wait "$GAME_PID" 2>/dev/null || true
  rm -rf "$data"
  echo "$end - $start" | bc
}

report() {
  local label=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do times+=("$(one_run "$@")"); done
  printf '%s\n' "${times[@]}" | sort -n | awk -v label="$label" '
    { t[NR] = $1 }
    END { printf "%-10s runs %d  min %.3f s  median %.3f s  max %.3f s\n",
                 label, NR, t[1], t[int((NR + 1) / 2)], t[NR] }'
}

report headless --headless
if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
  DISPLAY=$display report windowed
else
  echo "windowed: Xvfb is not installed; skipped"
fi
