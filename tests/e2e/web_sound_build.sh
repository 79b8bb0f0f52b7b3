#!/bin/sh
# Builds web/sound with Emscripten (libmikmod from Debian's source package, the page's
# renderer and sound_render.js) into BUILD.
# usage: web_sound_build.sh SOURCE BUILD
set -eu
source=$1
build=$2
if ! command -v emcmake >/dev/null 2>&1; then
    echo "FAIL: emcmake is missing (scripts/install-deps.sh --web installs emscripten)"
    exit 1
fi
# Debian's emcc runs its JavaScript tools with Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S "$source/web/sound" -B "$build" -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; echo "FAIL: web/sound does not configure"; exit 1; }
cmake --build "$build" -j8 > "$build.build.log" 2>&1 ||
    { tail -n 40 "$build.build.log"; echo "FAIL: web/sound does not build"; exit 1; }
echo "built $build/sound_render.js and the page's sound objects"
