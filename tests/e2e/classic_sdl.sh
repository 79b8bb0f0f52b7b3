# Under classic SDL 1.2 (Debian's libsdl1.2debian, which the package still accepts) the
# program shows what it shows under sdl12-compat, pixel for pixel: full screen on a
# 1280x1024 screen the picture scaled to 1280x960 between black bars (not a 640x480
# island in the middle of a black screen), and a 640x480 window. Without a sound card
# it prints one audio line, the one the manual page quotes. Classic SDL is fetched with apt-get download and unpacked
# into the build directory once; the test is skipped, saying why, where it cannot be had.
# The clock is frozen at 51500 ms (scene 2) and the program held after its 30th swap.
#   (run on a 1280x1024 screen)
. "$(dirname "$0")/common.sh"
: "${VELMORA_BUILD_DIR:?}" "${VELMORA_SOURCE_DIR:?}" "${VELMORA_CAPTURE:?}"
skip() {
    echo "SKIP: $*"
    exit 77
}

classic="$VELMORA_BUILD_DIR/classic-sdl"
lib=$(find "$classic" -name 'libSDL-1.2.so.0' 2>/dev/null | head -n 1)
if [ -z "$lib" ]; then
    command -v apt-get >/dev/null || skip "apt-get is not installed: no classic SDL 1.2 to try"
    mkdir -p "$work/fetch"
    (cd "$work/fetch" && apt-get download libsdl1.2debian) >"$work/fetch.log" 2>&1 ||
        skip "classic SDL 1.2 could not be fetched: $(grep -v '^W:' "$work/fetch.log" | tail -n 1)"
    rm -rf "$classic.new"
    dpkg-deb -x "$work"/fetch/libsdl1.2debian_*.deb "$classic.new"
    rm -rf "$classic"
    mv "$classic.new" "$classic"
    lib=$(find "$classic" -name 'libSDL-1.2.so.0' | head -n 1)
    [ -n "$lib" ] || fail "libsdl1.2debian holds no libSDL-1.2.so.0"
fi
missing=$(ldd "$lib" | awk '/not found/ { print $1 }' | tr '\n' ' ')
[ -z "$missing" ] || skip "classic SDL 1.2 needs libraries that are not installed: $missing"
libdir=$(dirname "$lib")

screen=$(xwininfo -root | awk '/-geometry/ { print $2 }')
[ "$screen" = 1280x1024+0+0 ] || fail "the screen is $screen, not 1280x1024"

# shot NAME LIBDIR [OPTION...]: the screen (full screen) or the window, held at the
# 30th swap, into $work/NAME.png; Escape then ends the program, which must exit 0.
shot() {
    name=$1
    dir=$2
    shift 2
    rm -f "$work/paused" "$work/go"
    env LD_LIBRARY_PATH="$dir" SDL_AUDIODRIVER=dummy LD_PRELOAD="$VELMORA_SHIM" \
        VELMORA_TICK_FREEZE=51500 VELMORA_PAUSE_AT=30 VELMORA_PAUSE_DIR="$work" \
        timeout -k 5 "$(left)" "$VELMORA_PROGRAM" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    waitfor "$work/paused" $pid
    window=$(xwininfo -root -tree | grep '"Velmorashine"' | head -n 1)
    echo "$name: $window"
    id=$(echo "$window" | awk '{ print $1 }')
    case " $* " in
    *" --window "*) import -window "$id" "$work/$name.png" ;;
    *) import -window root "$work/$name.png" ;;
    esac
    touch "$work/go"
    # Without a window manager nobody gives a window the keyboard: the test does.
    xdotool windowfocus "$id" key Escape
    status=0
    wait $pid || status=$?
    [ "$status" -eq 0 ] || fail "$name: exit status $status after Escape"
}

# differing A B: how many pixels of two pictures differ.
differing() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

shot compat-full ""
shot classic-full "$libdir"
n=$(differing "$work/compat-full.png" "$work/classic-full.png")
echo "full screen: $n pixels differ between sdl12-compat and classic SDL"
[ "$n" = 0 ] || fail "full screen, classic SDL shows another screen than sdl12-compat ($n pixels)"

# The screen is the whole frame scaled to 1280x960, between black bars of 32 rows.
"$VELMORA_CAPTURE" --fps 4 --at 51500 --out "$work/still" 2>"$work/capture.err" ||
    fail "capture: $(cat "$work/capture.err")"
convert "$work/still/051500.png" -filter Triangle -resize '1280x960!' "$work/scaled.png"
convert "$work/classic-full.png" -crop 1280x960+0+32 +repage "$work/middle.png"
out=$(compare -metric PAE "$work/middle.png" "$work/scaled.png" null: 2>&1 || true)
d=$(awk -v s="$out" 'BEGIN { n = split(s, a, /[()]/); printf "%d\n", a[2] * 255 + 0.5 }')
echo "classic SDL, full screen: the picture against the still scaled to 1280x960: largest channel difference $d"
[ "$d" -le 2 ] || fail "classic SDL, full screen: the screen is not the whole frame scaled (difference $d)"
for bar in 1280x32+0+0 1280x32+0+992; do
    lightest=$(convert "$work/classic-full.png" -crop "$bar" +repage -format '%[fx:int(maxima*255)]' info:)
    [ "$lightest" -eq 0 ] || fail "classic SDL, full screen: the bar $bar is not black ($lightest)"
done

shot compat-window "" --window
shot classic-window "$libdir" --window
n=$(differing "$work/compat-window.png" "$work/classic-window.png")
echo "640x480 window: $n pixels differ between sdl12-compat and classic SDL"
[ "$n" = 0 ] || fail "in a window, classic SDL draws another picture than sdl12-compat ($n pixels)"

# SDL's default audio driver, no sound card here: one line (its words are classic SDL's).
status=0
env -u SDL_AUDIODRIVER LD_LIBRARY_PATH="$libdir" LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=5000 \
    timeout -k 5 "$(left)" "$VELMORA_PROGRAM" >"$work/audio.out" 2>"$work/audio.err" || status=$?
[ "$status" -eq 0 ] || fail "classic SDL, default audio driver: exit status $status"
lines=$(cat "$work/audio.out" "$work/audio.err" | wc -l)
if [ "$lines" -eq 0 ]; then
    echo "classic SDL: the sound device opened here; no audio line to see"
else
    [ "$lines" -eq 1 ] && grep -q '^Unable to initialize audio: .' "$work/audio.out" ||
        fail "classic SDL, default audio driver: $(cat "$work/audio.out" "$work/audio.err")"
    echo "classic SDL without a sound card: $(cat "$work/audio.out")"
    # The manual page quotes it.
    grep -qF "$(cat "$work/audio.out")" "$VELMORA_SOURCE_DIR/packaging/velmorashine.6" ||
        fail "the manual page does not say what classic SDL prints: $(cat "$work/audio.out")"
fi
echo "ok"
