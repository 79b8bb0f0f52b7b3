# The program and the 64k file under the system's limits, each case within its bound:
# - a process or thread limit (RLIMIT_NPROC of an ordinary user, a pids cgroup): Mesa's
#   rasteriser gets the threads that can be started, one line says so, and the whole
#   show runs; the pictures are the capture's;
# - the 64k file started through the dynamic loader finds its own file and runs;
# - a file size limit smaller than the show: one line and status 1.
. "$(dirname "$0")/common.sh"
: "${VELMORA_CAPTURE:?}"
program64k=$(dirname "$VELMORA_PROGRAM")/velmorashine-64k
unpacked=$(dirname "$VELMORA_PROGRAM")/64k/velmorashine-64k-unpacked
# A user id of its own, which nothing else runs as: its process limit counts only this
# test's processes.
user=$((50000 + $$ % 10000))
nobody="setpriv --reuid=$user --regid=$user --clear-groups"
# An ordinary user writes its swap count here and reaches a display of the case's own
# (the tests' X server wants a cookie only root can read).
chmod 755 "$work"
mkdir -m 777 "$work/shared"
xvfb=""
cgroup=""
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || :
    [ -z "$cgroup" ] || rmdir "$cgroup" 2>/dev/null || :
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r number <"$work/displayfd"
export DISPLAY=:$number

# A pids cgroup allowing 12 tasks, where this machine lets us make one.
pids=/sys/fs/cgroup/pids
if [ -w "$pids" ] && mkdir "$pids/velmora-limits-$$" 2>/dev/null; then
    cgroup=$pids/velmora-limits-$$
    echo 12 >"$cgroup/pids.max"
fi

# start NAME HOW ARGUMENTS...: the program named, started the way HOW says, in the
# background ($pid), its output in $case.out and .err.
start() {
    [ "$1" = velmorashine ] && program=$VELMORA_PROGRAM || program=$program64k
    how=$2
    shift 2
    case $how in
    nproc) set -- $nobody prlimit --nproc=5 "$program" "$@" ;;
    pids) set -- sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup" "$program" "$@" ;;
    loader) set -- /lib64/ld-linux-x86-64.so.2 "$program" "$@" ;;
    fsize) set -- prlimit --fsize=$(($(stat -c %s "$unpacked") / 2)) "$program" "$@" ;;
    esac
    env SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" "$@" >"$case.out" 2>"$case.err" &
    pid=$!
}

while IFS='|' read -r label name how expected pattern bound; do
    [ -z "$label" ] && continue
    if [ "$how" = pids ] && [ -z "$cgroup" ]; then
        echo "$name $label: skipped, no pids cgroup can be made here"
        continue
    fi
    if [ "$how" = nproc ] && [ "$(id -u)" != 0 ]; then
        echo "$name $label: skipped, only root can run it as a user of its own"
        continue
    fi
    case=$work/$name-$how
    export VELMORA_TICK_STEP=5000 VELMORA_SWAP_LOG="$work/shared/$name-$how.swaps"
    began=$(date +%s%N)
    start "$name" "$how"
    if ! ended "$bound"; then
        kill -KILL $pid 2>/dev/null
        fail "$name $label: waited $bound s for the program to end; it printed: $(cat "$case.out" "$case.err")"
    fi
    status=0
    wait $pid || status=$?
    ms=$(( ($(date +%s%N) - began) / 1000000 ))
    swaps=$(cat "$VELMORA_SWAP_LOG" 2>/dev/null || echo 0)
    pattern=$(echo "$pattern" | sed "s/NAME/$name/g")
    echo "$name $label: status $status, $swaps swaps, after $ms ms: $(cat "$case.out" "$case.err")"
    [ "$status" -eq "$expected" ] ||
        fail "$name $label: status $status, expected $expected: $(cat "$case.out" "$case.err")"
    if [ -z "$pattern" ]; then
        [ ! -s "$case.err" ] && [ ! -s "$case.out" ] || fail "$name $label: printed something"
    else
        [ "$(wc -l <"$case.err")" -eq 1 ] && [ ! -s "$case.out" ] && grep -q "$pattern" "$case.err" ||
            fail "$name $label: wanted one line like '$pattern'"
    fi
    [ "$expected" -ne 0 ] || [ "$swaps" -eq 49 ] || fail "$name $label: $swaps swaps, not the whole show"
done <<CASES
at most 5 processes for its user|velmorashine|nproc|0|^NAME: only [0-9]* more threads can be started (a process or thread limit); drawing with LP_NUM_THREADS=[0-9]*$|30
at most 5 processes for its user|velmorashine-64k|nproc|0|^NAME: only [0-9]* more threads can be started (a process or thread limit); drawing with LP_NUM_THREADS=[0-9]*$|30
a pids cgroup of 12|velmorashine|pids|0|^NAME: only [0-9]* more threads can be started (a process or thread limit); drawing with LP_NUM_THREADS=[0-9]*$|30
started through the dynamic loader|velmorashine-64k|loader|0||30
a file size limit smaller than the show|velmorashine-64k|fsize|1|^NAME: cannot write the show into memory: File too large (the file size limit is [0-9]* bytes)$|10
CASES

# The pictures drawn with the threads a limit leaves are the capture's: busy moments of
# scenes 2, 9 and 11, each held while the screen is taken.
if [ "$(id -u)" != 0 ]; then
    echo "the pictures under a process limit: skipped, only root can run them as a user of its own"
    echo "ok"
    exit 0
fi
moments="51500 165500 215000"
"$VELMORA_CAPTURE" --fps 4 --at "$(echo $moments | tr ' ' ,)" --out "$work/stills" \
    2>"$work/capture.err" || fail "capture: $(cat "$work/capture.err")"
case=$work/pictures
swaps=$(for t in $moments; do printf '%d,' $((t / 250)); done)
chmod 777 "$work/shared"
VELMORA_TICK_STEP=250 VELMORA_SWAP_LOG="$work/shared/pictures.swaps" VELMORA_PAUSE_AT=$swaps \
    VELMORA_PAUSE_DIR="$work/shared" start velmorashine nproc
for t in $moments; do
    i=0
    while [ ! -e "$work/shared/paused" ]; do
        i=$((i + 1))
        [ $i -le 1200 ] || { kill -KILL $pid; fail "waited 60 s for the frame at $t ms: $(cat "$case.err")"; }
        sleep 0.05
    done
    rm "$work/shared/paused"
    import -window root "$work/shot.png"
    d=$(compare -metric AE "$work/shot.png" "$work/stills/$(printf '%06d' "$t").png" null: 2>&1 || true)
    echo "under the process limit, $t ms: $d pixels differ from the capture's still"
    [ "$d" = 0 ] || { kill -KILL $pid; fail "$t ms: $d pixels differ from the capture's still"; }
    touch "$work/shared/go"
done
status=0
wait $pid || status=$?
[ "$status" -eq 0 ] || fail "the pictures' run: status $status: $(cat "$case.err")"
echo "ok"
