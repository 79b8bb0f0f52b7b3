# Shared by the end-to-end scripts: a scratch directory, running the program under the
# tick shim, waiting without fixed sleeps, and failing with what the programs printed.
# The test registration sets VELMORA_PROGRAM, VELMORA_SHIM, VELMORA_XPOKE,
# VELMORA_MAKE_XM, VELMORA_SOUND_BURSTS and VELMORA_TEST_TIMEOUT (the test's CTest
# TIMEOUT, in seconds).
set -eu
: "${VELMORA_PROGRAM:?}" "${VELMORA_SHIM:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waits and the programs' own time limits end at nine tenths of the test's timeout: a
# slow or loaded machine gets all the time the test has, and the test still says what
# it waited for before CTest stops it.
started=$(date +%s)
deadline=$((started + ${VELMORA_TEST_TIMEOUT:-300} * 9 / 10))

# left: seconds until the deadline (at least 1), as a time limit for timeout(1).
left() {
    n=$((deadline - $(date +%s)))
    [ "$n" -ge 1 ] && echo "$n" || echo 1
}

# What the programs printed: the last lines of each output file in $work.
printed() {
    for f in "$work"/*.out "$work"/*.err "$work"/out "$work"/err "$work"/*.log; do
        [ -s "$f" ] || continue
        echo "--- ${f#"$work"/}:"
        tail -n 20 "$f"
    done
}

fail() {
    echo "FAIL: $*" >&2
    now=$(date +%s)
    [ "$now" -lt "$deadline" ] || echo "(the test's time ran out: $((now - started)) s of" \
        "its ${VELMORA_TEST_TIMEOUT:-300}-s timeout; a program stopped then has status 124)" >&2
    printed >&2
    exit 1
}

# show NAME PROGRAM [VAR=value...]: runs PROGRAM to its end under the shim with the
# given environment (audio to SDL's dummy driver unless it says otherwise); its output
# goes to $work/NAME.out and .err, its swap count to $work/NAME.swaps, its exit status
# to $status (124 when the test's time ran out).
show() {
    name=$1
    program=$2
    shift 2
    status=0
    env SDL_AUDIODRIVER=dummy VELMORA_SWAP_LOG="$work/$name.swaps" LD_PRELOAD="$VELMORA_SHIM" "$@" \
        timeout -k 5 "$(left)" "$program" >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

swaps() {
    cat "$work/$1.swaps" 2>/dev/null || echo 0
}

# running PID: true while process PID runs (not ended, not a zombie awaiting wait).
running() {
    state=$(sed -n 's/^[0-9]* ([^)]*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# ended BOUND: true once process $pid has ended, false when BOUND seconds passed first.
ended() {
    end_by=$(($(date +%s) + $1))
    while running "$pid"; do
        [ "$(date +%s)" -lt "$end_by" ] || return 1
        sleep 0.05
    done
}

# pending WHAT: fails, saying what it waited for and for how long, once the deadline
# has passed.
pending() {
    now=$(date +%s)
    [ "$now" -lt "$deadline" ] ||
        fail "gave up after $((now - started)) s (the test's timeout is" \
            "${VELMORA_TEST_TIMEOUT:-300} s) waiting for $1"
}

# waitfor FILE [PID]: waits for FILE to appear; fails when the deadline passes or, given
# PID, when that process (the program, or the timeout that runs it) ends first.
waitfor() {
    while [ ! -e "$1" ]; do
        if [ -n "${2:-}" ] && ! running "$2"; then
            [ -e "$1" ] && break
            status=0
            wait "$2" 2>/dev/null || status=$?
            fail "the program ended (status $status) before $1 appeared"
        fi
        pending "$1"
        sleep 0.05
    done
}
