# Without a playable music.xm beside the program, nothing is printed (on either stream)
# and the whole show runs: no file, an empty one, random bytes, a truncated module, a
# directory of that name, a FIFO (whose open would block), a link to /dev/zero, and a WAV
# renamed (which the mixer would otherwise decode).
. "$(dirname "$0")/common.sh"
: "${VELMORA_MAKE_XM:?}"
"$VELMORA_MAKE_XM" bursts "$work/good.xm"
for kind in none empty random truncated directory fifo zero wav; do
    mkdir "$work/$kind"
    cp "$VELMORA_PROGRAM" "$work/$kind/velmorashine"
    case $kind in
    empty) : >"$work/$kind/music.xm" ;;
    random) head -c 4096 /dev/urandom >"$work/$kind/music.xm" ;;
    truncated) head -c 400 "$work/good.xm" >"$work/$kind/music.xm" ;;
    directory) mkdir "$work/$kind/music.xm" ;;
    fifo) mkfifo "$work/$kind/music.xm" ;;
    zero) ln -s /dev/zero "$work/$kind/music.xm" ;;
    wav) sox -n -r 22050 -c 1 -t wav "$work/$kind/music.xm" synth 1 sine 440 ;;
    esac
    show $kind "$work/$kind/velmorashine" VELMORA_TICK_STEP=5000
    [ "$status" -eq 0 ] || fail "$kind: exit status $status"
    [ "$(swaps $kind)" -eq 49 ] || fail "$kind: $(swaps $kind) swaps, expected 49 (frames every 5 s)"
    [ ! -s "$work/$kind.out" ] || fail "$kind: printed $(cat "$work/$kind.out")"
    [ ! -s "$work/$kind.err" ] || fail "$kind: printed $(cat "$work/$kind.err")"
done
echo "ok: silent and complete without a playable module"
