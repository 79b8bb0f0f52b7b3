# An audio device that cannot be opened (ALSA told to use a device that does not exist):
# exactly one line on standard output, then the whole show runs silently.
. "$(dirname "$0")/common.sh"
show run "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000 SDL_AUDIODRIVER=alsa AUDIODEV=velmora-no-such-device
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(wc -l <"$work/run.out")" -eq 1 ] || fail "printed: $(cat "$work/run.out")"
grep -q '^Unable to initialize audio: .' "$work/run.out" || fail "printed: $(cat "$work/run.out")"
[ "$(swaps run)" -eq 245 ] || fail "$(swaps run) swaps, expected 245"
echo "ok: $(cat "$work/run.out")"
