# A program stopped (SIGSTOP, a suspended laptop) and continued later: its music was
# stopped with it and resumes where it was, so the show's clock resumes where it was
# too, and the show ends as much later as it was stopped. The shim runs the clock 20
# times faster than real time (the show takes 12.25 s) and holds the program after the
# waiting frame, which marks when the clock starts; the program is then stopped for 6 s.
. "$(dirname "$0")/common.sh"
stopped=6
for program in "$VELMORA_PROGRAM" "$(dirname "$VELMORA_PROGRAM")/velmorashine-64k"; do
    name=$(basename "$program")
    rm -f "$work/paused" "$work/go"
    env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_SCALE=20 \
        VELMORA_PAUSE_AT=1 VELMORA_PAUSE_DIR="$work" VELMORA_SWAP_LOG="$work/$name.swaps" \
        "$program" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    waitfor "$work/paused"
    began=$(date +%s%N)
    touch "$work/go"
    sleep 2
    kill -STOP $pid
    sleep $stopped
    kill -CONT $pid
    # Bounded: the show's 12.25 s, the stop, and time to spare on a loaded machine.
    i=0
    while kill -0 $pid 2>/dev/null; do
        i=$((i + 1))
        [ $i -le 1200 ] || { kill -KILL $pid; fail "$name: waited 60 s for the show to end: $(cat "$work/$name.err")"; }
        sleep 0.05
    done
    status=0
    wait $pid || status=$?
    ms=$(( ($(date +%s%N) - began) / 1000000 ))
    echo "$name: stopped for $stopped s; the show ended $ms ms after its clock started, status $status"
    [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$work/$name.out" "$work/$name.err")"
    # The clock went on while the program was stopped: the show ended about 6 s early.
    [ "$ms" -ge $((12250 + stopped * 1000 - 1000)) ] ||
        fail "$name: the show ended $ms ms after it started: the $stopped s it was stopped were skipped in the picture"
done
echo "ok"
