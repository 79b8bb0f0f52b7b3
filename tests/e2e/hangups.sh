# Servers that hang or go away under the program and the 64k file. Each case ends
# within its bound in one line naming the cause and an honest status, and leaves no
# process behind:
# - a sound server that accepts and never answers: the audio message, then the whole
#   show silently; Escape or SIGTERM while the program waits for it end it at once;
# - an X server stopped mid-show: SIGTERM or SIGINT still end the program;
# - its window destroyed by another client, its connection killed, its X server killed:
#   the program's own line instead of Xlib's;
# - the program killed (SIGKILL) while it waits for the sound server: what it started to
#   try the sound goes with it.
# The cases that stop or kill an X server run on one of their own.
. "$(dirname "$0")/common.sh"
: "${VELMORA_SILENT_SERVER:?}"
program64k=$(dirname "$VELMORA_PROGRAM")/velmorashine-64k

"$VELMORA_SILENT_SERVER" "$work/silent.sock" &
silent=$!
xvfb=""
cleanup() {
    kill $silent 2>/dev/null || :
    if [ -n "$xvfb" ]; then
        kill -CONT "$xvfb" 2>/dev/null || :
        kill "$xvfb" 2>/dev/null || :
    fi
    rm -rf "$work"
}
trap cleanup EXIT
waitfor "$work/silent.sock.ready"

# A display of the case's own: Xvfb's pid in $xvfb, its number in $number.
ownDisplay() {
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/displayfd" \
        >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    read -r number <"$work/displayfd"
}

# Whether a process started for this case is still there (the program, anything it
# started): each carries the case's tag in its environment.
leftovers() {
    grep -l "VELMORA_CASE=$1" /proc/[0-9]*/environ 2>/dev/null | sed 's,/proc/,,; s,/environ,,' |
        tr '\n' ' '
}

# A case's bound, in seconds, leaves room for a heavily loaded machine (the program itself
# takes about 3 s at most; what these cases guard against lasted 30 s or for ever), and
# each case prints how long it took.
while IFS='|' read -r label name action expected stream pattern bound; do
    [ -z "$label" ] && continue
    [ "$name" = velmorashine ] && program=$VELMORA_PROGRAM || program=$program64k
    case=$work/$name-$label
    rm -f "$work/silent.sock.accepted"
    vars="SDL_AUDIODRIVER=dummy VELMORA_TICK_SCALE=1"
    case $action in
    silent*) vars="PULSE_SERVER=unix:$work/silent.sock VELMORA_TICK_STEP=5000" ;;
    esac
    case $action in
    stop* | kill-server) ownDisplay && vars="$vars DISPLAY=:$number" ;;
    esac
    pattern=$(echo "$pattern" | sed "s/NAME/$name/g; s/NUMBER/${number:-}/g")
    # shellcheck disable=SC2086  # the variables are words
    env -u SDL_AUDIODRIVER --default-signal=INT VELMORA_CASE="$case" LD_PRELOAD="$VELMORA_SHIM" \
        VELMORA_SWAP_LOG="$case.swaps" $vars "$program" >"$case.out" 2>"$case.err" &
    pid=$!
    waited="the program to end"
    # What the case does to it, and from when its bound counts.
    case $action in
    silent-show) ;;
    silent-*)
        waitfor "$work/silent.sock.accepted"
        for _ in $(seq 100); do
            xdotool search --name '^Velmorashine$' >/dev/null 2>&1 && break
            sleep 0.05
        done
        sleep 0.5
        case $action in
        silent-escape) xdotool key Escape && waited="the program to end after Escape" ;;
        silent-term) kill -TERM $pid && waited="the program to end after SIGTERM" ;;
        esac
        ;;
    *)
        sleep 2
        case $action in
        stop-term) kill -STOP $xvfb && sleep 0.5 && kill -TERM $pid ;;
        stop-int) kill -STOP $xvfb && sleep 0.5 && kill -INT $pid ;;
        destroy-window) xdotool search --name '^Velmorashine$' windowclose ;;
        kill-client) xdotool search --name '^Velmorashine$' windowkill ;;
        kill-server) kill $xvfb ;;
        esac
        waited="the program to end after $action"
        ;;
    esac
    start=$(date +%s%N)
    if ! ended "$bound"; then
        kill -KILL $pid 2>/dev/null
        fail "$name $label: waited $bound s for $waited; it printed: $(cat "$case.out" "$case.err")"
    fi
    status=0
    wait $pid || status=$?
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    left=$(leftovers "$case")
    if [ -n "$xvfb" ]; then
        kill -CONT $xvfb 2>/dev/null || :
        kill $xvfb 2>/dev/null || :
        wait $xvfb 2>/dev/null || :
        xvfb=""
    fi
    [ "$stream" = out ] && said=$case.out other=$case.err || said=$case.err other=$case.out
    echo "$name $label: status $status after $ms ms: $(cat "$said")"
    [ "$status" -eq "$expected" ] ||
        fail "$name $label: status $status, expected $expected: $(cat "$case.out" "$case.err")"
    [ "$(wc -l <"$said")" -eq 1 ] && [ ! -s "$other" ] && grep -q "$pattern" "$said" ||
        fail "$name $label: printed $(cat "$case.out" "$case.err"); wanted one line like '$pattern'"
    [ -z "$left" ] || fail "$name $label: processes left behind: $left"
    if [ "$action" = silent-show ]; then
        [ "$(cat "$case.swaps")" -eq 49 ] || fail "$name $label: $(cat "$case.swaps") swaps, not the whole show"
    fi
done <<CASES
silent sound server|velmorashine|silent-show|0|out|^Unable to initialize audio: the sound server did not answer within 5 s$|30
silent sound server|velmorashine-64k|silent-show|0|out|^Unable to initialize audio: the sound server did not answer within 5 s$|30
Escape while waiting for the sound server|velmorashine|silent-escape|0|out|^Unable to initialize audio: the sound server had not answered when the show was ended$|10
SIGTERM while waiting for the sound server|velmorashine-64k|silent-term|0|out|^Unable to initialize audio: the sound server had not answered when the show was ended$|10
X server stopped, SIGTERM|velmorashine|stop-term|143|err|^NAME: ended by SIGTERM: the X server :NUMBER has not answered for .* s$|15
X server stopped, SIGINT|velmorashine-64k|stop-int|130|err|^NAME: ended by SIGINT: the X server :NUMBER has not answered for .* s$|15
window destroyed|velmorashine|destroy-window|1|err|^NAME: the window was destroyed (X error Bad.* in .*)$|15
window destroyed|velmorashine-64k|destroy-window|1|err|^NAME: the window was destroyed (X error Bad.* in .*)$|15
connection killed|velmorashine|kill-client|1|err|^NAME: lost the connection to the X server :.*$|15
X server killed|velmorashine-64k|kill-server|1|err|^NAME: lost the connection to the X server :NUMBER$|15
CASES

for program in "$VELMORA_PROGRAM" "$program64k"; do
    name=$(basename "$program")
    case=$work/$name-killed
    rm -f "$work/silent.sock.accepted"
    env -u SDL_AUDIODRIVER VELMORA_CASE="$case" PULSE_SERVER="unix:$work/silent.sock" \
        "$program" >"$case.out" 2>"$case.err" &
    pid=$!
    waitfor "$work/silent.sock.accepted"
    kill -KILL $pid
    wait $pid || :
    i=0
    while [ -n "$(leftovers "$case")" ]; do
        i=$((i + 1))
        [ $i -le 40 ] || fail "$name killed while waiting for the sound server: left $(leftovers "$case")"
        sleep 0.05
    done
    echo "$name killed while waiting for the sound server: nothing left after $((i * 50)) ms"
done
echo "ok"
