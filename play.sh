#!/bin/sh
# Installs what is missing, builds, and starts the show.
set -e
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)"
exec build/app/velmorashine
