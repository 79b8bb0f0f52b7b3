# Shared by the end-to-end scripts: a scratch directory, running the program under the
# tick shim, and waiting without fixed sleeps. The test registration sets
# VELMORA_PROGRAM, VELMORA_SHIM, VELMORA_XPOKE, VELMORA_MAKE_XM and VELMORA_SOUND_BURSTS.
set -eu
: "${VELMORA_PROGRAM:?}" "${VELMORA_SHIM:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# show NAME PROGRAM [VAR=value...]: runs PROGRAM to its end under the shim with the
# given environment (audio to SDL's dummy driver unless it says otherwise); its output
# goes to $work/NAME.out and .err, its swap count to $work/NAME.swaps, its exit status
# to $status.
show() {
    name=$1
    program=$2
    shift 2
    status=0
    env SDL_AUDIODRIVER=dummy VELMORA_SWAP_LOG="$work/$name.swaps" LD_PRELOAD="$VELMORA_SHIM" "$@" \
        timeout 120 "$program" >"$work/$name.out" 2>"$work/$name.err" || status=$?
}

swaps() {
    cat "$work/$1.swaps" 2>/dev/null || echo 0
}

# waitfor FILE: waits up to 60 s for FILE to appear.
waitfor() {
    i=0
    while [ ! -e "$1" ]; do
        i=$((i + 1))
        [ $i -le 1200 ] || fail "gave up waiting for $1"
        sleep 0.05
    done
}
