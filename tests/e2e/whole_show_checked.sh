#!/bin/sh
# The whole show, run by the sanitizer build of the real program under Xvfb with the
# clock stepped by the tick shim. Passes when the program exits 0 with no
# AddressSanitizer, UndefinedBehaviorSanitizer or leak report, the last frame is at or
# beyond the show's end, every scene window got frames, every scene drew in some frame
# of its own (silent scenes excepted), scene 11 drew in each quarter, and nothing drew
# after the last window. The windows come from the program's scene table (TABLE prints it).
#   whole_show_checked.sh PROGRAM TICKSHIM DRAWLOG SUPPRESSIONS STEP_MS TABLE [SILENT_SCENES]
set -u
program=$1 tickshim=$2 drawlog=$3 suppressions=$4 step=$5 table=$6 silent=${7:-}

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
asan=$(${CC:-cc} -print-file-name=libasan.so)
case "$asan" in /*) ;; *) echo "no libasan.so"; exit 1 ;; esac

# No audio device: the show runs silently, and no audio thread reads the clock.
unset SDL_AUDIODRIVER
export VELMORA_TICK_STEP="$step" VELMORA_DRAW_LOG="$work/draws"
export ASAN_OPTIONS="detect_leaks=1:log_path=$work/asan"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/ubsan"
start=$(date +%s)
xvfb-run -a -s "-screen 0 640x480x24" \
    env LD_PRELOAD="$asan $drawlog $tickshim" "$program" >"$work/out" 2>&1
status=$?
echo "run took $(( $(date +%s) - start )) s, exit status $status"

failed=0
for report in "$work"/asan* "$work"/ubsan*; do
    [ -e "$report" ] || continue
    echo "--- $report"; cat "$report"; failed=1
done
if grep -E "ERROR: (Address|Leak)Sanitizer|runtime error" "$work/out"; then failed=1; fi
[ "$status" -eq 0 ] || { echo "program exited with $status"; cat "$work/out"; failed=1; }
[ -s "$work/draws" ] || { echo "no frames logged"; exit 1; }

"$table" >"$work/table" || { echo "cannot print the scene table"; exit 1; }

# The first clock reading after the waiting frame's swap is the clock's start; each
# later swap is a frame at the reading just before it.
awk -v silent=" $silent " '
    FILENAME ~ /table$/ {
        if ($1 == "scene") { S[$2] = $3; E[$2] = $4; if ($4 > lastEnd) lastEnd = $4 }
        if ($1 == "end") showEnd = $2
        next
    }
    $1 == "T" { if (swaps == 1 && !started) { origin = $2; started = 1 } ticks = $2; next }
    $1 == "S" && !started { swaps++; next }
    $1 == "S" {
        t = ticks - origin; frames++; last = t
        for (k = 1; k <= 12; k++) {
            if (t < S[k] || t > E[k]) continue
            inWindow[k]++
            own = 1
            for (j = 1; j <= 12; j++) if (j != k && t >= S[j] && t <= E[j]) own = 0
            if (own && $2 > 0) drew[k]++
        }
        if ($2 > 0 && t > lastEnd) late++
        # Scene 11 alone: after scene 10 ends, before its own end.
        if ($2 > 0 && t > E[10] && t < E[11]) quarter[int((t - S[11]) * 4 / (E[11] - S[11]))]++
    }
    END {
        bad = 0
        printf "%d frames, last at %d ms\n", frames, last
        if (last < showEnd) { print "the show did not reach " showEnd " ms"; bad = 1 }
        for (k = 1; k <= 12; k++) {
            printf "scene %d: %d frames, %d drew on their own\n", k, inWindow[k], drew[k]
            if (inWindow[k] < 1) { print "  no frame in its window"; bad = 1 }
            if (drew[k] < 1 && index(silent, " " k " ") == 0) { print "  drew nothing"; bad = 1 }
        }
        for (q = 0; q < 4; q++) if (quarter[q] < 1) { print "scene 11 quarter " q + 1 " drew nothing"; bad = 1 }
        if (late > 0) { print late " frames drew after " lastEnd " ms"; bad = 1 }
        exit bad
    }' "$work/table" "$work/draws" || failed=1
exit $failed
