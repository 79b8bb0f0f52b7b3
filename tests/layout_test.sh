#!/bin/sh
# The floors include only downwards: each folder may include its own headers and those
# of the floors below it; core and music include no GL or SDL at all.
#   layout_test.sh SOURCE_DIR
cd "$1" || exit 1
status=0
check() {  # folder, the folders (or single headers) it may include from
    folder=$1
    shift
    allowed=$(for a in "$@"; do case $a in *.h) printf '%s"|' "$a" ;; *) printf '%s/|' "$a" ;; esac; done)
    bad=$(grep -n '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
        grep -vE "#include \"(${allowed%|})")
    if [ -n "$bad" ]; then
        echo "$folder/ includes from above its floor:"
        echo "$bad"
        status=1
    fi
}
check core core
check draw core draw
check scenes core draw scenes
check show core draw scenes show
check music music
# The program may also use the soundtrack's composer: velmorashine-64k composes its
# module in memory instead of reading music.xm.
check app core draw scenes show music app tools/soundtrack.h
for folder in core music; do
    bad=$(grep -nE '^#include <(GL/|SDL)' "$folder"/*.h "$folder"/*.cpp)
    if [ -n "$bad" ]; then
        echo "$folder/ is pure C++ but includes GL or SDL:"
        echo "$bad"
        status=1
    fi
done
exit $status
