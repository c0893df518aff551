#!/usr/bin/env bash
# Sets this machine up, builds everything and runs the whole test suite.
#   scripts/test.sh          optimised build (build/release)
#   scripts/test.sh --asan   AddressSanitizer + UBSan build (build/asan)
# Extra arguments after the option go to ctest (for example -R Prefs).
# TOVRANE_JOBS overrides the number of parallel jobs (default: all cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

preset=release
if [[ "${1:-}" == "--asan" ]]; then
  preset=asan
  shift
fi
jobs="${TOVRANE_JOBS:-$(nproc)}"

die() {
  printf 'test.sh: error: %s\n' "$*" >&2
  exit 1
}

bash scripts/setup.sh || die "setting up the machine failed (see above)"

echo "test.sh: configuring and building the '$preset' preset with $jobs jobs"
cmake --preset "$preset" --log-level=WARNING >/dev/null ||
  die "configuring build/$preset failed (see the CMake messages above)"
cmake --build --preset "$preset" -j "$jobs" ||
  die "building build/$preset failed (see the compiler output above)"

echo "test.sh: running the tests of build/$preset"
status=0
ctest --preset "$preset" -j "$jobs" "$@" || status=$?
if ((status == 0)); then
  echo "test.sh: all tests passed ($preset)"
else
  echo "test.sh: tests failed ($preset), ctest exit status $status" >&2
fi
exit "$status"
