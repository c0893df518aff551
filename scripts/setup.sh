#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the rendering tests need.
# Safe to run again and again: it touches apt only when something is missing.
set -euo pipefail

packages=(
  # compiler, build and the formatting check
  g++ cmake ninja-build pkg-config clang-format
  # libraries the game links
  libsdl2-dev libbullet-dev librecast-dev libstb-dev libsqlite3-dev libglm-dev
  nlohmann-json3-dev libgles-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the UI font
  fonts-dejavu-core
  # real GL without a screen: Mesa llvmpipe (offscreen EGL or under Xvfb)
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglx-mesa0
)

say() { printf 'setup: %s\n' "$*"; }
die() {
  printf 'setup: error: %s\n' "$*" >&2
  exit 1
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1 ||
  [[ ! -r /etc/debian_version ]]; then
  die "this script needs Debian 12 (apt-get, dpkg-query and /etc/debian_version).
       On another system install the equivalents of: ${packages[*]}"
fi
# Other Debian-based systems may work; the package names are Debian 12's.
# shellcheck source=/dev/null
release="$(. /etc/os-release 2>/dev/null && echo "${ID:-?} ${VERSION_ID:-?}")" || release="?"
[[ "$release" == "debian 12" ]] || say "note: made for Debian 12; this is '$release', trying anyway"

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  say "all ${#packages[@]} packages present"
  exit 0
fi

say "installing: ${missing[*]}"

as_root=()
if ((EUID != 0)); then
  command -v sudo >/dev/null 2>&1 ||
    die "not running as root and sudo is not installed: run this script as root"
  say "not running as root: using sudo"
  as_root=(sudo)
fi

# apt's chatter goes to a log that is shown only when something fails.
log="$(mktemp -t tovrane-setup.XXXXXX)"
trap 'rm -f "$log"' EXIT
apt() {
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y -o DPkg::Lock::Timeout=300 "$@" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "apt-get $1 failed (last lines above)"
  fi
}
apt update
apt install "${missing[@]}"

still_missing=()
for p in "${missing[@]}"; do
  installed "$p" || still_missing+=("$p")
done
((${#still_missing[@]} == 0)) || die "still missing after install: ${still_missing[*]}"
say "installed ${#missing[@]} packages; all ${#packages[@]} present"
