#!/bin/sh
# The sanitizer build of the real program, with its module beside it, under Xvfb with
# the clock stepped by the tick shim (5 s a frame: 50 frames), once with each audio
# driver a user may meet: disk, dummy, alsa (which fails here: no sound card) and
# SDL's default. No LSAN_OPTIONS or ASAN_OPTIONS beyond where the report goes: the
# program must be clean as it is.
#   checked_audio_drivers.sh PROGRAM TICKSHIM MODULE
set -u
program=$1 tickshim=$2 module=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
asan=$(${CC:-cc} -print-file-name=libasan.so)
case "$asan" in /*) ;; *) echo "no libasan.so"; exit 1 ;; esac
cp "$program" "$module" "$work/"
failed=0
for driver in disk dummy alsa default; do
    rm -f "$work"/asan.*
    if [ "$driver" = default ]; then unset SDL_AUDIODRIVER; else export SDL_AUDIODRIVER=$driver; fi
    SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0 VELMORA_TICK_STEP=5000 \
        ASAN_OPTIONS="log_path=$work/asan" \
        xvfb-run -a -s "-screen 0 640x480x24" \
        env LD_PRELOAD="$asan $tickshim" "$work/$(basename "$program")" >"$work/out" 2>&1
    status=$?
    reports=$(cat "$work"/asan.* 2>/dev/null)
    echo "$driver: exit status $status$([ -n "$reports" ] && echo ", sanitizer report:")"
    [ -n "$reports" ] && echo "$reports"
    if [ $status -ne 0 ] || [ -n "$reports" ]; then failed=1; cat "$work/out"; fi
done
exit $failed
