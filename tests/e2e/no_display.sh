# No display to show on: the program does not fall back to SDL's offscreen or dummy
# drivers, prints one line on standard error with SDL's reasons and a pointer to the
# capture tool, draws nothing, opens no audio (so not even the audio message although
# the audio driver given would fail) and exits with status 1 at once. A driver the user
# names in SDL_VIDEODRIVER is the only one tried. A mode switch that fails ends the same
# way.
. "$(dirname "$0")/common.sh"
unset DISPLAY WAYLAND_DISPLAY
while IFS='|' read -r label reason vars; do
    [ -z "$label" ] && continue
    start=$(date +%s%N)
    eval "show \"\$label\" \"\$VELMORA_PROGRAM\" VELMORA_TICK_STEP=1000 SDL_AUDIODRIVER=alsa \
        AUDIODEV=velmora-no-such-device $vars"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    err=$work/$label.err
    echo "$label: status $status after $ms ms: $(cat "$err")"
    [ "$status" -eq 1 ] || fail "$label: exit status $status"
    [ "$(swaps "$label")" -eq 0 ] || fail "$label: $(swaps "$label") swaps"
    [ ! -s "$work/$label.out" ] || fail "$label: printed $(cat "$work/$label.out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$label: $(wc -l <"$err") lines on standard error"
    grep -q "^velmorashine: no display could be opened (.*$reason.*); velmorashine-capture renders the show without a screen\$" "$err" ||
        fail "$label: not the message wanted"
    # Not a time limit on a slow machine: the show it replaces played unseen for 245 s.
    [ "$ms" -lt 20000 ] || fail "$label: took $ms ms"
done <<CASES
no DISPLAY|x11: DISPLAY is not set; wayland: XDG_RUNTIME_DIR is not set; kmsdrm not available|XDG_RUNTIME_DIR=
no DISPLAY, a runtime directory|x11: DISPLAY is not set; wayland not available|XDG_RUNTIME_DIR=$work
DISPLAY naming no server|x11 not available|DISPLAY=:7919
a driver that does not exist|velmora-no-such-driver not available|SDL_VIDEODRIVER=velmora-no-such-driver
x11 chosen without a display|x11 not available|SDL_VIDEODRIVER=x11
CASES

# A display whose driver has no OpenGL: the mode switch fails, with SDL's reason.
show nogl "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000 SDL_VIDEODRIVER=dummy
echo "no OpenGL: status $status: $(cat "$work/nogl.err")"
[ "$status" -eq 1 ] || fail "no OpenGL: exit status $status"
[ "$(swaps nogl)" -eq 0 ] || fail "no OpenGL: $(swaps nogl) swaps"
[ "$(wc -l <"$work/nogl.err")" -eq 1 ] || fail "no OpenGL: $(wc -l <"$work/nogl.err") lines"
grep -q '^velmorashine: cannot open the 640x480 full-screen OpenGL display (.*OpenGL.*); velmorashine-capture renders the show without a screen$' "$work/nogl.err" ||
    fail "no OpenGL: not the message wanted"
echo "ok"
