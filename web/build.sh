#!/bin/sh
# Installs what building the page needs and is missing (scripts/install-deps.sh --web),
# then builds the web page: its files alone (index.html, loader.js, velmorashine.js.gz
# and velmorashine.wasm.gz) into PAGE_DIR (default build-web/ beside web/), the build
# itself, with the linked files unpacked, into BUILD_DIR (default PAGE_DIR.build).
#   web/build.sh [PAGE_DIR [BUILD_DIR]]
set -e
cd "$(dirname "$0")/.."
dir=${1:-build-web}
tree=${2:-$dir.build}
scripts/install-deps.sh --web
if ! command -v emcmake >/dev/null 2>&1; then
  echo "web/build.sh: emcmake not found; scripts/install-deps.sh --web installs emscripten" >&2
  exit 1
fi
# Before, the page was written into the build's own folder: that build is removed, so that
# the folder served holds the page alone.
if [ -f "$dir/CMakeCache.txt" ] && grep -q "^CMAKE_HOME_DIRECTORY:INTERNAL=$(pwd)/web$" "$dir/CMakeCache.txt"; then
  echo "web/build.sh: $dir held the page's build as well; the build moves to $tree"
  rm -rf "$dir"
fi
mkdir -p "$dir"
# The page's files of before it was packed, which a served folder must not offer beside it.
rm -f "$dir/velmorashine.js" "$dir/velmorashine.wasm"
page=$(cd "$dir" && pwd)
# Debian's emcc runs its JavaScript tools with Debian's node modules, which another node
# on PATH does not find by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S web -B "$tree" -DCMAKE_BUILD_TYPE=Release -DVELMORA_PAGE_DIR="$page" >/dev/null
cmake --build "$tree" -j8
echo "web/build.sh: the page is $dir/index.html (serve $dir, e.g. python3 -m http.server --bind 127.0.0.1 -d $dir)"
