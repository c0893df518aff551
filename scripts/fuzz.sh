#!/usr/bin/env bash
# Long fuzz runs of every fuzz target (tests/fuzz/fuzz_*.cpp) under AddressSanitizer + UBSan.
#   scripts/fuzz.sh [--runs N] [--seed S] [TARGET...]
# --runs: mutated inputs per target (default 200000); --seed: the generator's seed (default:
# the clock, printed so a run can be repeated). TARGETs (e.g. fuzz_map) narrow the run to
# those. Each target prints its summary; an input that made a finding is written to
# build/asan/fuzz-findings/<target>/ and can be replayed with `<target> --replay FILE`.
# TOVRANE_JOBS sets the parallel build jobs (default: all cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

die() {
  printf 'fuzz.sh: error: %s\n' "$*" >&2
  exit 2
}

runs=200000
seed="$(date +%s)"
wanted=()
while (($#)); do
  case "$1" in
    --runs)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || die "--runs needs a whole number"
      runs="$2"
      shift 2
      ;;
    --seed)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || die "--seed needs a whole number"
      seed="$2"
      shift 2
      ;;
    -h | --help)
      sed -n '2,8p' "$0"
      exit 0
      ;;
    -*) die "unknown option $1 (see --help)" ;;
    *)
      wanted+=("$1")
      shift
      ;;
  esac
done

# Every fuzz target has a source tests/fuzz/fuzz_<name>.cpp; the harness is not one.
targets=()
for source in tests/fuzz/fuzz_*.cpp; do
  [[ -e "$source" ]] || continue
  name="$(basename "$source" .cpp)"
  [[ "$name" == fuzz_harness ]] && continue
  if ((${#wanted[@]})); then
    keep=0
    for w in "${wanted[@]}"; do [[ "$w" == "$name" ]] && keep=1; done
    ((keep)) || continue
  fi
  targets+=("$name")
done
for w in "${wanted[@]+"${wanted[@]}"}"; do
  [[ " ${targets[*]} " == *" $w "* ]] || die "no fuzz target named $w"
done
((${#targets[@]})) || die "no fuzz targets to run (tests/fuzz/fuzz_*.cpp)"

jobs="${TOVRANE_JOBS:-$(nproc)}"
echo "fuzz.sh: building ${targets[*]} (asan preset, $jobs jobs)"
cmake --preset asan --log-level=WARNING >/dev/null || die "configuring build/asan failed"
cmake --build --preset asan -j "$jobs" --target "${targets[@]}" || die "building the fuzz targets failed"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
bin="build/asan/tests/fuzz"
status=0
summary=()
for name in "${targets[@]}"; do
  exe="$bin/$name"
  if [[ ! -x "$exe" ]]; then
    summary+=("$name: not built")
    status=1
    continue
  fi
  seeds=()
  if [[ -f "$bin/$name.seeds" ]]; then
    while IFS= read -r line; do [[ -n "$line" ]] && seeds+=("$line"); done <"$bin/$name.seeds"
  fi
  out="build/asan/fuzz-findings/$name"
  mkdir -p "$out"
  echo "fuzz.sh: $name: $runs inputs, seed $seed, ${#seeds[@]} seed files"
  start=$SECONDS
  log="$out/last-run.txt"
  if "$exe" --runs "$runs" --seed "$seed" --out "$out" "${seeds[@]}" >"$log" 2>&1; then
    # The harness's count of inputs, and the target's own summary when it prints one.
    result="$(grep -E '^fuzz' "$log" | tail -n 2 | paste -sd ';' -)"
  else
    result="FINDING (exit $?), see $log: $(grep -m 1 -E 'escaped|ERROR|runtime error' "$log" || tail -n 1 "$log")"
    status=1
  fi
  summary+=("$name: $result [$((SECONDS - start)) s]")
  echo "  ${summary[-1]}"
done

echo "fuzz.sh: summary (seed $seed, $runs inputs each)"
printf '  %s\n' "${summary[@]}"
exit "$status"
