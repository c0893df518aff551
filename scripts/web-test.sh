#!/usr/bin/env bash
# Sets this machine up for the WebAssembly build, builds the `web` preset and runs its
# unit suites under node (the suites it leaves out, and why: tests/CMakeLists.txt).
#   scripts/web-test.sh              everything
#   scripts/web-test.sh -R Nav       extra arguments go to ctest
# TOVRANE_JOBS overrides the number of parallel jobs (default: all cores); TOVRANE_WEB_DEPS
# the folder of the web libraries (default build/web-deps, as scripts/setup-web.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${TOVRANE_JOBS:-$(nproc)}"
deps="${TOVRANE_WEB_DEPS:-$root/build/web-deps}"

die() {
  printf 'web-test.sh: error: %s\n' "$*" >&2
  exit 1
}

TOVRANE_WEB_DEPS="$deps" bash scripts/setup-web.sh || die "setting up the web build failed (see above)"
# Debian's emscripten runs its JS optimiser with Debian's node modules (node-acorn).
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

echo "web-test.sh: configuring and building the 'web' preset with $jobs jobs"
cmake --preset web -DTOVRANE_WEB_PREFIX="$deps/prefix" --log-level=WARNING >/dev/null ||
  die "configuring build/web failed (see the CMake messages above)"
cmake --build --preset web -j "$jobs" ||
  die "building build/web failed (see the compiler output above)"

echo "web-test.sh: running the unit suites of build/web under node"
status=0
ctest --preset web -j "$jobs" "$@" || status=$?
if ((status == 0)); then
  echo "web-test.sh: all tests passed (web)"
else
  echo "web-test.sh: tests failed (web), ctest exit status $status" >&2
fi
exit "$status"
