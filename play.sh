#!/bin/sh
# Installs what is missing, builds, and starts the show with the options given, e.g.
# ./play.sh --window. A build directory made before (by ./test.sh, say) is built as it
# was configured; a new one is a Release build without the tests.
set -e
cd "$(dirname "$0")"
scripts/install-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
elif [ ! -f build/Makefile ] && [ ! -f build/build.ninja ]; then
  cmake -S . -B build  # a configuration that stopped half-way, say for a missing package
fi
cmake --build build -j"$(nproc)"
exec build/app/velmorashine "$@"
