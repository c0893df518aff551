#!/usr/bin/env bash
# Sets this machine up for the WebAssembly build: emscripten and chromium from Debian, the
# Debian sources of SDL2, Bullet and SQLite, built with emscripten into a cached prefix.
# Safe to run again: each library is built once and skipped while its stamp is there.
#   scripts/setup-web.sh            everything
# TOVRANE_WEB_DEPS overrides the cache folder (default build/web-deps).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${TOVRANE_WEB_DEPS:-$root/build/web-deps}"
src="$deps/src"
prefix="$deps/prefix"
jobs="${TOVRANE_JOBS:-$(nproc)}"

packages=(
  # the compiler and the browser the smoke test drives
  emscripten chromium nodejs
  # apt-get source, and SQLite's amalgamation is generated with tclsh
  dpkg-dev tcl
  # the desktop set-up already brings these; the web build reuses their headers and sources
  libglm-dev nlohmann-json3-dev libstb-dev libgtest-dev libgmock-dev fonts-dejavu-core
)
# Source packages, built with emscripten into the prefix.
sources=(libsdl2 bullet sqlite3)

say() { printf 'setup-web: %s\n' "$*"; }
die() {
  printf 'setup-web: error: %s\n' "$*" >&2
  exit 1
}

[[ -r /etc/debian_version ]] || die "this script needs Debian 12 (apt-get and deb-src)"

as_root=()
if ((EUID != 0)); then
  command -v sudo >/dev/null 2>&1 || die "not running as root and sudo is not installed"
  as_root=(sudo)
fi

log="$(mktemp -t tovrane-setup-web.XXXXXX)"
trap 'rm -f "$log"' EXIT
quiet() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "'$*' failed (last lines above)"
  fi
}
apt() {
  quiet "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"
}

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

# deb-src lines: a separate file with the same URIs and suites as the binary sources.
deb_src_file=/etc/apt/sources.list.d/tovrane-deb-src.sources
have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
updated=0
if ! have_deb_src; then
  binary=/etc/apt/sources.list.d/debian.sources
  [[ -r "$binary" ]] || die "no deb-src lines and no $binary to copy them from"
  say "adding deb-src lines in $deb_src_file"
  sed -E 's/^Types:.*/Types: deb-src/' "$binary" | "${as_root[@]}" tee "$deb_src_file" >/dev/null
  apt update
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing: ${missing[*]}"
  ((updated)) || apt update
  apt install "${missing[@]}"
fi

mkdir -p "$src" "$prefix/include" "$prefix/lib"

# Debian's emscripten runs its JS optimiser under node and needs Debian's node modules
# (node-acorn); without them every link, and so every CMake check, fails.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# Every library is compiled with threads and exceptions on, as the game is: wasm objects
# with and without shared memory do not link together.
export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread -fexceptions"
export LDFLAGS="-pthread"

fetch() { # fetch <source package>: unpacks it under $src once, prints the folder
  local name="$1" dir
  dir="$(find "$src" -maxdepth 1 -type d -name "$name-*" | sort | tail -n 1)"
  if [[ -z "$dir" ]]; then
    (cd "$src" && quiet apt-get source --download-only "$name")
    (cd "$src" && quiet dpkg-source --no-check -x "$(ls -1 "$name"_*.dsc | tail -n 1)")
    dir="$(find "$src" -maxdepth 1 -type d -name "$name-*" | sort | tail -n 1)"
  fi
  [[ -n "$dir" ]] || die "apt-get source $name left no folder in $src"
  printf '%s' "$dir"
}

built() { [[ -f "$prefix/.built-$1" ]]; }
stamp() { touch "$prefix/.built-$1"; }

if ! built sdl2; then
  dir="$(fetch libsdl2)"
  say "building SDL2 ($(basename "$dir"))"
  quiet emcmake cmake -S "$dir" -B "$deps/build/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=ON -DSDL_PTHREADS=ON
  quiet cmake --build "$deps/build/sdl2" -j "$jobs"
  quiet cmake --install "$deps/build/sdl2"
  stamp sdl2
fi

if ! built bullet; then
  dir="$(fetch bullet)"
  say "building Bullet ($(basename "$dir"))"
  quiet emcmake cmake -S "$dir" -B "$deps/build/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
  quiet cmake --build "$deps/build/bullet" -j "$jobs" --target LinearMath BulletCollision \
    BulletDynamics
  for lib in LinearMath BulletCollision BulletDynamics; do
    cp "$(find "$deps/build/bullet" -name "lib$lib.a" | head -n 1)" "$prefix/lib/"
  done
  mkdir -p "$prefix/include/bullet"
  (cd "$dir/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  stamp bullet
fi

if ! built sqlite3; then
  dir="$(fetch sqlite3)"
  say "building SQLite ($(basename "$dir"))"
  # The amalgamation is generated by host tools (lemon, tclsh); only sqlite3.c is compiled
  # with emscripten.
  mkdir -p "$deps/build/sqlite3"
  (cd "$deps/build/sqlite3" && CFLAGS= LDFLAGS= quiet "$dir/configure" --disable-tcl &&
    quiet make -j "$jobs" sqlite3.c)
  quiet emcc $CFLAGS -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_OMIT_LOAD_EXTENSION -c "$deps/build/sqlite3/sqlite3.c" -o "$deps/build/sqlite3/sqlite3.o"
  quiet emar rcs "$prefix/lib/libsqlite3.a" "$deps/build/sqlite3/sqlite3.o"
  cp "$deps/build/sqlite3/sqlite3.h" "$deps/build/sqlite3/sqlite3ext.h" "$prefix/include/"
  stamp sqlite3
fi

if ! built stb; then
  say "building stb (image, image_write, truetype, rect_pack)"
  mkdir -p "$deps/build/stb" "$prefix/include/stb"
  cat >"$deps/build/stb/stb.c" <<'EOF'
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
EOF
  quiet emcc $CFLAGS -I/usr/include/stb -c "$deps/build/stb/stb.c" -o "$deps/build/stb/stb.o"
  quiet emar rcs "$prefix/lib/libstb.a" "$deps/build/stb/stb.o"
  cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h \
    /usr/include/stb/stb_rect_pack.h /usr/include/stb/stb_truetype.h "$prefix/include/stb/"
  stamp stb
fi

if ! built headers; then
  say "copying the header-only libraries (glm, nlohmann_json)"
  cp -r /usr/include/glm /usr/include/nlohmann "$prefix/include/"
  stamp headers
fi

if ! built gtest; then
  say "building GoogleTest from /usr/src/googletest"
  quiet emcmake cmake -S /usr/src/googletest -B "$deps/build/gtest" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF
  quiet cmake --build "$deps/build/gtest" -j "$jobs"
  quiet cmake --install "$deps/build/gtest"
  stamp gtest
fi

# The recast wasm module the web navigation backend runs on.
if [ ! -d "$root/web/node_modules/@recast-navigation/wasm" ]; then
  say "installing web/ npm packages"
  quiet npm ci --prefix "$root/web"
fi

say "web dependencies ready in $prefix"
