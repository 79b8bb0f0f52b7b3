#!/bin/sh
# Every folder the build compiles includes only downwards, and the README's Layout
# section names exactly these folders.
#   layout_test.sh SOURCE_DIR
# A folder may include its own headers and those of the folders listed after it. The
# libraries come first, lowest first; then the products, which include no other product;
# tests/ (with its subfolders) may include anything and nothing includes it, but the
# benchmarks in bench/, which draw into the tests' stand-ins. Quoted includes name the
# file from the top of the tree (a test's own headers may go by their bare name) and must
# exist. The tests' sources sit in the folder of their kind (tests/README.md).
cd "$1" || exit 1
status=0
rules='core
music
process
draw core
scenes core draw
show core draw scenes
player music
compose core draw scenes show music player
platform core draw scenes show music player process
app platform
64k platform compose music process
capture core draw scenes show music player process
web/sound music player compose
assets core draw
web core draw scenes show
tests core draw scenes show music player compose process platform app 64k capture assets
bench core draw scenes show music player compose process platform app 64k capture assets tests'

complain() {
    echo "$1"
    [ -n "$2" ] && echo "$2"
    status=1
}

sources() {  # folder: its C and C++ files, and for tests and web those of its subfolders
    if [ "$1" = tests ]; then
        find tests -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.cpp.in'
    elif [ "$1" = web ]; then  # web/sound has a rule of its own
        find web -path web/sound -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print
    else
        find "$1" -maxdepth 1 -name '*.c' -o -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h'
    fi
}

# Every folder holding sources has a rule.
for dir in $(find . -path './build*' -prune -o -path ./.git -prune -o \
        \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print |
        sed 's|^\./||; s|/[^/]*$||; s|^tests/.*|tests|; s|^web/sound/.*|web/sound|; /^web\/sound$/!s|^web/.*|web|' | sort -u); do
    echo "$rules" | grep -q "^$dir\( \|\$\)" ||
        complain "$dir/ holds sources but has no place in the layout" ""
done

# The tests' sources sit in the folders of their kinds.
bad=$(find tests -mindepth 1 -maxdepth 1 -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \
        -o -name '*.cpp.in' \) -print)
[ -z "$bad" ] || complain "tests/ holds sources outside the folders of its kinds:" "$bad"
for dir in $(find tests -mindepth 1 -maxdepth 1 -type d | sort); do
    case ${dir#tests/} in unit | e2e | shims | fixtures | standins | tools | fuzz) ;;
    *) complain "$dir/ is not one of the tests' kinds (tests/README.md)" "" ;;
    esac
done

# Every quoted include, as FILE:LINE:#include "NAME", checked with the shell's own means
# (one grep a folder, not a process a line).
echo "$rules" | {
    bad=0
    while read -r folder below; do
        files=$(sources "$folder")
        [ -n "$files" ] || continue
        while IFS= read -r hit; do
            [ -n "$hit" ] || continue
            file=${hit%%:*}
            name=${hit#*#include \"}
            name=${name%%\"*}
            case $name in
            */*) top=${name%%/*} ;;
            *) top=. ;;
            esac
            if [ "$top" = . ]; then
                [ "$folder" = tests ] && [ -f "${file%/*}/$name" ] && continue
                echo "$hit: not named from the top of the tree"
            elif [ ! -f "$name" ]; then
                echo "$hit: no such file"
            else
                case $name in "$folder"/*) continue ;; esac  # web/sound's own headers
                case " $folder $below " in *" $top "*) continue ;; esac
                echo "$hit: $folder/ includes from $top/, not below it"
            fi
            bad=1
        done <<EOF_HITS
$(grep -Hn '^#include "' $files)
EOF_HITS
    done
    exit $bad
} || status=1

# The web page's OpenGL over WebGL knows nothing of the show.
bad=$(grep -n '^#include "' web/gl/*.h web/gl/*.cpp | grep -v '#include "web/gl/')
[ -z "$bad" ] || complain "web/gl/ includes from outside itself:" "$bad"

# The show's middle is platform-free: no SDL or X11 below the player and the program,
# and the pure libraries include no GL either.
for folder in core music compose draw scenes show; do
    for file in $(sources "$folder"); do
        bad=$(grep -nE '^#include <(SDL|X11/)' "$file")
        [ -z "$bad" ] || complain "$file includes SDL or X11:" "$bad"
    done
done
for folder in core music compose; do
    for file in $(sources "$folder"); do
        bad=$(grep -nE '^#include <GL/' "$file")
        [ -z "$bad" ] || complain "$file is pure C++ but includes GL:" "$bad"
    done
done

# The README's Layout section names every folder of the layout, and no other.
layout=$(awk '/^## Layout/ { on = 1; next } /^## / { on = 0 } on' README.md)
named=$(echo "$layout" | grep -o '^- `[a-z0-9]*/`' | sed 's/^- `\(.*\)\/`/\1/' | sort)
ruled=$(echo "$rules" | cut -d' ' -f1 | cut -d/ -f1 | sort -u)  # web/sound is in web/
[ "$named" = "$ruled" ] || complain "the README's Layout section names other folders:" \
    "$(printf 'README:\n%s\nlayout:\n%s' "$named" "$ruled")"
exit $status
