# Audio that cannot start: a device that does not exist, a sound server that is not
# running, a driver SDL does not know. Each time exactly one line on standard output and
# the whole show runs silently with status 0. The line is written when it happens, not
# at exit: it is in the file while the program is held after its waiting frame.
. "$(dirname "$0")/common.sh"
while IFS='|' read -r label vars; do
    [ -z "$label" ] && continue
    pause=$work/$label.pause
    mkdir "$pause"
    {
        eval "show \"\$label\" \"\$VELMORA_PROGRAM\" VELMORA_TICK_STEP=1000 VELMORA_PAUSE_AT=1 \
            VELMORA_PAUSE_DIR=\"\$pause\" $vars"
        echo $status >"$work/$label.status"
    } &
    waitfor "$pause/paused" $!
    held=$(cat "$work/$label.out")
    touch "$pause/go"
    wait $!
    out=$work/$label.out
    echo "$label: $(cat "$out")"
    [ "$(cat "$work/$label.status")" -eq 0 ] || fail "$label: exit status $(cat "$work/$label.status")"
    [ "$(wc -l <"$out")" -eq 1 ] || fail "$label: printed: $(cat "$out")"
    grep -q '^Unable to initialize audio: .' "$out" || fail "$label: printed: $(cat "$out")"
    [ "$held" = "$(cat "$out")" ] || fail "$label: the message was not written when it happened"
    [ "$(swaps "$label")" -eq 245 ] || fail "$label: $(swaps "$label") swaps, expected 245"
done <<CASES
no such ALSA device|SDL_AUDIODRIVER=alsa AUDIODEV=velmora-no-such-device
no sound server|SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$work/no-server
unknown driver|SDL_AUDIODRIVER=velmora-no-such-driver
CASES
echo "ok"
