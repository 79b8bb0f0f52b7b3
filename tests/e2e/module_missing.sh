# Without a playable music.xm beside the program the whole show runs silently. A missing
# module goes without a word; one that is refused (an empty file, random bytes, a
# truncated module, a directory of that name, a FIFO whose open would block, a link to
# /dev/zero, a WAV renamed, which the mixer would otherwise decode, a file too large)
# gets one line on standard error naming the file and the reason, and nothing else.
. "$(dirname "$0")/common.sh"
: "${VELMORA_MAKE_XM:?}"
"$VELMORA_MAKE_XM" bursts "$work/good.xm"
while IFS='|' read -r kind reason; do
    mkdir "$work/$kind"
    cp "$VELMORA_PROGRAM" "$work/$kind/velmorashine"
    module=$work/$kind/music.xm
    case $kind in
    empty) : >"$module" ;;
    random) head -c 4096 /dev/urandom >"$module" ;;
    truncated) head -c 400 "$work/good.xm" >"$module" ;;
    directory) mkdir "$module" ;;
    fifo) mkfifo "$module" ;;
    zero) ln -s /dev/zero "$module" ;;
    wav) sox -n -r 22050 -c 1 -t wav "$module" synth 1 sine 440 ;;
    large) truncate -s 33M "$module" ;;
    esac
    show $kind "$work/$kind/velmorashine" VELMORA_TICK_STEP=5000
    [ "$status" -eq 0 ] || fail "$kind: exit status $status"
    [ "$(swaps $kind)" -eq 49 ] || fail "$kind: $(swaps $kind) swaps, expected 49 (frames every 5 s)"
    [ ! -s "$work/$kind.out" ] || fail "$kind: printed $(cat "$work/$kind.out")"
    if [ "$kind" = none ]; then
        [ ! -s "$work/$kind.err" ] || fail "$kind: printed $(cat "$work/$kind.err")"
        echo "$kind: silent, no word"
        continue
    fi
    [ "$(wc -l <"$work/$kind.err")" -eq 1 ] || fail "$kind: printed $(cat "$work/$kind.err")"
    grep -q "^velmorashine: $module: $reason.*; the show runs silently\$" "$work/$kind.err" ||
        fail "$kind: $(cat "$work/$kind.err")"
    echo "$kind: $(cat "$work/$kind.err")"
done <<CASES
none|
empty|not an XM module the reader accepts: .
random|not an XM module the reader accepts: .
truncated|not an XM module the reader accepts: .
directory|a directory, not a module file
fifo|a FIFO, not a module file
zero|a device, not a module file
wav|not an XM module the reader accepts: .
large|larger than 32 MiB
CASES
echo "ok: silent and complete without a playable module, a refused one named with its reason"
