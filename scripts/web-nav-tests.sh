#!/bin/sh
# Builds the navigation suite with emscripten and runs it under node against the web
# backend. Needs emscripten and the npm packages of web/ (npm ci --prefix web).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/web-nav"
# Debian's emscripten runs its JS optimiser with Debian's node modules (node-acorn).
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
[ -d "$root/web/node_modules/@recast-navigation/wasm" ] || npm ci --prefix "$root/web"
emcmake cmake -S "$root/web/navigation-tests" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  --log-level=WARNING >/dev/null
cmake --build "$build" -j"${TOVRANE_JOBS:-4}"
node "$root/web/run-node.mjs" "$build/navigation_web_tests.js" "$@"
