#!/bin/sh
# The sound as a renderer mixes it against the show's own player: SDL_mixer's module
# player at the program's audio settings (play_music --dump, the mixed samples before
# the sound device converts them). 250 s: the whole show and the song's restart at
# order 0 after its end at 246 s.
# usage: web_sound_test.sh PLAY_MUSIC COMPARE_PCM MODULE WORKDIR RENDERER...
#   RENDERER... is sound_render natively, or node and sound_render.js; with node the
#   module is composed by the wasm build itself and must be MODULE's bytes.
set -eu
play=$1
compare=$2
module=$3
work=$4
shift 4
mkdir -p "$work"
ms=250000
rate=22050
frames=$((ms * rate / 1000))

if ! SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 \
        "$play" --dump "$work/player.raw" $((ms / 1000)) "$module" > "$work/player.log" 2>&1 ||
        ! grep -q '^played ' "$work/player.log"; then
    cat "$work/player.log"
    echo "FAIL: the show's player did not play $module"
    exit 1
fi
if ! grep -q '^dumped chunks of 16384 bytes$' "$work/player.log"; then
    cat "$work/player.log"
    echo "FAIL: SDL_mixer did not mix in chunks of 4096 frames, as the renderer does"
    exit 1
fi

case "$1" in
    node|*/node) args="--soundtrack $ms $work/render.raw $work/render.xm" ;;
    *) args="$module $ms $work/render.raw" ;;
esac
rm -f "$work/render.raw" "$work/render.xm"
if ! "$@" $args > "$work/render.log" 2>&1; then
    cat "$work/render.log"
    echo "FAIL: the renderer failed"
    exit 1
fi
status=0
if [ -f "$work/render.xm" ]; then
    if cmp -s "$work/render.xm" "$module"; then
        echo "module: the wasm composer's bytes are $module's ($(wc -c < "$module") bytes)"
    else
        echo "FAIL: the wasm composer's module differs from $module: $(cmp "$work/render.xm" "$module" 2>&1 | head -n 1)"
        status=1
    fi
fi
if result=$("$compare" "$work/player.raw" "$work/render.raw" $frames $rate); then
    echo "samples: $result"
else
    echo "FAIL: samples against the show's player: $result"
    status=1
fi
exit $status
