# The whole show with a clock stepped 1 s per reading: the clock starts with two
# readings (0 and 1 s), frames follow at 2, 3, ... 245 s, and the frame at 245 s is the
# last one drawn. With no module beside the program nothing is printed.
. "$(dirname "$0")/common.sh"
show run "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(swaps run)" -eq 245 ] || fail "$(swaps run) swaps, expected the waiting frame and 244 frames"
[ ! -s "$work/run.out" ] || fail "printed: $(cat "$work/run.out")"

# A first frame already at 245000 ms is still drawn and swapped, then the show ends.
show late "$VELMORA_PROGRAM" VELMORA_TICK_STEP=122500
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(swaps late)" -eq 2 ] || fail "$(swaps late) swaps with frames at 245000 ms, expected 2"
echo "ok: 245 swaps, status 0"
