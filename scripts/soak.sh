#!/usr/bin/env bash
# A soak: many autopilot matches in one process under AddressSanitizer + UBSan, with Play
# Again between matches and a trip home and back every fifth.
#   scripts/soak.sh [--matches N] [--seed S] [-- TOVRANE-ARGS...]
# Reports every sanitizer finding, the resident memory and the sizes of the process-wide
# handler lists after every 20 matches, and fails when a finding was made, when a match
# did not end by the game's rules, or when the resident memory grew by more than 10 MB
# between the 20th match and the last. The memory is judged on the same matches played
# again in the optimised build: under ASan the resident figure also holds the sanitizer's
# quarantine of freed blocks (up to 256 MB) and its allocator's caches, which drift with the
# pattern of allocations rather than with what the game keeps. TOVRANE_JOBS sets the parallel build jobs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

die() {
  printf 'soak.sh: error: %s\n' "$*" >&2
  exit 2
}

matches=200
seed=1
while (($#)); do
  case "$1" in
    --matches)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || die "--matches needs a whole number from 1"
      matches="$2"
      shift 2
      ;;
    --seed)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
      seed="$2"
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) die "unknown argument '$1'" ;;
  esac
done

jobs="${TOVRANE_JOBS:-$(nproc)}"
cmake --preset asan --log-level=WARNING >/dev/null
cmake --build --preset asan -j"$jobs" --target tovrane >/dev/null
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release -j"$jobs" --target tovrane >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/tovrane-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT
findings="$work/findings"
out="$work/out.txt"

printf 'soak.sh: %s autopilot matches under ASan+UBSan, seed %s\n' "$matches" "$seed"
start=$(date +%s)
status=0
ASAN_OPTIONS="detect_leaks=1:halt_on_error=0:log_path=$findings" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$findings" \
  build/asan/app/tovrane --autopilot "$matches" --progress-every 20 --seed "$seed" \
  --data-dir "$work/data" "$@" >"$out" 2>&1 || status=$?

grep -E '^autopilot: after' "$out" || true
sed -n '/^map /,/^Balance report/p' "$out"
grep -E '^autopilot: ' "$out" | grep -v '^autopilot: after' || true

failed=0
shopt -s nullglob
reports=("$findings".*)
if ((${#reports[@]})); then
  printf 'soak.sh: sanitizer findings:\n'
  cat "${reports[@]}"
  failed=1
else
  printf 'soak.sh: no sanitizer findings\n'
fi
if ((status != 0)); then
  printf 'soak.sh: the run ended with status %s\n' "$status"
  failed=1
fi

# The same matches in the optimised build, for the memory figures.
plain="$work/plain.txt"
if ! build/release/app/tovrane --autopilot "$matches" --progress-every 20 --seed "$seed" \
  --data-dir "$work/plain-data" "$@" >"$plain" 2>&1; then
  printf 'soak.sh: the optimised run failed:\n'
  tail -20 "$plain"
  failed=1
fi
grep -E '^autopilot: after' "$plain" | sed 's/^autopilot:/optimised:/' || true

# Resident memory at the first and the last report. A run shorter than the report interval
# has none; grep's "no match" must not end the script.
resident="$(grep -E '^autopilot: after' "$plain" | sed -E 's/.*resident ([0-9.]+) MB.*/\1/' || true)"
first="$(head -1 <<<"$resident")"
last="$(tail -1 <<<"$resident")"
if [[ -z "$first" ]]; then
  printf 'soak.sh: no memory report (one comes every 20 matches)\n'
else
  growth="$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", b - a }')"
  printf 'soak.sh: resident memory (optimised run) %s MB at the first report, %s MB at the last (%s MB)\n' \
    "$first" "$last" "$growth"
  if awk -v g="$growth" 'BEGIN { exit !(g > 10) }'; then
    printf 'soak.sh: resident memory grew by more than 10 MB\n'
    failed=1
  fi
fi
printf 'soak.sh: %s s\n' "$(($(date +%s) - start))"
exit "$failed"
