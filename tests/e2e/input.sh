# What ends the show: the shim holds the program after swap 30 (frame 29 of a clock
# stepped 1 s per reading) while the input is queued, and lets it go once SDL has the
# expected event queued. One event is examined per frame, so a queued event ends the
# show after the frame that takes it from the queue.
#   input.sh escape | close | other-key | motion-then-escape
. "$(dirname "$0")/common.sh"
: "${VELMORA_XPOKE:?}"
pause=30
case "$1" in
escape) awaited=2 queue="2 3" expected=$((pause + 1)) ;;               # key down, key up
close) awaited=12 queue="12" expected=$((pause + 1)) ;;                # quit
other-key) awaited=2 queue="2 3" expected=245 ;;                       # runs to its end
motion-then-escape) awaited=2 queue="4 2 3" expected=$((pause + 2)) ;; # motion first
*) fail "unknown case $1" ;;
esac

env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=1000 \
    VELMORA_SWAP_LOG="$work/swaps" VELMORA_PAUSE_AT=$pause VELMORA_PAUSE_DIR="$work" \
    timeout -k 5 "$(left)" "$VELMORA_PROGRAM" >"$work/out" 2>"$work/err" &
pid=$!
waitfor "$work/paused" $pid
case "$1" in
escape) xdotool key Escape ;;
close) "$VELMORA_XPOKE" close Velmorashine ;;
other-key) xdotool key a ;;
motion-then-escape) "$VELMORA_XPOKE" move 100 100 && xdotool key Escape ;;
esac
echo $awaited >"$work/go"
status=0
wait $pid || status=$?

got=$(tr '\n' ' ' <"$work/queue" | sed 's/ $//')
[ "$got" = "$queue" ] || fail "SDL queued event types '$got', expected '$queue'"
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(cat "$work/swaps")" -eq "$expected" ] || fail "$(cat "$work/swaps") swaps, expected $expected"
echo "ok: $1 ended after swap $expected"
