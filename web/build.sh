#!/bin/sh
# Installs what is missing (scripts/install-deps.sh --web), then builds the web page
# into BUILD_DIR (default build-web/ beside web/): index.html, velmorashine.js and
# velmorashine.wasm.
set -e
cd "$(dirname "$0")/.."
dir=${1:-build-web}
scripts/install-deps.sh --web
if ! command -v emcmake >/dev/null 2>&1; then
  echo "web/build.sh: emcmake not found; scripts/install-deps.sh --web installs emscripten" >&2
  exit 1
fi
# Debian's emcc runs its JavaScript tools with Debian's node modules, which another node
# on PATH does not find by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S web -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j8
echo "web/build.sh: the page is $dir/index.html (serve $dir, e.g. python3 -m http.server --bind 127.0.0.1 -d $dir)"
