# Windows at the screen's limits, on a 640x480 screen:
# - a --window larger than the screen opens at the screen's size, on the screen, with
#   one line saying so, and the show runs;
# - a window made huge and then small again gives back what the huge one took.
. "$(dirname "$0")/common.sh"

# rss PID: resident memory in MB.
rss() {
    awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$1/status"
}

for program in "$VELMORA_PROGRAM" "$(dirname "$VELMORA_PROGRAM")/velmorashine-64k"; do
    name=$(basename "$program")
    out=$work/$name-large
    status=0
    env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=5000 \
        VELMORA_SWAP_LOG="$out.swaps" timeout 60 "$program" --window 1280x960 \
        >"$out.out" 2>"$out.err" || status=$?
    echo "$name --window 1280x960 on a 640x480 screen: status $status: $(cat "$out.err")"
    [ "$status" -eq 0 ] || fail "$name --window 1280x960: status $status"
    [ "$(wc -l <"$out.err")" -eq 1 ] && [ ! -s "$out.out" ] &&
        grep -q "^$name: a 1280x960 window does not fit the 640x480 screen; it opens at 640x480\$" \
            "$out.err" || fail "$name --window 1280x960: not the line wanted"
    [ "$(cat "$out.swaps")" -eq 49 ] || fail "$name --window 1280x960: $(cat "$out.swaps") swaps"
done

# Where the window is while the program is held after its first show frame.
env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=5000 VELMORA_PAUSE_AT=2 \
    VELMORA_PAUSE_DIR="$work" timeout 60 "$VELMORA_PROGRAM" --window 1280x960 \
    >"$work/placed.out" 2>"$work/placed.err" &
pid=$!
waitfor "$work/paused"
geometry=$(xwininfo -id "$(xdotool search --name '^Velmorashine$' | head -n 1)")
touch "$work/go"
wait $pid || fail "placed: status $?: $(cat "$work/placed.err")"
x=$(echo "$geometry" | awk '/Absolute upper-left X/ { print $4 }')
y=$(echo "$geometry" | awk '/Absolute upper-left Y/ { print $4 }')
w=$(echo "$geometry" | awk '/Width:/ { print $2 }')
h=$(echo "$geometry" | awk '/Height:/ { print $2 }')
echo "--window 1280x960 on a 640x480 screen: ${w}x$h at $x,$y"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 640 ] && [ $((y + h)) -le 480 ] ||
    fail "the window is ${w}x$h at $x,$y, not on the 640x480 screen"

# A window grown to 4096x4096 (a 4096x3072 picture between bars) and shrunk back to
# 640x480: it holds about what it held at 640x480 before (it kept 230 of the 355 MB
# the huge window took: the picture's framebuffer and sdl12-compat's of the window).
env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_SCALE=1 \
    "$VELMORA_PROGRAM" --window >"$work/huge.out" 2>"$work/huge.err" &
pid=$!
id=""
for _ in $(seq 200); do
    id=$(xdotool search --name '^Velmorashine$' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.05
done
[ -n "$id" ] || { kill $pid; fail "no window: $(cat "$work/huge.err")"; }
sleep 2
before=$(rss $pid)
# The window is laid out again once the program takes the resize from its queue, a
# frame later: each reading is waited for (30 s at most, a 4096x4096 frame is slow on
# a loaded machine).
xdotool windowsize "$id" 4096 4096
i=0
while huge=$(rss $pid) && [ $((huge - before)) -lt 100 ] && [ $i -lt 300 ]; do
    i=$((i + 1))
    sleep 0.1
done
sleep 1
huge=$(rss $pid)
xdotool windowsize "$id" 640 480
i=0
while after=$(rss $pid) && [ $((after - before)) -gt $(((huge - before) / 4)) ] && [ $i -lt 300 ]; do
    i=$((i + 1))
    sleep 0.1
done
sleep 1
after=$(rss $pid)
kill $pid
wait $pid || :
echo "resident: $before MB at 640x480, $huge MB at 4096x4096, $after MB back at 640x480"
[ $((huge - before)) -ge 100 ] || fail "the 4096x4096 window held only $((huge - before)) MB more: not grown?"
[ $((after - before)) -le $(((huge - before) / 4)) ] ||
    fail "back at 640x480 it holds $((after - before)) MB more than before, of the $((huge - before)) MB the huge window took"
echo "ok"
