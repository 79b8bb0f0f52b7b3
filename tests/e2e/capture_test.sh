#!/bin/bash
# End-to-end checks of velmorashine-capture. One case per CTest test:
#   capture_test.sh CASE BUILD_DIR SOURCE_DIR
# CASE: arguments | repeatable | program | video | sheet | interrupt | full_disk | jobs |
# names | directories | limits | hangups | kills. Exit 77 means skipped.
set -u
case_name=$1
build=$2
source=$3
capture=$build/app/velmorashine-capture
program=$build/app/velmorashine
work=$(mktemp -d /tmp/velmorashine-capture-test.XXXXXX)
# Waits end at nine tenths of the test's CTest timeout, however slow the machine.
deadline=$(( $(date +%s) + ${VELMORA_TEST_TIMEOUT:-900} * 9 / 10 ))
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
    done
}

# refused DIR LEFT [PATTERN]: runs the "label|command" lines on standard input; each
# must exit with status 2 and one line on standard error (matching PATTERN) and leave
# exactly LEFT in DIR.
refused() {
    local dir=$1 left=$2 pattern=${3:-.}
    while IFS='|' read -r label args; do
        eval "set -- $args"
        "$@" 2>"$work/stderr"
        status=$?
        [ $status -eq 2 ] || fail "$label: status $status: $(cat "$work/stderr")"
        [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$label: $(cat "$work/stderr")"
        grep -q "$pattern" "$work/stderr" || fail "$label: $(cat "$work/stderr")"
        [ "$(ls -A "$dir")" = "$left" ] || fail "$label: left $(ls -A "$dir")"
        echo "$label: status 2, $(cat "$work/stderr")"
    done
}

# The largest difference of one colour channel between two pictures, 0..255.
largest_difference() {
    local out
    out=$(compare -metric PAE "$1" "$2" null: 2>&1)
    # "12850 (0.196078)": the second number is the fraction of the full range.
    awk -v s="$out" 'BEGIN { n = split(s, a, /[()]/); printf "%d\n", a[2] * 255 + 0.5 }'
}

# Scene moments with something on screen, one per scene, on the 4 frames/s grid, plus
# the 9/10 overlap. 215000 is scene 11's third quarter, whose points continue the C
# library sequence of every earlier frame.
moments="12000 51500 76000 99500 112500 125500 138500 152000 165500 171500 185000 215000 234500"
list=$(echo $moments | tr ' ' ',')

case $case_name in

arguments)
    # Each bad command: one line on standard error, a non-zero status, nothing written (no
    # directory made for --out either).
    mkdir "$work/out" "$work/dir.mp4" "$work/dir.png"
    touch "$work/file"
    long=$(printf 'n%.0s' $(seq 1 252))  # with .mp4 or .png, one more than a name may have
    # A copy of the capture with no music.xm beside it.
    mkdir "$work/bare" && cp "$capture" "$work/bare/"
    # Copies beside a module that cannot be read: a loop of links, a directory.
    mkdir "$work/loop" "$work/dirmod" "$work/dirmod/music.xm"
    cp "$capture" "$work/loop/" && cp "$capture" "$work/dirmod/"
    ln -s music.xm "$work/loop/music.xm"
    while IFS='|' read -r label args; do
        [ -z "$label" ] && continue
        eval "set -- $args"
        "$@" >"$work/stdout" 2>"$work/stderr"
        status=$?
        [ $status -ne 0 ] || fail "$label: exit status 0"
        lines=$(wc -l <"$work/stderr")
        [ "$lines" -eq 1 ] || fail "$label: $lines lines on standard error: $(cat "$work/stderr")"
        grep -q '^velmorashine-capture: ' "$work/stderr" || fail "$label: $(cat "$work/stderr")"
        [ -z "$(ls -A "$work/out")" ] || fail "$label: wrote $(ls "$work/out")"
        case $label in
        "module a loop of links") grep -q 'loop of symbolic links' "$work/stderr" ;;
        "module a directory") grep -q 'is a directory, not the module' "$work/stderr" ;;
        esac || fail "$label: the cause is not named: $(cat "$work/stderr")"
        echo "$label -> $status: $(cat "$work/stderr")"
    done <<EOF
unknown option|"$capture" --frobnicate
nothing to do|"$capture"
time past the end|"$capture" --at 245001 --out "$work/out"
negative time|"$capture" --at -5 --out "$work/out"
time not a number|"$capture" --at 12s --out "$work/out"
one bad time in a list|"$capture" --at 1000,300000 --out "$work/out"
missing value|"$capture" --at
fps zero|"$capture" --fps 0 --at 1000 --out "$work/out"
no workers|"$capture" --jobs 0 --at 1000 --out "$work/out"
workers not a number|"$capture" --jobs many --at 1000 --out "$work/out"
workers with every frame drawn|"$capture" --jobs 2 --draw-all --at 1000 --out "$work/out"
workers for the benchmark|"$capture" --bench --jobs 2
not 4:3|"$capture" --size 1000x480 --at 1000 --out "$work/out"
smaller than the show|"$capture" --size 320x240 --at 1000 --out "$work/out"
larger than the limit|"$capture" --size 99999x99999 --at 1000 --out "$work/out"
size with a blank and a sign|"$capture" --size " 640x+480" --at 1000 --out "$work/out"
time with a sign|"$capture" --at +1000 --out "$work/out"
video given twice|"$capture" --video "$work/out/a.mp4" --video "$work/out/b.mp4"
fps given twice|"$capture" --fps 30 --fps 60 --at 1000 --out "$work/out"
video naming a directory|"$capture" --video "$work/dir.mp4" --to 1000
sheet naming a directory|"$capture" --sheet "$work/dir.png"
video name too long|"$capture" --video "$work/out/$long.mp4" --to 1000
sheet name too long|"$capture" --sheet "$work/out/$long.png"
video under a file|"$capture" --video "$work/file/v.mp4" --to 1000
not memory enough for one process|env VELMORA_CAPTURE_MEMORY=100M "$capture" --at 1000 --out "$work/out"
not memory enough, in a new directory|env VELMORA_CAPTURE_MEMORY=100M "$capture" --at 1000 --out "$work/out/new"
stills without a directory|"$capture" --at 1000
directory is a file|"$capture" --at 1000 --out "$work/file"
directory cannot be made|"$capture" --at 1000 --out /proc/velmorashine-capture
empty range|"$capture" --from 5000 --to 5000 --out "$work/out"
no frame in the range, in a new directory|"$capture" --from 1 --to 16 --out "$work/out/new"
reversed range|"$capture" --from 6000 --to 5000 --out "$work/out"
range without an end|"$capture" --from 5000 --out "$work/out"
two modes|"$capture" --sheet "$work/out/s.png" --bench
sheet with eleven times|"$capture" --sheet "$work/out/s.png" --at 1,2,3,4,5,6,7,8,9,10,11
video with an unknown container|"$capture" --video "$work/out/v.avi"
video without a module|"$work/bare/velmorashine-capture" --video "$work/out/v.mp4" --to 1000
video without ffmpeg|env PATH=/nonexistent "$work/bare/velmorashine-capture" --video "$work/out/v.mp4" --to 1000
module a loop of links|"$work/loop/velmorashine-capture" --video "$work/out/v.mp4" --to 1000
module a directory|"$work/dirmod/velmorashine-capture" --video "$work/out/v.mp4" --to 1000
video in a read-only place|"$capture" --video /proc/v.mp4 --to 1000
EOF
    # --help's answer that cannot be written: status 1 and one line saying why, or status
    # 1 alone when standard error is closed too; written, status 0.
    "$capture" --help >"$work/help" 2>"$work/stderr" || fail "--help: status $?"
    grep -q '^usage: velmorashine-capture ' "$work/help" || fail "--help: $(cat "$work/help")"
    [ ! -s "$work/stderr" ] || fail "--help: $(cat "$work/stderr")"
    while IFS='|' read -r redirection reason; do
        status=0
        eval "\"\$capture\" --help 2>\"\$work/stderr\" $redirection" || status=$?
        line=${reason:+"velmorashine-capture: cannot write to standard output: $reason"}
        [ $status -eq 1 ] || fail "--help $redirection: status $status"
        [ "$(cat "$work/stderr")" = "$line" ] || fail "--help $redirection: $(cat "$work/stderr")"
        echo "--help $redirection -> 1${line:+: $line}"
    done <<EOF
>/dev/full|No space left on device
>&-|Bad file descriptor
>&- 2>&-|
EOF
    ;;

repeatable)
    # The same stills twice, in one process and by workers, give the same bytes; a still
    # equals the same frame of a sequence, and the frames skipped or discarded before a
    # still change nothing: with every earlier frame drawn in full the still is the same.
    "$capture" --jobs 1 --fps 4 --at "$list" --out "$work/a" 2>"$work/log" || fail "stills run a"
    # The frames drawn only for the pictures after them are counted as such.
    grep -q '^stills: drew [0-9]* frames for 13 pictures in ' "$work/log" ||
        fail "progress: $(cat "$work/log")"
    echo "progress: $(tail -n 1 "$work/log")"
    "$capture" --fps 4 --at "$list" --out "$work/b" 2>"$work/log" || fail "stills run b"
    for t in $moments; do
        name=$(printf '%06d.png' "$t")
        cmp -s "$work/a/$name" "$work/b/$name" || fail "$name differs between one process and workers"
    done
    "$capture" --fps 4 --from 165500 --to 166000 --out "$work/seq" 2>/dev/null ||
        fail "sequence run"
    [ "$(ls "$work/seq" | wc -l)" -eq 2 ] || fail "165500 <= t < 166000 at 4/s is two frames"
    cmp -s "$work/seq/frame-00000.png" "$work/a/165500.png" ||
        fail "the sequence's first frame is not the still at 165500"
    "$capture" --fps 4 --at 76000 --out "$work/alone" 2>/dev/null || fail "single still run"
    cmp -s "$work/alone/076000.png" "$work/a/076000.png" ||
        fail "the still at 76000 differs when it is the only one"
    "$capture" --fps 4 --draw-all --at "$list" --out "$work/all" 2>/dev/null ||
        fail "draw-all run"
    for t in $moments; do
        name=$(printf '%06d.png' "$t")
        cmp -s "$work/all/$name" "$work/a/$name" ||
            fail "$name differs when every earlier frame is drawn in full"
    done
    echo "stills at $list: identical in two runs, alone, in a sequence and with every frame drawn"
    ;;

program)
    # The real program under Xvfb with a stepped clock: 250 ms per tick reading, so its
    # swap n (n >= 2; 1 is the waiting frame) shows t = 250 n exactly (the tick readings
    # are whole multiples of 1/4 second, exact in float), the frame times of the capture
    # at 4 frames/s. The frame-shot shim writes those frames and keeps audio closed.
    need xvfb-run compare
    [ -x "$program" ] || fail "no program at $program"
    mkdir "$work/bin" "$work/shots"
    cp "$program" "$work/bin/"  # no music.xm beside the copy
    swaps=$(for t in $moments; do printf '%d,' $((t / 250)); done)
    SDL_AUDIODRIVER=dummy VELMORA_TICK_STEP=250 VELMORA_SHOT_SWAPS=$swaps \
        VELMORA_SHOT_DIR=$work/shots \
        LD_PRELOAD="$build/tests/shims/libtickshim.so $build/tests/shims/libcapture_frameshot.so" \
        xvfb-run -a -s "-screen 0 640x480x24" "$work/bin/velmorashine" >/dev/null 2>&1 ||
        fail "the program failed under Xvfb"
    "$capture" --fps 4 --at "$list" --out "$work/stills" 2>/dev/null || fail "capture failed"
    sed 's/^/program: /' "$work/shots/gl-info.txt"
    worst=0
    for t in $moments; do
        shot=$work/shots/swap-$((t / 250)).ppm
        [ -f "$shot" ] || fail "the program did not reach $t ms"
        d=$(largest_difference "$work/stills/$(printf '%06d' "$t").png" "$shot")
        echo "$t ms: largest channel difference $d"
        [ "$d" -gt "$worst" ] && worst=$d
    done
    echo "largest difference over all moments: $worst"
    # Both are Mesa's llvmpipe drawing into a framebuffer object of the same formats.
    [ "$worst" -le 0 ] || fail "the stills differ from the program's window by up to $worst"
    ;;

video)
    # A five-second video in each format: its duration, frame count and a sounding audio
    # track, and the estimate as its first line. The module is a tiny one written here,
    # beside a copy of the capture.
    need ffprobe ffmpeg sox
    mkdir "$work/bin"
    cp "$capture" "$work/bin/"
    "$build/tests/fixtures/make_test_xm" tone "$work/bin/music.xm" || fail "cannot write the module"
    for format in mp4 mkv webm; do
        video=$work/five.$format
        "$work/bin/velmorashine-capture" --video "$video" --from 160000 --to 165000 \
            2>"$work/log" || fail "$format: $(cat "$work/log")"
        [ -z "$(ls -A "$work" | grep '\.part$')" ] || fail "$format: a partial file is left"
        # The estimate comes first, before the sound is mixed.
        head -n 1 "$work/log" | grep -q '^video: 300 frames to draw, about [0-9]* s$' ||
            fail "$format: the first line is $(head -n 1 "$work/log")"
        frames=$(ffprobe -v error -count_frames -select_streams v:0 \
            -show_entries stream=nb_read_frames -of csv=p=0 "$video")
        duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
        size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
            -of csv=p=0 "$video")
        streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$video" |
            sort | tr '\n' ' ')
        echo "$format: $frames frames, $duration s, $size, streams: $streams"
        [ "$frames" = 300 ] || fail "$format: $frames frames, not 300"
        [ "$size" = "640,480" ] || fail "$format: frame size $size"
        [ "$streams" = "audio video " ] || fail "$format: streams $streams"
        awk -v d="$duration" 'BEGIN { exit !(d > 4.98 && d < 5.05) }' ||
            fail "$format: duration $duration s"
        ffmpeg -v error -i "$video" -vn -ac 2 -ar 44100 -y "$work/sound.wav" ||
            fail "$format: cannot decode the sound"
        rms=$(sox "$work/sound.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
        seconds=$(soxi -D "$work/sound.wav")
        echo "$format: sound $seconds s, RMS $rms dB"
        awk -v r="$rms" 'BEGIN { exit !(r > -40) }' || fail "$format: silent (RMS $rms dB)"
        awk -v d="$seconds" 'BEGIN { exit !(d > 4.95 && d < 5.1) }' ||
            fail "$format: sound lasts $seconds s"
    done
    # Names ffmpeg would read as a protocol or an option are plain files.
    mkdir "$work/names"
    for name in pipe:1.mkv file:x.mp4 -y.mp4; do
        (cd "$work/names" && "$work/bin/velmorashine-capture" --video "$name" --from 160000 \
            --to 160500 >"$work/stdout" 2>"$work/log") || fail "$name: $(cat "$work/log")"
        [ ! -s "$work/stdout" ] || fail "$name: the video went to standard output"
        [ "$(ls -A "$work/names")" = "$name" ] || fail "$name: wrote $(ls -A "$work/names")"
        frames=$(ffprobe -v error -count_frames -select_streams v:0 \
            -show_entries stream=nb_read_frames -of csv=p=0 "file:$work/names/$name")
        [ "$frames" = 30 ] || fail "$name: $frames frames, not 30"
        echo "--video $name: the file $name, $frames frames"
        rm -f -- "$work/names/$name"
    done
    ;;

sheet)
    # Layout and labels: 4 x 3 cells of a 320 x 240 thumbnail over a 28-pixel label, 16
    # pixels apart. Each thumbnail is its still at half size and not blank (the default
    # moments are ones where each scene is fully drawn), each label has ink.
    need compare convert identify
    # The labels are drawn in the show's font; a placeholder atlas (all zeros, a few
    # hundred bytes of source) draws nothing, so their ink is checked with a real one.
    placeholder_font=no
    if [ "$(wc -c <"$source/draw/font_atlas.cpp")" -lt 10000 ]; then
        placeholder_font=yes
        echo "the font atlas is a placeholder: label ink not checked"
    fi
    "$capture" --fps 4 --sheet "$work/sheet.png" 2>/dev/null || fail "sheet failed"
    size=$(identify -format '%wx%h' "$work/sheet.png")
    [ "$size" = "1360x868" ] || fail "sheet is $size, not 1360x868"
    defaults="12000 51500 76000 99500 112500 125500 138500 152000 165500 185000 205000 234500"
    "$capture" --fps 4 --at "$(echo $defaults | tr ' ' ',')" --out "$work/mid" 2>/dev/null ||
        fail "stills failed"
    s=0
    for t in $defaults; do
        x=$((16 + (s % 4) * 336))
        y=$((16 + (s / 4) * 284))
        convert "$work/sheet.png" -crop "320x240+$x+$y" +repage "$work/thumb.png"
        convert "$work/mid/$(printf '%06d' "$t").png" -filter box -resize 50% "$work/half.png"
        d=$(largest_difference "$work/thumb.png" "$work/half.png")
        [ "$d" -le 1 ] || fail "scene $((s + 1)): thumbnail differs from its still by $d"
        # Pixels of the thumbnail visibly darker than the white background.
        drawn=$(convert "$work/thumb.png" -colorspace gray -threshold 98% -negate \
            -format '%[fx:mean*w*h]' info:)
        awk -v n="$drawn" 'BEGIN { exit !(n > 200) }' ||
            fail "scene $((s + 1)) at $t ms: the thumbnail is blank ($drawn pixels drawn)"
        ink=$(convert "$work/sheet.png" -crop "320x28+$x+$((y + 240))" -threshold 50% \
            -negate -format '%[fx:mean*w*h]' info:)
        if [ "$placeholder_font" = no ]; then
            awk -v n="$ink" 'BEGIN { exit !(n > 100) }' || fail "scene $((s + 1)): no label ($ink)"
        fi
        # The frame round the thumbnail is grey.
        edge=$(convert "$work/sheet.png" -crop "1x1+$((x - 1))+$((y + 100))" -format '%[fx:int(255*r)]' info:)
        [ "$edge" = 160 ] || fail "scene $((s + 1)): no frame round the thumbnail ($edge)"
        echo "scene $((s + 1)) at $t ms: thumbnail within $d of its still, $drawn pixels drawn," \
            "label $ink dark pixels"
        s=$((s + 1))
    done
    # With --at, a label names the scene its time falls in, not the cell's place: the
    # default moments in reverse order give each cell the label of the mirrored cell.
    if [ "$placeholder_font" = no ]; then
        reversed=$(echo $defaults | tr ' ' '\n' | sort -rn | tr '\n' ',')
        "$capture" --fps 4 --at "${reversed%,}" --sheet "$work/reversed.png" 2>/dev/null ||
            fail "sheet at reversed moments failed"
        for s in 0 1 2 3 4 5 6 7 8 9 10 11; do
            m=$((11 - s))
            label() {
                convert "$1" -crop "320x28+$((16 + ($2 % 4) * 336))+$((16 + ($2 / 4) * 284 + 240))" \
                    +repage "$3"
            }
            label "$work/reversed.png" $s "$work/label-a.png"
            label "$work/sheet.png" $m "$work/label-b.png"
            [ "$(largest_difference "$work/label-a.png" "$work/label-b.png")" -eq 0 ] ||
                fail "cell $((s + 1)) at the moment of scene $((m + 1)) is not labelled as scene $((m + 1))"
        done
        echo "twelve --at times in reverse: each label names the scene of its time"
    fi
    ;;

full_disk)
    # A 300 KiB file system: videos that fill it while ffmpeg writes (in the middle, or
    # only its last writes, which ffmpeg alone would report as success) fail with "no
    # video written" and leave nothing; on a full one every mode refuses before the work.
    need ffmpeg
    mkdir "$work/small" "$work/tmp"
    why=$(mount -t tmpfs -o size=300k tmpfs "$work/small" 2>&1) ||
        { echo "SKIP: cannot mount a small tmpfs here (${why:-mount failed})" >&2; exit 77; }
    trap 'umount "$work/small"; rm -rf "$work"' EXIT
    # The first three fill the disk only in ffmpeg's last writes (each is 5 to 10 % larger
    # than the disk), the last one midway.
    for video in v.mp4:0:10600 v.mkv:0:6900 v.webm:0:10700 v.mkv:30000:45000; do
        IFS=: read -r name from to <<<"$video"
        TMPDIR=$work/tmp "$capture" --video "$work/small/$name" --from "$from" --to "$to" \
            2>"$work/stderr"
        status=$?
        [ $status -eq 1 ] || fail "$name from $from: status $status: $(cat "$work/stderr")"
        [ "$(tail -n 1 "$work/stderr")" = "velmorashine-capture: no video written to $work/small/$name" ] ||
            fail "$name from $from: $(cat "$work/stderr")"
        [ -z "$(ls -A "$work/small" "$work/tmp" | grep -v ':$' | grep .)" ] ||
            fail "$name from $from: left $(ls -A "$work/small" "$work/tmp")"
        echo "$name, $from to $to ms: status 1, nothing left; $(grep -c '^ffmpeg: ' "$work/stderr")" \
            "lines from ffmpeg, the first: $(grep -m 1 '^ffmpeg: ' "$work/stderr")"
    done
    # The sound file does not fit where TMPDIR points.
    TMPDIR=$work/small "$capture" --video "$work/tmp/v.mp4" --from 0 --to 5000 2>"$work/stderr"
    status=$?
    [ $status -eq 1 ] && grep -q 'No space left on device' "$work/stderr" &&
        [ "$(tail -n 1 "$work/stderr")" = "velmorashine-capture: no video written to $work/tmp/v.mp4" ] ||
        fail "TMPDIR full: status $status: $(cat "$work/stderr")"
    [ -z "$(ls -A "$work/small" "$work/tmp" | grep -v ':$' | grep .)" ] ||
        fail "TMPDIR full: left $(ls -A "$work/small" "$work/tmp")"
    echo "TMPDIR full: status 1, nothing left; $(grep -m 1 'No space' "$work/stderr")"
    dd if=/dev/zero of="$work/small/fill" bs=4k 2>/dev/null
    refused "$work/small" fill 'No space left on device' <<EOF
sheet|"$capture" --sheet "$work/small/s.png"
video|"$capture" --video "$work/small/v.mp4"
stills|"$capture" --at 1000 --out "$work/small/shots"
EOF
    ;;

interrupt)
    # SIGINT, SIGTERM and SIGHUP while the soundtrack is mixed, while ffmpeg encodes,
    # while a sequence is written and before the first still in a directory the run made:
    # the tool stops and reaps ffmpeg, removes its partial and temporary files (in
    # TMPDIR) and the directory if nothing was finished in it, says "interrupted" and dies
    # by the signal.
    need ffmpeg
    set -m  # background jobs get their own process group and do not ignore SIGINT
    mkdir "$work/tmp" "$work/out"
    # Waits for a shell condition, polling, until nine tenths of the test's timeout.
    wait_for() {
        while [ "$(date +%s)" -lt "$deadline" ]; do eval "$1" && return 0; sleep 0.1; done
        return 1
    }
    # One process, and workers (each signal also to the whole process group, as a
    # terminal's Ctrl-C sends it: the workers get it too).
    for jobs in 1 3; do
        for phase in mixing encoding sequence starting; do
            for sig in INT TERM HUP; do
                # A fresh file, or the previous run's "mixing" would pass for this one's and
                # the signal would reach the shell's child before it is the tool.
                rm -f "$work/stderr"
                case $phase in
                mixing | encoding)
                    TMPDIR=$work/tmp "$capture" --jobs $jobs --video "$work/out/v.mp4" \
                        --from 175000 --to 195000 2>"$work/stderr" &
                    ;;
                sequence)
                    TMPDIR=$work/tmp "$capture" --jobs $jobs --from 175000 --to 195000 \
                        --out "$work/out/seq" 2>"$work/stderr" &
                    ;;
                starting)
                    TMPDIR=$work/tmp "$capture" --jobs $jobs --at 240000 \
                        --out "$work/out/new" 2>"$work/stderr" &
                    ;;
                esac
                pid=$!
                case $phase in
                mixing) wait_for 'grep -qs mixing "$work/stderr"' ;;
                encoding) wait_for 'ls -A "$work/out" | grep -q "^\.velmorashine-.*\.part$" && pgrep -P $pid ffmpeg >/dev/null' ;;
                sequence) wait_for '[ -n "$(ls "$work/out/seq" 2>/dev/null)" ]' ;;
                starting) wait_for 'grep -qs "frames to draw" "$work/stderr"' ;;
                esac || fail "$phase: the run did not get there: $(cat "$work/stderr")"
                children=$(pgrep -P $pid | tr '\n' ' ')
                if [ $jobs -gt 1 ] && [ $sig = INT ]; then
                    kill -$sig -- -$pid  # set -m: the run leads its own process group
                else
                    kill -$sig $pid
                fi
                wait $pid
                status=$?
                want=$((128 + $(kill -l $sig)))
                [ $status -eq $want ] || fail "--jobs $jobs, $phase, SIG$sig: exit status $status, not $want"
                [ "$(tail -n 1 "$work/stderr")" = "velmorashine-capture: interrupted" ] ||
                    fail "--jobs $jobs, $phase, SIG$sig: $(cat "$work/stderr"; ls -lAR "$work")"
                for child in $children; do
                    [ ! -e /proc/$child ] || fail "--jobs $jobs, $phase, SIG$sig: child $child is still there"
                done
                left=$(cd "$work" && find tmp out -type f \( -path 'out/seq/*' -name 'frame-*.png' -prune -o -print \))
                [ -z "$left" ] || fail "--jobs $jobs, $phase, SIG$sig: left $left"
                [ ! -e "$work/out/new" ] || fail "--jobs $jobs, $phase, SIG$sig: left the directory"
                [ -z "$(ls "$work/out/seq" 2>/dev/null | grep -v '^frame-[0-9]*\.png$')" ] ||
                    fail "--jobs $jobs, $phase, SIG$sig: left $(ls "$work/out/seq")"
                echo "--jobs $jobs, $phase, SIG$sig: status $status, children '${children% }'" \
                    "reaped, nothing left ($(ls "$work/out/seq" 2>/dev/null | wc -l) finished" \
                    "frames kept)"
                rm -rf "$work/out/seq"
            done
        done
    done
    ;;

jobs)
    # Worker processes draw the same files as one process, however the frames are split.
    # The sequence crosses scenes 9, 10, 11 and 12 at 4 frames/s; at 640x480 its chunks
    # of 30 frames start at 167.5 s (scene 9's particles under way), every 7.5 s on, at
    # 212.5 s inside the quarter of scene 11 that continues the C library sequence of
    # the frames before, and at 227.5 s (scene 12's particles under way).
    need ffmpeg
    sequence_with() {  # jobs, directory
        "$capture" --jobs "$1" --fps 4 --from 167500 --to 232000 --out "$2" 2>"$work/log" ||
            fail "sequence with --jobs $1: $(cat "$work/log")"
    }
    sequence_with 1 "$work/one"
    sequence_with 3 "$work/three"
    count=$(ls "$work/one" | wc -l)
    [ "$count" -eq 258 ] || fail "the sequence has $count frames, not 258"
    for f in "$work"/one/*; do
        cmp -s "$f" "$work/three/${f##*/}" || fail "${f##*/} differs between --jobs 1 and 3"
    done
    [ "$(ls "$work/three" | wc -l)" -eq "$count" ] || fail "--jobs 3 wrote other files"
    grep -q "^sequence: 258 frames in " "$work/log" || fail "progress: $(cat "$work/log")"
    echo "167.5 s to 232 s at 4 frames/s: the same $count PNG files with --jobs 1 and 3"

    # The sheet: twelve frames across the show, four of them after remembering scenes.
    for j in 1 4; do
        "$capture" --jobs $j --fps 4 --sheet "$work/sheet-$j.png" 2>"$work/log" ||
            fail "sheet with --jobs $j: $(cat "$work/log")"
    done
    cmp -s "$work/sheet-1.png" "$work/sheet-4.png" || fail "the sheet differs with --jobs 4"
    echo "contact sheet: the same file with --jobs 1 and 4"

    # A video across the end of scene 11 and the start of 12: the same decoded frames
    # and the same sound.
    for j in 1 3; do
        "$capture" --jobs $j --fps 12 --from 222000 --to 230000 --video "$work/v-$j.mkv" \
            2>"$work/log" || fail "video with --jobs $j: $(cat "$work/log")"
        ffmpeg -v error -i "$work/v-$j.mkv" -map 0:v -f framemd5 - | grep -v '^#' \
            >"$work/frames-$j" || fail "cannot decode the video of --jobs $j"
        ffmpeg -v error -i "$work/v-$j.mkv" -map 0:a -f md5 - >"$work/sound-$j"
    done
    [ "$(wc -l <"$work/frames-1")" -eq 96 ] || fail "the video has $(wc -l <"$work/frames-1") frames"
    cmp -s "$work/frames-1" "$work/frames-3" || fail "the video's frames differ with --jobs 3"
    cmp -s "$work/sound-1" "$work/sound-3" || fail "the video's sound differs with --jobs 3"
    echo "222 s to 230 s at 12 frames/s: the same 96 decoded frames and sound with --jobs 1 and 3"

    # The pipe to ffmpeg refers to the frames in the workers' memory: a frame stays as it
    # is until ffmpeg has read it, however slowly. Stand-ins for ffmpeg keep the frames
    # they read. The slow one first waits until the workers have filled their memory
    # with frames and wait themselves, then pauses each time the last 512 KiB of a frame
    # are still in the pipe.
    frame=$((1280 * 960 * 3 / 2))
    mkdir -p "$work/fast" "$work/slow"
    cat >"$work/fast/ffmpeg" <<'EOF'
#!/bin/sh
for a; do last=$a; done
cat >"$FRAMES" && echo frames >"${last#file:}"
EOF
    cat >"$work/slow/ffmpeg" <<EOF
#!/bin/sh
for a; do last=\$a; done
{
    sleep 4
    dd bs=$((frame - 524288)) count=1 iflag=fullblock status=none
    while sleep 0.15 && dd bs=$frame count=1 iflag=fullblock status=none >"\$FRAMES.part" &&
        [ -s "\$FRAMES.part" ]; do
        cat "\$FRAMES.part"
    done
} >"\$FRAMES" && echo frames >"\${last#file:}"
EOF
    chmod +x "$work/fast/ffmpeg" "$work/slow/ffmpeg"
    for speed in fast slow; do
        PATH=$work/$speed:$PATH FRAMES=$work/frames-$speed "$capture" --jobs 2 --fps 12 \
            --size 1280x960 --from 150000 --to 155000 --video "$work/$speed.mkv" 2>"$work/log" ||
            fail "video to the $speed stand-in: $(cat "$work/log")"
    done
    [ "$(stat -c %s "$work/frames-slow")" -eq $((60 * frame)) ] ||
        fail "the slow stand-in read $(stat -c %s "$work/frames-slow") bytes, not 60 frames"
    cmp -s "$work/frames-fast" "$work/frames-slow" ||
        fail "frames changed while ffmpeg read them slowly: $(cmp "$work/frames-fast" "$work/frames-slow")"
    echo "1280x960 through a pipe read slowly: the same 60 frames as read at once"

    # A worker that dies: the run fails with one line naming it, the others are stopped
    # and reaped, and only finished frames stay.
    set -m
    "$capture" --jobs 3 --from 175000 --to 195000 --out "$work/dies" 2>"$work/log" &
    pid=$!
    while [ -z "$(ls "$work/dies" 2>/dev/null)" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.1
    done
    children=$(pgrep -P $pid | tr '\n' ' ')
    # Worker 1 (the workers start first, the checkpoint pass after them).
    victim=$(pgrep -P $pid -x velmorashine-ca | head -n 1)
    [ -n "$victim" ] || fail "no worker to stop: $(cat "$work/log")"
    kill -KILL "$victim"
    wait $pid
    status=$?
    [ $status -eq 1 ] || fail "a killed worker: exit status $status, not 1"
    grep -q "^velmorashine-capture: worker [0-9]* was killed by signal 9" "$work/log" ||
        fail "a killed worker: $(cat "$work/log")"
    for child in $children; do
        [ ! -e /proc/$child ] || fail "a killed worker: child $child is still there"
    done
    [ -z "$(ls "$work/dies" | grep -v '^frame-[0-9]*\.png$')" ] ||
        fail "a killed worker: left $(ls "$work/dies")"
    echo "a killed worker: status 1, '$(grep worker "$work/log")', children reaped," \
        "$(ls "$work/dies" | wc -l) finished frames kept"

    # Memory: an explicit --jobs above what the memory holds is lowered, with one line,
    # and the run works; a video whose encoder would not leave room for two workers gets
    # an encoder with fewer threads, with one line.
    times=$(seq 1000 1000 24000 | tr '\n' ',')
    VELMORA_CAPTURE_MEMORY=1500M "$capture" --size 1280x960 --jobs 40 --fps 4 \
        --at "${times%,}" --out "$work/lowered" 2>"$work/log" ||
        fail "--jobs 40 in 1500 MB: $(cat "$work/log")"
    [ "$(grep -c 'lowered' "$work/log")" -eq 1 ] &&
        grep -q '^velmorashine-capture: --jobs 40 lowered to [2-9]: a worker at 1280x960 takes about' "$work/log" ||
        fail "--jobs 40 in 1500 MB: $(cat "$work/log")"
    [ "$(ls "$work/lowered" | wc -l)" -eq 24 ] || fail "--jobs 40 in 1500 MB: $(ls "$work/lowered")"
    grep lowered "$work/log"
    VELMORA_CAPTURE_MEMORY=3G "$capture" --size 2880x2160 --fps 12 --from 12000 --to 12500 \
        --video "$work/large.mkv" 2>"$work/log" || fail "a 2880x2160 video in 3 GB: $(cat "$work/log")"
    grep -q '^velmorashine-capture: ffmpeg encodes with [0-9]* threads (about ' "$work/log" ||
        fail "a 2880x2160 video in 3 GB: $(cat "$work/log")"
    frames=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames -of csv=p=0 "$work/large.mkv")
    [ "$frames" = 6 ] || fail "a 2880x2160 video in 3 GB: $frames frames"
    grep 'ffmpeg encodes' "$work/log"
    ;;

names)
    # Output names: a run writes its own partial file beside the output under a short
    # name, so the longest legal names work and two runs writing one name at once both
    # write a whole video; names that cannot work are refused before anything is drawn.
    need ffmpeg ffprobe
    mkdir "$work/out"
    name255=$(printf 'v%.0s' $(seq 1 251))
    "$capture" --video "$work/out/$name255.mp4" --from 160000 --to 160500 2>"$work/log" ||
        fail "a 255-character video name: $(cat "$work/log")"
    "$capture" --fps 4 --sheet "$work/out/$name255.png" 2>"$work/log" ||
        fail "a 255-character sheet name: $(cat "$work/log")"
    [ "$(ls -A "$work/out" | sort | tr '\n' ' ')" = "$name255.mp4 $name255.png " ] ||
        fail "255-character names: wrote $(ls -A "$work/out")"
    echo "255-character names: the video and the sheet are written under them"
    rm -f "$work/out"/*
    # Refused with status 2 and one line, before the drawing starts.
    mkdir "$work/out/dir.png"
    refused "$work/out" dir.png <<NAMES
256-character video name|"$capture" --video "$work/out/${name255}v.mp4" --from 160000 --to 160500
256-character sheet name|"$capture" --sheet "$work/out/${name255}v.png"
sheet naming a directory|"$capture" --sheet "$work/out/dir.png"
NAMES
    rmdir "$work/out/dir.png"
    # Two runs of different lengths writing one video at once: both succeed, and the
    # video is one of theirs, whole.
    "$capture" --jobs 2 --video "$work/out/same.mkv" --from 160000 --to 161000 2>"$work/log-a" &
    a=$!
    "$capture" --jobs 2 --video "$work/out/same.mkv" --from 170000 --to 171500 2>"$work/log-b" &
    b=$!
    wait $a || fail "the first of two runs: $(cat "$work/log-a")"
    wait $b || fail "the second of two runs: $(cat "$work/log-b")"
    frames=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames -of csv=p=0 "$work/out/same.mkv")
    [ "$frames" = 60 ] || [ "$frames" = 90 ] || fail "two runs: the video has $frames frames"
    [ "$(ls -A "$work/out")" = same.mkv ] || fail "two runs: left $(ls -A "$work/out")"
    echo "two runs writing one video at once: both status 0, the video whole ($frames frames)"
    ;;

limits)
    # Under limits every run ends by itself within its timeout: it succeeds with fewer
    # workers or threads and one line naming the limit, or fails with one line naming it.
    # Each row: label | how the capture is started | its arguments | status | the line |
    # pictures written. Today's code waits for ever in Mesa under a process limit, fails
    # when a fork is refused, and dies in Mesa or of std::bad_alloc under an
    # address-space limit.
    need setpriv prlimit
    chmod 755 "$work"
    # A user id of its own, so that no other process counts against its process limit.
    uid=$((40000 + $$ % 20000))
    as_user="setpriv --reuid=$uid --regid=$uid --clear-groups"
    stills=12000,30000,60000,90000,120000,150000
    forks=$build/tests/shims/libfork_limit.so
    n=0
    while IFS='|' read -r label start args want line count; do
        [ -z "$label" ] && continue
        n=$((n + 1))
        if [ "${start#setpriv}" != "$start" ] && [ "$(id -u)" != 0 ]; then
            echo "$label: skipped (a user of its own needs root)"
            continue
        fi
        out=$work/limits-$n
        mkdir -m 777 "$out"
        # Memory plenty, so that only the limit of the row lowers the run.
        eval "set -- $start env VELMORA_CAPTURE_MEMORY=64G \"\$capture\" $args"
        status=0
        timeout -k 5 120 "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
        [ $status -eq 124 ] && fail "$label: still running after 120 s: $(cat "$work/stderr")"
        [ $status -eq "$want" ] || fail "$label: status $status, not $want: $(cat "$work/stderr")"
        grep -q "^velmorashine-capture: .*$line" "$work/stderr" ||
            fail "$label: no line with '$line': $(cat "$work/stderr")"
        # One line besides a video's "mixing" and its last line.
        [ "$(grep '^velmorashine-capture: ' "$work/stderr" | grep -vc ': mixing \| with sound$')" -eq 1 ] ||
            fail "$label: more than one line: $(cat "$work/stderr")"
        [ "$(ls "$out" | grep -c '\.png$')" -eq "$count" ] ||
            fail "$label: wrote $(ls "$out" | grep -c '\.png$') pictures: $(cat "$work/stderr")"
        [ -z "$(ls -A "$out" | grep -v '\.png$\|^v\.mp4$')" ] || fail "$label: left $(ls -A "$out")"
        [ -z "$(ps -u $uid -o pid= 2>/dev/null)" ] || fail "$label: left $(ps -u $uid)"
        echo "$label: status $status, $(grep "$line" "$work/stderr")"
    done <<ROWS
process limit, workers|$as_user prlimit --nproc=8|--jobs 2 --fps 4 --from 150000 --to 160000 --out \$out|0|only [0-9]* more processes and threads can be started (a process or thread limit)|40
process limit, one process|$as_user prlimit --nproc=3|--jobs 1 --at $stills --out \$out|0|only [0-9]* more threads can be started (a process or thread limit)|6
process limit, one process and no thread|$as_user prlimit --nproc=1|--jobs 1 --at $stills --out \$out|0|LP_NUM_THREADS=0|6
process limit, an mp4|$as_user prlimit --nproc=10 env TMPDIR=\$out|--from 150000 --to 151000 --video \$out/v.mp4|0|ffmpeg encoding on one thread: only [0-9]* more processes|0
process limit, a webm|$as_user prlimit --nproc=40 env TMPDIR=\$out|--from 150000 --to 151000 --video \$out/v.webm|1|SVT-AV1 (webm) needs about [0-9]* threads|0
forks refused after two of four workers|env LD_PRELOAD=$forks VELMORA_FORKS=2|--jobs 4 --fps 10 --from 10000 --to 20000 --out \$out|0|only 2 of 4 worker processes could be started (Resource temporarily unavailable): the run goes on with 2|100
forks refused at once|env LD_PRELOAD=$forks VELMORA_FORKS=0|--jobs 4 --fps 10 --from 10000 --to 20000 --out \$out|0|cannot start a worker process (Resource temporarily unavailable): the run is drawn in this one|100
the checkpoint pass refused|env LD_PRELOAD=$forks VELMORA_FORKS=3|--jobs 3 --fps 4 --from 167500 --to 200000 --out \$out|0|cannot start a worker process (Resource temporarily unavailable): the run is drawn in this one|130
address space, workers at 2880x2160|prlimit --as=1073741824|--size 2880x2160 --jobs 4 --at $stills --out \$out|0|address-space limit (ulimit -v) of 1.0 GB|6
address space, one process at 2880x2160|prlimit --as=1073741824|--size 2880x2160 --jobs 1 --at $stills --out \$out|0|address-space limit (ulimit -v) of 1.0 GB|6
address space too small|prlimit --as=314572800|--at $stills --out \$out|1|more than the 300 MB the address-space limit (ulimit -v) allows|0
ROWS
    [ "$(id -u)" != 0 ] || [ -s "$work/limits-4/v.mp4" ] || fail "process limit, an mp4: no video"
    # A memory limit on a parent control group holds for the groups below it: the plan
    # reads every ancestor's (cgroup v1 here). Today's plan reads the capture's own group
    # only and starts 15 workers.
    memory=/sys/fs/cgroup/memory$(awk -F: '$2 == "memory" { print $3 }' /proc/self/cgroup)
    parent=${memory%/}/velmora-capture-test-$$
    if mkdir "$parent" 2>/dev/null && mkdir "$parent/child" 2>/dev/null; then
        trap 'rmdir "$parent/child" "$parent" 2>/dev/null; rm -rf "$work"' EXIT
        echo $((1024 * 1024 * 1024)) >"$parent/memory.limit_in_bytes"
        status=0
        timeout -k 5 300 sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh \
            "$parent/child" "$capture" --size 2880x2160 --jobs 15 --fps 4 --at $stills \
            --out "$work/cgroup" 2>"$work/stderr" || status=$?
        [ $status -eq 0 ] || fail "1 GB on the parent group: status $status: $(cat "$work/stderr")"
        grep -q '^velmorashine-capture: --jobs [0-9]* lowered to [0-9]*: .* of the [0-9]* MB of memory available' "$work/stderr" ||
            fail "1 GB on the parent group: the plan did not see it: $(cat "$work/stderr")"
        grep lowered "$work/stderr"
        # Told of more memory than the group holds, the run is stopped by the kernel's
        # out-of-memory killer: the worker it killed is named, and memory as the likely
        # cause (today: "killed by signal 9" alone).
        echo $((700 * 1024 * 1024)) >"$parent/memory.limit_in_bytes"
        status=0
        timeout -k 5 300 sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh \
            "$parent/child" env VELMORA_CAPTURE_MEMORY=20G "$capture" --size 2880x2160 --jobs 4 \
            --at $stills,180000,200000 --out "$work/oom" 2>"$work/stderr" || status=$?
        [ $status -eq 1 ] &&
            grep -q '^velmorashine-capture: worker [0-9] was killed by signal 9 (Killed), likely for want of memory' "$work/stderr" ||
            fail "out of memory in 700 MB: status $status: $(cat "$work/stderr")"
        grep 'likely' "$work/stderr"
    else
        echo "no memory control group can be made here: the parent's limit is not checked"
    fi
    ;;

hangups)
    # A capture started with SIGHUP or SIGINT ignored (nohup, a script's background job)
    # keeps going when its process group gets that signal: its workers keep the ignore.
    # Today's workers reset it and die, and the video or the sequence is lost.
    need ffmpeg ffprobe
    set -m  # each run leads its own process group
    while IFS='|' read -r label sig start what; do
        [ -z "$label" ] && continue
        rm -rf "$work/seq" "$work/v.mkv" "$work/stderr"
        if [ "$what" = video ]; then
            args="--video $work/v.mkv"
        else
            args="--out $work/seq"
        fi
        # No timeout(1) in the group: it would pass the signal on itself. The deadline is
        # kept here.
        # shellcheck disable=SC2086
        $start "$capture" --jobs 3 --fps 12 --from 175000 --to 180000 $args >/dev/null \
            2>"$work/stderr" &
        pid=$!
        # Until the workers run.
        for _ in $(seq 1 1200); do
            [ "$(pgrep -P $pid -x velmorashine-ca | wc -l)" -ge 3 ] && break
            sleep 0.1
        done
        sleep 0.3
        kill -"$sig" -- -$pid 2>/dev/null
        for _ in $(seq 1 1200); do [ -e /proc/$pid ] && [ "$(awk '{ print $3 }' /proc/$pid/stat)" != Z ] || break; sleep 0.1; done
        if [ -e /proc/$pid ] && [ "$(awk '{ print $3 }' /proc/$pid/stat)" != Z ]; then
            kill -KILL -- -$pid
            fail "$label: still running 120 s after SIG$sig: $(cat "$work/stderr")"
        fi
        wait $pid
        status=$?
        [ $status -eq 0 ] || fail "$label: status $status after SIG$sig to its group: $(cat "$work/stderr")"
        if [ "$what" = video ]; then
            frames=$(ffprobe -v error -count_frames -select_streams v:0 \
                -show_entries stream=nb_read_frames -of csv=p=0 "$work/v.mkv")
        else
            frames=$(ls "$work/seq" | wc -l)
        fi
        [ "$frames" = 60 ] || fail "$label: $frames frames, not 60: $(cat "$work/stderr")"
        echo "$label: SIG$sig to the process group, status 0, all $frames frames"
    done <<ROWS
nohup, a sequence|HUP|nohup|sequence
nohup, a video|HUP|nohup|video
SIGINT ignored, a video|INT|env --ignore-signal=INT|video
ROWS
    ;;

kills)
    # A capture killed outright takes ffmpeg and its workers with it, and the next run
    # removes (in one line) what it left in its temporary names; ffmpeg killed by a signal
    # is named with it; a sequence into a directory that holds another run's frames, or
    # into which another sequence is being written, is refused. Today's code leaves ffmpeg
    # running and its files for ever, and mixes the sequences' frames.
    need ffmpeg
    set -m
    mkdir "$work/tmp" "$work/out"
    wait_for() {  # a shell condition, up to 120 s
        for _ in $(seq 1 1200); do eval "$1" && return 0; sleep 0.1; done
        return 1
    }
    running() {  # any of the pids still running (not a zombie)
        for p in "$@"; do
            [ -e /proc/$p ] && [ "$(awk '{ print $3 }' /proc/$p/stat 2>/dev/null)" != Z ] && return 0
        done
        return 1
    }
    start_video() {  # jobs: a long video whose ffmpeg runs; sets pid and run
        TMPDIR=$work/tmp timeout -k 5 300 "$capture" --jobs "$1" --from 100000 --to 140000 \
            --video "$work/out/v.mp4" 2>"$work/stderr" &
        pid=$!
        wait_for 'run=$(pgrep -P $pid); [ -n "$run" ] && pgrep -P $run -x ffmpeg >/dev/null' ||
            fail "--jobs $1: ffmpeg did not start: $(cat "$work/stderr")"
        sleep 1
    }
    for jobs in 1 3; do
        start_video $jobs
        children=$(pgrep -P "$run" | tr '\n' ' ')
        kill -KILL "$run"
        wait $pid
        for _ in $(seq 1 50); do running $children || break; sleep 0.1; done
        # shellcheck disable=SC2086
        ! running $children || fail "--jobs $jobs: 5 s after SIGKILL still running: $(ps -o pid,comm -p ${children// /,})"
        left=$(ls -A "$work/tmp" "$work/out" | grep -v ':$' | grep -c .)
        [ "$left" -eq 3 ] || fail "--jobs $jobs: a killed run left $(ls -A "$work/tmp" "$work/out")"
        TMPDIR=$work/tmp "$capture" --jobs 1 --at 1000 --out "$work/out" 2>"$work/stderr" ||
            fail "--jobs $jobs: the next run: $(cat "$work/stderr")"
        grep -q "^velmorashine-capture: removed 3 files left by a run that was killed (process $run, gone): " "$work/stderr" ||
            fail "--jobs $jobs: the next run did not name what it removed: $(cat "$work/stderr")"
        [ "$(ls -A "$work/tmp" "$work/out" | grep -v ':$' | grep .)" = 001000.png ] ||
            fail "--jobs $jobs: left $(ls -A "$work/tmp" "$work/out")"
        echo "--jobs $jobs, SIGKILL: children '${children% }' gone with it; the next run: $(grep removed "$work/stderr")"
        rm -f "$work/out/001000.png"
    done
    # A run still going keeps its files while another starts beside it.
    start_video 2
    "$capture" --jobs 1 --at 1000 --out "$work/out" 2>"$work/stderr" || fail "a run beside another: $(cat "$work/stderr")"
    ! grep -q removed "$work/stderr" || fail "a run removed the files of one still going: $(cat "$work/stderr")"
    rm -f "$work/out/001000.png"
    # ffmpeg killed by a signal: named with it.
    pkill -KILL -P "$run" -x ffmpeg
    wait $pid
    status=$?
    [ $status -eq 1 ] || fail "ffmpeg killed: status $status: $(cat "$work/stderr")"
    grep -q '^velmorashine-capture: ffmpeg was killed by signal 9 (Killed) after [0-9]* frames' "$work/stderr" ||
        fail "ffmpeg killed: $(cat "$work/stderr")"
    [ -z "$(ls -A "$work/tmp" "$work/out" | grep -v ':$' | grep .)" ] ||
        fail "ffmpeg killed: left $(ls -A "$work/tmp" "$work/out")"
    echo "ffmpeg killed: status 1, $(grep 'ffmpeg was' "$work/stderr")"
    # Sequences into a directory with another run's frames (a shorter run, the same one).
    "$capture" --fps 10 --from 10000 --to 12000 --out "$work/seq" 2>/dev/null || fail "the first sequence"
    for range in "10000 11000" "10000 12000"; do
        set -- $range
        status=0
        "$capture" --fps 10 --from "$1" --to "$2" --out "$work/seq" 2>"$work/stderr" || status=$?
        [ $status -eq 2 ] && [ "$(wc -l <"$work/stderr")" -eq 1 ] &&
            grep -q 'already holds 20 frames of another run' "$work/stderr" ||
            fail "a sequence $1 to $2 into a used directory: status $status: $(cat "$work/stderr")"
        [ "$(ls "$work/seq" | wc -l)" -eq 20 ] || fail "a refused sequence changed $(ls "$work/seq")"
        echo "sequence $1 to $2 into a used directory: status 2, $(cat "$work/stderr")"
    done
    # Two at once into one new directory: the second is refused.
    mkdir "$work/both"
    "$capture" --jobs 2 --fps 10 --from 10000 --to 40000 --out "$work/both" 2>"$work/stderr-a" &
    a=$!
    wait_for 'grep -qs "frames to draw" "$work/stderr-a"' || fail "the first of two sequences: $(cat "$work/stderr-a")"
    status=0
    "$capture" --fps 10 --from 50000 --to 51000 --out "$work/both" 2>"$work/stderr" || status=$?
    wait $a || fail "the first of two sequences: $(cat "$work/stderr-a")"
    [ $status -eq 2 ] && grep -q 'another capture is writing a sequence into' "$work/stderr" ||
        fail "a second sequence at once: status $status: $(cat "$work/stderr")"
    [ "$(ls "$work/both" | wc -l)" -eq 300 ] || fail "two sequences at once: $(ls "$work/both" | wc -l) files"
    echo "a second sequence into a directory being written: status 2, $(cat "$work/stderr")"
    ;;

directories)
    # An --out directory that another run creates at the same moment is used, and only
    # the run that made a directory removes it (when it fails with nothing in it).
    race=$build/tests/shims/libmkdir_race.so
    VELMORA_RACE_DIR=$work/raced LD_PRELOAD=$race "$capture" --fps 4 --at 1000 \
        --out "$work/raced" 2>"$work/log" || fail "made by another run: $(cat "$work/log")"
    [ "$(ls -A "$work/raced")" = 001000.png ] || fail "made by another run: $(ls -A "$work/raced")"
    rm -r "$work/raced"
    status=0
    VELMORA_RACE_DIR=$work/raced LD_PRELOAD=$race VELMORA_CAPTURE_MEMORY=100M "$capture" \
        --at 1000 --out "$work/raced" 2>"$work/log" || status=$?
    [ $status -eq 1 ] || fail "made by another run, then refused: status $status"
    [ -d "$work/raced" ] || fail "a run that failed removed a directory another run made"
    echo "a directory made by another run just before: used; kept when this run fails"
    # Runs started together, each creating the same new directory: all write their still.
    pids=""
    for t in 1000 2000 3000 4000 5000 6000; do
        "$capture" --jobs 1 --fps 4 --at $t --out "$work/together" 2>"$work/log-$t" &
        pids="$pids $!"
    done
    for pid in $pids; do
        wait "$pid" || fail "one of six runs at once: $(cat "$work"/log-*)"
    done
    [ "$(ls "$work/together" | tr '\n' ' ')" = \
      "001000.png 002000.png 003000.png 004000.png 005000.png 006000.png " ] ||
        fail "six runs at once: $(ls -A "$work/together")"
    echo "six runs creating one directory at once: all status 0, six stills"
    ;;

*)
    fail "unknown case $case_name"
    ;;
esac
exit 0
