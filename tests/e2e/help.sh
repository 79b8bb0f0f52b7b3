# --help and --version answer on standard output with status 0 and open no window, with
# or without a display; an answer that cannot be written (a full disk, a closed standard
# output) is an error, also from the 64k file; any other argument is ignored and the
# show runs.
. "$(dirname "$0")/common.sh"
# run NAME ARGUMENT...: as show, with the program's arguments.
run() {
    name=$1
    shift
    status=0
    env SDL_AUDIODRIVER=dummy VELMORA_SWAP_LOG="$work/$name.swaps" LD_PRELOAD="$VELMORA_SHIM" \
        VELMORA_TICK_STEP=1000 timeout 120 "$VELMORA_PROGRAM" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
}
for option in --help --version; do
    name=${option#--}
    run "$name" "$option"
    [ "$status" -eq 0 ] || fail "$option: exit status $status"
    [ "$(swaps "$name")" -eq 0 ] || fail "$option: $(swaps "$name") swaps"
    [ ! -s "$work/$name.err" ] || fail "$option: $(cat "$work/$name.err")"
    env -u DISPLAY "$VELMORA_PROGRAM" "$option" >"$work/$name.bare" 2>&1 ||
        fail "$option without a display: exit status $?"
    cmp -s "$work/$name.out" "$work/$name.bare" || fail "$option: differs without a display"
done
sed 's/^/help: /' "$work/help.out"
grep -q '^usage: velmorashine \[--help | --version\]$' "$work/help.out" || fail "no usage line"
grep -q 'Escape' "$work/help.out" || fail "--help does not say how to end the show"
grep -q "read from $(dirname "$(readlink -f "$VELMORA_PROGRAM")")/music.xm;" "$work/help.out" ||
    fail "--help does not say where the music is read from"
grep -q 'velmorashine-capture' "$work/help.out" || fail "--help does not name the capture tool"
grep -qx 'velmorashine [0-9][0-9.]*' "$work/version.out" || fail "version: $(cat "$work/version.out")"

# An answer that cannot be written, from the program and the 64k file: status 1 and one
# line saying why (a closed standard output is opened on /dev/null, where the answer
# would vanish), or status 1 alone when standard error is closed too.
program64k=$(dirname "$VELMORA_PROGRAM")/velmorashine-64k
for program in "$VELMORA_PROGRAM" "$program64k"; do
    name=$(basename "$program")
    while IFS='|' read -r option redirection reason; do
        status=0
        eval "\"\$program\" $option 2>\"\$work/unwritten.err\" $redirection" || status=$?
        [ "$status" -eq 1 ] || fail "$name $option $redirection: exit status $status"
        line=${reason:+"$name: cannot write to standard output: $reason"}
        [ "$(cat "$work/unwritten.err")" = "$line" ] ||
            fail "$name $option $redirection: $(cat "$work/unwritten.err")"
        echo "$name $option $redirection: status 1${line:+, $line}"
    done <<EOF
--help|>/dev/full|No space left on device
--version|>/dev/full|No space left on device
--help|>&-|Bad file descriptor
--version|>&-|Bad file descriptor
--help|>&- 2>&-|
EOF
done

run other --frobnicate -h help
[ "$status" -eq 0 ] || fail "other arguments: exit status $status"
[ "$(swaps other)" -eq 245 ] || fail "other arguments: $(swaps other) swaps, expected the whole show"
echo "ok"
