# No display to show on: the program does not fall back to SDL's offscreen or dummy
# drivers, prints one line on standard error with SDL's reasons and a pointer to the
# capture tool, draws nothing, opens no audio (so not even the audio message although
# the audio driver given would fail) and exits with status 1 at once. A driver the user
# names in SDL_VIDEODRIVER is the only one tried. A mode switch that fails ends the same
# way, and so does an X server that never answers.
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

# An X server that accepts connections and never answers (stopped): the display gets a
# few seconds, then the one line and status 1; an interrupt while it waits ends the
# program at once.
if command -v Xvfb >/dev/null; then
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    read -r number <"$work/displayfd"
    kill -STOP $xvfb
    trap 'kill -CONT $xvfb; kill $xvfb; rm -rf "$work"' EXIT
    for vars in "DISPLAY=:$number" "DISPLAY=:$number SDL_VIDEODRIVER=x11"; do
        start=$(date +%s%N)
        eval "show stopped \"\$VELMORA_PROGRAM\" VELMORA_TICK_STEP=1000 SDL_AUDIODRIVER=alsa \
            AUDIODEV=velmora-no-such-device XDG_RUNTIME_DIR= $vars"
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        echo "a stopped X server, $vars: status $status after $ms ms: $(cat "$work/stopped.err")"
        [ "$status" -eq 1 ] || fail "stopped X server, $vars: exit status $status"
        [ "$(wc -l <"$work/stopped.err")" -eq 1 ] && [ ! -s "$work/stopped.out" ] &&
            grep -q "^velmorashine: no display could be opened (x11: the X server :$number did not answer within 5 s.*); velmorashine-capture renders" "$work/stopped.err" ||
            fail "stopped X server, $vars: $(cat "$work/stopped.out" "$work/stopped.err")"
    done
    # A background command of a script starts with SIGINT ignored; a terminal's Ctrl-C
    # reaches a program that has it at its default.
    for sig in INT:2 TERM:15; do
        number_of_sig=${sig#*:}
        sig=${sig%:*}
        env --default-signal=INT DISPLAY=:$number SDL_AUDIODRIVER=dummy "$VELMORA_PROGRAM" \
            >/dev/null 2>&1 &
        pid=$!
        # In the wait: the thread that opens the display has started.
        until [ "$(ls "/proc/$pid/task" 2>/dev/null | wc -l)" -ge 2 ]; do
            running $pid || fail "SIG$sig: the program ended before it waited for the X server"
            pending "the program to wait for the stopped X server"
            sleep 0.05
        done
        start=$(date +%s%N)
        kill -$sig $pid
        status=0
        wait $pid || status=$?
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        echo "SIG$sig while waiting for the stopped X server: status $status after $ms ms"
        # Dying by the signal, before the X server's time is up (which would end it with
        # status 1), is ending the wait at once; the time is printed, not judged.
        [ "$status" -eq $((128 + number_of_sig)) ] || fail "SIG$sig while waiting: status $status"
    done
else
    echo "no Xvfb: the stopped X server is not tried"
fi

# A display whose driver has no OpenGL: the mode switch fails, with SDL's reason.
show nogl "$VELMORA_PROGRAM" VELMORA_TICK_STEP=1000 SDL_VIDEODRIVER=dummy
echo "no OpenGL: status $status: $(cat "$work/nogl.err")"
[ "$status" -eq 1 ] || fail "no OpenGL: exit status $status"
[ "$(swaps nogl)" -eq 0 ] || fail "no OpenGL: $(swaps nogl) swaps"
[ "$(wc -l <"$work/nogl.err")" -eq 1 ] || fail "no OpenGL: $(wc -l <"$work/nogl.err") lines"
grep -q '^velmorashine: cannot open the 640x480 full-screen OpenGL display (.*OpenGL.*); velmorashine-capture renders the show without a screen$' "$work/nogl.err" ||
    fail "no OpenGL: not the message wanted"
echo "ok"
