#!/usr/bin/env bash
# The game in a browser: sets up the web toolchain (once), builds the web preset, assembles
# the site (build/web/site) and serves it on 127.0.0.1 with the headers threads need.
#   scripts/web.sh [--port N]     build and serve (default port 8000)
#   scripts/web.sh --build-only   build and assemble only (CI, tests)
# TOVRANE_WEB_PREFIX: a prefix of web libraries built before (skips scripts/setup-web.sh);
# TOVRANE_JOBS: build jobs (default 4).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port=8000
serve=1
while (($#)); do
  case "$1" in
    --port)
      [[ $# -ge 2 && "$2" =~ ^[0-9]+$ && "$2" -le 65535 ]] || {
        echo "web.sh: --port takes a number from 0 to 65535" >&2
        exit 2
      }
      port="$2"
      shift 2
      ;;
    --build-only) serve=0 && shift ;;
    -h | --help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' && exit 0 ;;
    *) echo "web.sh: unknown argument '$1' (see --help)" >&2 && exit 2 ;;
  esac
done

# Debian's emscripten runs its JS optimiser with Debian's node modules (node-acorn).
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
if [[ -n "${TOVRANE_WEB_PREFIX:-}" ]]; then
  prefix="$TOVRANE_WEB_PREFIX"
  [[ -d "$root/web/node_modules/@recast-navigation/wasm" ]] || npm ci --prefix "$root/web"
else
  "$root/scripts/setup-web.sh" # quick once everything is there
  prefix="${TOVRANE_WEB_DEPS:-$root/build/web-deps}/prefix"
fi

cd "$root"
cmake --preset web -DTOVRANE_WEB_PREFIX="$prefix" --log-level=WARNING >/dev/null
cmake --build build/web -j"${TOVRANE_JOBS:-4}" --target tovrane web_site
site="$root/build/web/site"

total=0
for f in tovrane.wasm tovrane.data tovrane.js tovrane.worker.js recast/recast-navigation.wasm.wasm \
  recast/recast-navigation.wasm.js index.html page.mjs; do
  total=$((total + $(gzip -9 -c "$site/$f" | wc -c)))
done
awk -v site="$site" -v b="$total" 'BEGIN { printf "web.sh: site in %s (download %.2f MB gzipped)\n", site, b / 1048576 }'
((serve)) || exit 0

cat <<EOT
web.sh: the server listens on 127.0.0.1 only, and a browser gives the game's threads shared
web.sh: memory only on https or 127.0.0.1/localhost. To play on a phone, bring the port to it:
web.sh:   USB (Android):  adb reverse tcp:$port tcp:$port   then open http://127.0.0.1:$port/
web.sh:   SSH (e.g. Termux on the phone):  ssh -N -L $port:127.0.0.1:$port USER@THIS-MACHINE
web.sh: Page options: ?map=Mall|Home&mode=Hide|Seek|CoinCollection|DiamondCollection
web.sh:   &difficulty=Easy|Medium|Hard  ?seed=N  ?autopilot=N  ?drive (Module.tovDrive)
web.sh:   ?render-scale=0.25..1 (the 3-D scene's resolution; 0.5 on software WebGL)
EOT
exec node "$root/web/serve.mjs" --port "$port" "$site"
