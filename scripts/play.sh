#!/usr/bin/env bash
# Sets this machine up, builds the game (build/release) and starts it.
# Arguments go to the game: scripts/play.sh --map Mall --mode Seek --difficulty Hard
# Without a display it runs the game headless for a while and says how to see it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
game="$root/build/release/app/tovrane"
headless_frames=600  # ten seconds of game time at the fixed 60 fps step

say() { printf 'play.sh: %s\n' "$*"; }
die() {
  printf 'play.sh: error: %s\n' "$*" >&2
  exit 1
}

bash scripts/setup.sh || die "setting up the machine failed (see above)"

say "building the game (build/release)"
cmake --preset release --log-level=WARNING >/dev/null ||
  die "configuring build/release failed (see the CMake messages above)"
cmake --build --preset release --target tovrane -j "${TOVRANE_JOBS:-$(nproc)}" ||
  die "building the game failed (see the compiler output above)"
[[ -x "$game" ]] || die "the build finished but $game is missing"

explain_failure() {
  if (($1 == 2)); then
    say "the game refused its arguments (exit status 2, usage above)"
  else
    say "the game stopped with exit status $1; its log is $data_dir/log.txt"
  fi
}

# What the player asked for, so the headless fallback adds only what is missing.
has_headless=0 has_frames=0 has_drive=0
data_dir="${TOVRANE_DATA_DIR:-${XDG_DATA_HOME:-${HOME:-}/.local/share}/tovrane}"
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
  case "${args[i]}" in
    --headless) has_headless=1 ;;
    --frames) has_frames=1 ;;
    --drive) has_drive=1 ;;
    --data-dir) ((i + 1 < ${#args[@]})) && data_dir="${args[i + 1]}" ;;
  esac
done

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  say "starting the game"
  status=0
  "$game" "$@" || status=$?
  if ((status != 0)); then
    explain_failure "$status"
    ((has_headless)) || say "if no window could open here, try: scripts/play.sh --headless"
  fi
  exit "$status"
fi

extra=()
((has_headless)) || extra+=(--headless)
((has_frames || has_drive)) || extra+=(--frames "$headless_frames")
command=("$game" "${extra[@]}" "$@")
say "no display here (DISPLAY and WAYLAND_DISPLAY are unset): running the game without a window"
((has_frames || has_drive)) ||
  say "for $headless_frames frames ($((headless_frames / 60)) s of game time at 60 fps)"
say "command: ${command[*]}"
status=0
"${command[@]}" || status=$?
if ((status != 0)); then
  explain_failure "$status"
  exit "$status"
fi
echo
say "to see the game, run scripts/play.sh on a desktop session."
if command -v xvfb-run >/dev/null 2>&1; then
  say "on this machine, a screenshot of a virtual screen:"
  printf '  %s\n' \
    "printf '%s\n' '{\"cmd\":\"step\",\"frames\":120}' '{\"cmd\":\"screenshot\",\"file\":\"/tmp/tovrane.png\"}' '{\"cmd\":\"quit\"}' \\" \
    "  | xvfb-run -a -s '-screen 0 1280x720x24' scripts/play.sh --drive"
fi
exit "$status"
