# --help and --version answer on standard output with status 0 and open no window, with
# or without a display; an answer that cannot be written (a full disk, a closed standard
# output) is an error, also from the 64k file; a known option with a bad value is one line
# on standard error and status 2, without a window; any other argument is ignored and the
# show runs.
. "$(dirname "$0")/common.sh"
# run NAME ARGUMENT...: as show, with the program's arguments.
run() {
    name=$1
    shift
    status=0
    env SDL_AUDIODRIVER=dummy VELMORA_SWAP_LOG="$work/$name.swaps" LD_PRELOAD="$VELMORA_SHIM" \
        VELMORA_TICK_STEP=1000 timeout -k 5 "$(left)" "$VELMORA_PROGRAM" "$@" \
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
grep -qx 'usage: velmorashine \[--window \[WxH\]\] \[--size WxH | --size screen\] | --help | --version' \
    "$work/help.out" || fail "no usage line"
for option in '--window \[WxH\]' '--size WxH' '--size screen'; do
    grep -q "^  $option " "$work/help.out" || fail "--help does not explain $option"
done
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

# Bad values: the option's name leads the one line.
while IFS='|' read -r option arguments; do
    # shellcheck disable=SC2086
    run bad $arguments
    [ "$status" -eq 2 ] || fail "$arguments: exit status $status"
    [ "$(swaps bad)" -eq 0 ] || fail "$arguments: $(swaps bad) swaps"
    [ "$(wc -l <"$work/bad.err")" -eq 1 ] || fail "$arguments: not one line: $(cat "$work/bad.err")"
    grep -q "^velmorashine: $option " "$work/bad.err" || fail "$arguments: $(cat "$work/bad.err")"
    echo "$arguments: $(cat "$work/bad.err")"
done <<EOF
--size|--size
--size|--size 1000x480
--size|--size 644x483
--size|--size screenful
--size|--size 640x480 --size 800x600
--window|--window 0x480
--window|--window 12x
--window|--window 800x600 --window
--size|--window 800x600 --size 1280x960
EOF

run other --frobnicate -h help
[ "$status" -eq 0 ] || fail "other arguments: exit status $status"
[ "$(swaps other)" -eq 245 ] || fail "other arguments: $(swaps other) swaps, expected the whole show"
echo "ok"
