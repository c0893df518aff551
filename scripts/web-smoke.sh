#!/usr/bin/env bash
# Builds the web game and plays it in headless Chromium: the browser tests of web/smoke/
# (real touches on the real page, the game read through its driver), then the goal figures
# of bench/web_goals.mjs, printed only. Needs scripts/setup-web.sh to have run.
#   scripts/web-smoke.sh [--no-build] [--no-figures] [run.mjs options, e.g. --filter REGEX]
# TOVRANE_WEB_PREFIX: web libraries built before (as for scripts/web.sh). Exits non-zero
# when a test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Debian's emscripten runs its JS optimiser with Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
build=1 figures=1
args=()
for a in "$@"; do
  case "$a" in
    --no-build) build=0 ;;
    --no-figures) figures=0 ;;
    *) args+=("$a") ;;
  esac
done

[[ -d web/node_modules/puppeteer-core ]] || npm ci --prefix web
# web.sh builds the game and assembles the site the page is served from.
((build)) && scripts/web.sh --build-only
site="$root/build/web/site"
# The harness itself first, on a stand-in page: a harness that misses cannot judge the game.
timeout -k 10 120 node web/smoke/harness-check.mjs >/dev/null ||
  { echo "web smoke: the harness check failed (node web/smoke/harness-check.mjs)"; exit 1; }
# A hard limit over the node one: a browser that will not die must not hold up CI.
timeout -k 10 1200 node web/smoke/run.mjs --site "$site" --shots "$root/build/web/shots" "${args[@]}"
if ((figures)); then
  timeout -k 10 700 node bench/web_goals.mjs --site "$site" ||
    echo "web smoke: the goal figures could not be measured (see above)"
fi
