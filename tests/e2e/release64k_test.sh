#!/bin/sh
# velmorashine-64k against the normal build: the same show from one small file.
# usage: release64k_test.sh CASE BUILD
#   size      the file holds at most 65,536 bytes and needs only the show's libraries
#   damaged   a copy cut short or with one byte changed says so in one line, status 1
#   pictures  the same stills from both programs under Xvfb, one or two in every scene
#   uploads   the font texture both upload is the same; the module the 64k file composes
#             is build/app/music.xm byte for byte
#   sound     SDL's disk audio driver writes the same bytes for both over the first 30 s
#   memory    runs from a memory file with /tmp mounted noexec and leaves nothing behind,
#             also when killed
#   window    --window 1280x960: both windows are of class velmorashine (not the memory
#             file's name) and show the same picture
# Exit 77 means skipped.
set -u
# The programs' own time limit: within the test's CTest timeout, however slow the machine.
limit=$(( ${VELMORA_TEST_TIMEOUT:-600} * 9 / 10 ))
deadline=$(( $(date +%s) + limit ))
case_name=$1
build=$2
packed=$build/app/velmorashine-64k
normal=$build/app/velmorashine
shim=$build/tests/shims/libtickshim.so

# The memory case runs in a mount namespace of its own with a fresh /tmp mounted noexec,
# where that is permitted.
if [ "$case_name" = memory ]; then
    if [ "${VELMORA_PRIVATE_TMP:-}" != 1 ]; then
        why=$(unshare -m --propagation private true 2>&1) || {
            echo "SKIP: no private mount namespace (${why:-unshare -m failed})" >&2
            exit 77
        }
        exec unshare -m --propagation private env VELMORA_PRIVATE_TMP=1 sh "$0" "$@"
    fi
    # The build may itself lie under /tmp: the files the case runs stay reachable through
    # descriptors opened before the fresh /tmp hides them.
    exec 3<"$packed" 4<"$shim"
    packed=/proc/$$/fd/3 shim=/proc/$$/fd/4
    mount -t tmpfs -o noexec,mode=1777 tmpfs /tmp || { echo "FAIL: cannot mount /tmp" >&2; exit 1; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -x "$packed" ] || fail "no $packed"

xvfb() {
    xvfb-run -a -s "-screen 0 640x480x24" "$@"
}

case $case_name in

size)
    size=$(stat -c %s "$packed")
    unpacked=$(stat -c %s "$build/app/64k/velmorashine-64k-unpacked")
    echo "velmorashine-64k: $size bytes (the show inside: $unpacked bytes, stripped)"
    echo "needs: $(readelf -d "$packed" "$build/app/64k/velmorashine-64k-unpacked" |
        sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sort -u | tr '\n' ' ')"
    [ "$size" -le 65536 ] || fail "$size bytes: more than 65,536"
    ;;

damaged)
    # Copies cut short anywhere after the stub's code or with one byte changed, in the
    # show or outside it: the stub checks the file's length and checksum before anything
    # else and says so in one line with status 1 (a copy that got as far as the show
    # would find no display and say something else; one cut inside the show used to end
    # in SIGSEGV).
    stub=$build/app/64k/velmorashine-64k-stub
    stub_size=$(stat -c %s "$stub")
    xz_size=$(stat -c %s "$build/app/64k/velmorashine.xz")
    size=$(stat -c %s "$packed")
    [ "$size" -eq $((stub_size + xz_size)) ] || fail "$size bytes are not the stub and the show"
    # The end of the stub's loaded segments: what must be whole for it to run at all.
    code_end=0
    for end in $(readelf -lW "$stub" | awk '$1 == "LOAD" { print $2 "+" $5 }'); do
        [ $(($end)) -gt $code_end ] && code_end=$(($end))
    done
    first_load_end=$(readelf -lW "$stub" | awk '$1 == "LOAD" { print $2 "+" $5; exit }')
    section() {
        readelf -SW "$stub" | sed -n 's/^ *\[ *[0-9]*\] //p' | awk -v s="$1" '$1 == s { print "0x" $4 }'
    }
    shoff=$(readelf -hW "$stub" | awk '/Start of section headers/ { print $5 }')
    seal=$(LC_ALL=C grep -obUa VMSeal64 "$packed" | cut -d: -f1)
    [ "$(echo "$seal" | wc -w)" -eq 1 ] || fail "not one seal in $packed: $seal"
    damaged="velmorashine-64k: cannot decompress: the show's data is damaged"
    # copy KIND AT: the file cut to AT bytes, with the byte at AT changed, or one longer.
    copy() {
        case $1 in
        cut) head -c "$2" "$packed" >"$work/copy" ;;
        change)
            cp "$packed" "$work/copy"
            byte=$(od -A n -t u1 -j "$2" -N 1 "$packed" | tr -d ' ')
            printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
                dd of="$work/copy" bs=1 seek="$2" conv=notrunc 2>/dev/null
            ;;
        append) cp "$packed" "$work/copy" && printf '\0' >>"$work/copy" ;;
        esac
        chmod +x "$work/copy"
        cmp -s "$packed" "$work/copy" && fail "$1 at $2: the copy was not changed"
    }
    run_copy() {
        status=0
        env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout $limit "$1" \
            >"$work/out" 2>"$work/err" || status=$?
    }
    run_copy "$packed"
    grep -q '^velmorashine-64k: no display could be opened' "$work/err" ||
        fail "the whole file did not reach the show: status $status: $(cat "$work/err")"
    while IFS='|' read -r label kind at; do
        copy "$kind" "$((at))"
        run_copy "$work/copy"
        [ "$status" -eq 1 ] || fail "$label ($kind at $((at))): status $status: $(cat "$work/err")"
        [ "$(cat "$work/err")" = "$damaged" ] || fail "$label ($kind at $((at))): $(cat "$work/err")"
        [ ! -s "$work/out" ] || fail "$label: wrote $(cat "$work/out")"
        echo "$label ($kind at $((at))): status 1, one line"
    done <<CASES
just after the stub's loaded code|cut|$code_end
inside the stub's section headers|cut|$((stub_size - 1))
the stub alone|cut|$stub_size
one byte of the show|cut|$((stub_size + 1))
inside the show's stream header|cut|$((stub_size + 8))
half the show|cut|$((stub_size + xz_size / 2))
all but the last byte|cut|$((size - 1))
the seal's magic|change|$seal
the seal's offset of the show|change|$((seal + 12))
the seal's length|change|$((seal + 16))
the seal's checksum|change|$((seal + 20))
the stub's unwind tables|change|$(section .eh_frame)
the padding after the stub's code|change|$(($first_load_end))
the stub's section names|change|$(section .shstrtab)
the stub's section headers|change|$((shoff + 70))
the show's stream header|change|$((stub_size + 7))
the middle of the show|change|$((stub_size + xz_size / 2))
the show's last byte|change|$((size - 1))
one byte more|append|$size
CASES
    ;;

pictures)
    # Both programs with a clock stepped 250 ms per reading (swap n shows t = 250 n), the
    # frame-shot shim writing the frames at these moments (it keeps audio closed, so
    # neither program's pictures depend on the audio thread).
    moments="12000 30000 38000 51500 76000 93500 99500 112500 119500 125500 138500 152000
             165500 171500 185000 198750 215000 234500"
    swaps=$(for t in $moments; do printf '%d,' $((t / 250)); done)
    for program in "$normal" "$packed"; do
        name=$(basename "$program")
        mkdir "$work/$name"
        SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=250 VELMORA_SHOT_SWAPS=$swaps \
            VELMORA_SHOT_DIR="$work/$name" \
            LD_PRELOAD="$shim $build/tests/shims/libcapture_frameshot.so" \
            xvfb timeout $limit "$program" >/dev/null 2>&1 || fail "$name failed under Xvfb"
    done
    for t in $moments; do
        shot=swap-$((t / 250)).ppm
        [ -f "$work/velmorashine/$shot" ] || fail "the normal build did not reach $t ms"
        [ -f "$work/velmorashine-64k/$shot" ] || fail "the 64k file did not reach $t ms"
        cmp -s "$work/velmorashine/$shot" "$work/velmorashine-64k/$shot" ||
            fail "the frames at $t ms differ"
        # A frame of only white would make the comparison empty.
        [ "$(convert "$work/velmorashine/$shot" -format '%[fx:round(255*minima)]' info:)" -lt 250 ] ||
            fail "nothing drawn at $t ms"
        echo "$t ms: the same $(stat -c %s "$work/velmorashine/$shot") bytes"
    done
    ;;

window)
    # Each held after the swap that shows 51500 ms (scene 2) while its window is taken,
    # then ended with Escape.
    for program in "$normal" "$packed"; do
        name=$(basename "$program")
        dir=$work/$name
        mkdir "$dir"
        cat >"$dir/look.sh" <<EOF
SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=250 VELMORA_PAUSE_AT=206 VELMORA_PAUSE_DIR="$dir" \\
    LD_PRELOAD="$shim" timeout $limit "$program" --window 1280x960 >/dev/null 2>&1 &
pid=\$!
while [ ! -e "$dir/paused" ]; do
    state=\$(cut -d" " -f3 /proc/\$pid/stat 2>/dev/null || echo gone)
    case \$state in gone | Z) echo "$name ended before its pause" >&2; exit 1 ;; esac
    sleep 0.05
done
id=\$(xwininfo -root -tree | awk '/"Velmorashine"/ { print \$1; exit }')
xprop -id "\$id" WM_CLASS >"$dir/class"
import -window "\$id" "$dir/shot.png"
touch "$dir/go"
xdotool key Escape
wait \$pid
EOF
        xvfb-run -a -s "-screen 0 1280x960x24" sh "$dir/look.sh" || fail "$name failed under Xvfb"
        class=$(cat "$dir/class")
        echo "$name: $class"
        [ "$class" = 'WM_CLASS(STRING) = "velmorashine", "velmorashine"' ] ||
            fail "$name's window class: $class"
    done
    [ "$(identify -format '%wx%h' "$work/velmorashine/shot.png")" = 1280x960 ] ||
        fail "the window is not 1280x960"
    d=$(compare -metric AE "$work/velmorashine/shot.png" "$work/velmorashine-64k/shot.png" \
        null: 2>&1 || true)
    [ "$d" = 0 ] || fail "the two windows differ in $d pixels"
    echo "the same 1280x960 window from both"
    ;;

uploads)
    # A short run of each (the first frame is at 245 s), audio to SDL's dummy driver so
    # the music is loaded. music.xm beside the normal program is the build's.
    for program in "$normal" "$packed"; do
        name=$(basename "$program")
        mkdir "$work/$name"
        SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=122500 VELMORA_DUMP_DIR="$work/$name" \
            LD_PRELOAD="$shim $build/tests/shims/libupload_dump.so" \
            xvfb timeout $limit "$program" >"$work/$name.out" 2>&1 || fail "$name failed"
    done
    for name in velmorashine velmorashine-64k; do
        [ -f "$work/$name/texture-1" ] || fail "$name uploaded no texture"
        [ ! -e "$work/$name/texture-2" ] || fail "$name uploaded more than one texture"
        [ -f "$work/$name/memory-1" ] || fail "$name handed no module to the mixer"
    done
    cmp "$work/velmorashine/texture-1" "$work/velmorashine-64k/texture-1" ||
        fail "the font textures differ"
    echo "font texture: the same $(stat -c %s "$work/velmorashine/texture-1") bytes"
    cmp "$build/app/music.xm" "$work/velmorashine-64k/memory-1" ||
        fail "the composed module is not music.xm"
    cmp "$build/app/music.xm" "$work/velmorashine/memory-1" ||
        fail "the normal build did not play music.xm"
    echo "module: music.xm's $(stat -c %s "$build/app/music.xm") bytes from both"
    ;;

sound)
    # Both at once, in real time (the disk driver writes as the device would play), the
    # show held on a blank frame by the tick shim, which hands SDL's and the mixer's own
    # tick readings through unchanged, so only the picture's clock is held. (With
    # SDL_DISKAUDIODELAY=0 the driver would also write the silence before the music as
    # fast as it can, some 35 MB a second.) The mixer writes silence from the moment the
    # device opens until the music starts, which depends on how fast the scenes were
    # built; the music itself must be the same bytes. 44100 Hz, 16-bit stereo: 176400
    # bytes a second.
    second=176400
    # SIGTERM ends a program as a window close request would.
    for program in "$normal" "$packed"; do
        name=$(basename "$program")
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" VELMORA_TICK_FREEZE=244500 \
            LD_PRELOAD="$shim" xvfb-run -a -s "-screen 0 640x480x24" \
            sh -c 'echo $$ >"$0.pid" && exec timeout "$2" "$1"' "$work/$name" "$program" "$limit" \
            >"$work/$name.log" 2>&1 &
    done
    # The offset of the first sound in FILE, in whole frames; empty while there is none.
    first_sound() {
        [ -s "$1" ] || return 0
        cmp "$1" /dev/zero 2>/dev/null | awk '/differ/ { gsub(",", "", $5); print int(($5 - 1) / 4) * 4 }'
    }
    heard=0
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.1
        heard=0
        for name in velmorashine velmorashine-64k; do
            start=$(first_sound "$work/$name.raw")
            [ -n "$start" ] || continue
            [ "$(stat -c %s "$work/$name.raw")" -ge $((start + 30 * second + 8192)) ] &&
                heard=$((heard + 1))
        done
        [ $heard -eq 2 ] && break
    done
    for name in velmorashine velmorashine-64k; do
        [ -s "$work/$name.pid" ] && kill -TERM "$(cat "$work/$name.pid")" 2>/dev/null
    done
    wait
    [ $heard -eq 2 ] || fail "no 30 s of music from both (see $work)"
    a=$(first_sound "$work/velmorashine.raw")
    b=$(first_sound "$work/velmorashine-64k.raw")
    echo "music starts after $((a / second)).$((a % second * 100 / second)) s and" \
         "$((b / second)).$((b % second * 100 / second)) s of silence"
    cmp -n $((30 * second)) -i "$a:$b" "$work/velmorashine.raw" "$work/velmorashine-64k.raw" ||
        fail "the sound differs within the first 30 s"
    rms=$(dd if="$work/velmorashine.raw" bs=4 skip=$((a / 4)) count=$((30 * second / 4)) 2>/dev/null |
        sox -t raw -r 44100 -e signed-integer -b 16 -B -c 2 - -n stats 2>&1 |
        awk '/^RMS lev dB/ { print $4 }')
    echo "30 s of the same $((30 * second)) bytes, RMS $rms dB"
    awk -v r="$rms" 'BEGIN { exit !(r > -40) }' || fail "the compared sound is silent"
    ;;

memory)
    cp /bin/true "$work/true" && "$work/true" 2>/dev/null && fail "/tmp is not noexec"
    mkdir "$work/home" "$work/cwd" "$work/go"
    # Held after its first frame: it runs from a memory file; then killed outright.
    cat >"$work/run.sh" <<'SCRIPT'
    ls -A /tmp >"$1/before"
    cd "$1/cwd"
    HOME="$1/home" TMPDIR=/tmp SDL_AUDIODRIVER=dummy VELMORA_TICK_FREEZE=1000 \
        VELMORA_PAUSE_AT=2 VELMORA_PAUSE_DIR="$1/go" LD_PRELOAD="$3" "$2" >"$1/out" 2>&1 &
    pid=$!
    while [ ! -e "$1/go/paused" ] && [ "$(date +%s)" -lt "$4" ] && [ -e "/proc/$pid" ]; do
        sleep 0.05
    done
    readlink "/proc/$pid/exe" >"$1/exe"
    kill -KILL $pid
    wait $pid
    echo "status $?" >"$1/killed"
    ls -A /tmp >"$1/after"
SCRIPT
    xvfb sh "$work/run.sh" "$work" "$packed" "$shim" "$deadline"
    [ -e "$work/go/paused" ] || fail "the show did not reach its first frame: $(cat "$work/out")"
    echo "running as $(cat "$work/exe"); killed: $(cat "$work/killed")"
    case $(cat "$work/exe") in /memfd:velmorashine*) ;; *) fail "not run from a memory file" ;; esac
    diff "$work/before" "$work/after" || fail "files were left in /tmp"
    left=$(cd "$work" && find home cwd -mindepth 1)
    [ -z "$left" ] || fail "files were left behind: $left"
    echo "ok: /tmp noexec, nothing left behind"
    ;;

*)
    fail "unknown case $case_name"
    ;;
esac
