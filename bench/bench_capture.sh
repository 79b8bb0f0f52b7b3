#!/bin/bash
# Benchmark, run by hand (it prints figures and fails on no time): the whole show to
# video at each size, one run after another, side by side:
# - the frames alone, handed to a stand-in encoder that discards them, then mp4, mkv and
#   webm: wall time, the file's size, its quality (PSNR and SSIM of the decoded video
#   against the frames as the encoder got them, by ffmpeg), the peak memory of the
#   capture and everything it started (the sum of their proportional set sizes, read
#   from /proc every half second), the capture's first estimate against the time (for
#   the frames alone it is the estimate of mkv, whose encoder the stand-in replaces) and
#   the share of the machine's time its host took meanwhile (steal: a virtual machine's
#   runs vary with it);
# - at the first size also mp4 with --jobs 1: the speed-up, and whether the two videos
#   decode to the same frames and sound.
#   bench_capture.sh CAPTURE [SIZE...]
# CAPTURE: build/app/velmorashine-capture (music.xm beside it). SIZE: default 640x480
# 1280x960 2880x2160. VELMORA_BENCH_OPTIONS adds options to every run (--from 150000
# --to 160000 for a short one). Frames of 5 Mpx or more are compared over the 20 s from
# 180 s (scenes 10 and 11, the busiest) instead of the whole show, which would take
# longer than the runs. The videos go into a temporary directory, removed at the end.
set -u
capture=$1
shift
sizes=${*:-640x480 1280x960 2880x2160}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmorashine-bench.XXXXXX")
running=""  # the capture of the current run: stopped if this script is
trap '[ -n "$running" ] && kill "$running" 2>/dev/null; wait; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
fps=60

# Stand-in encoders, found first on PATH: one discards the frames, the other keeps them
# in $VELMORA_BENCH_FRAMES (a named pipe) for the comparison. Both write the file the
# capture expects (its last argument, prefixed "file:").
mkdir "$work/discard" "$work/keep"
cat >"$work/discard/ffmpeg" <<'EOF'
#!/bin/sh
for a; do last=$a; done
cat >/dev/null && echo frames >"${last#file:}"
EOF
cat >"$work/keep/ffmpeg" <<'EOF'
#!/bin/sh
for a; do last=$a; done
cat >"$VELMORA_BENCH_FRAMES" && echo frames >"${last#file:}"
EOF
chmod +x "$work/discard/ffmpeg" "$work/keep/ffmpeg"

conditions() {
    echo "$(date -u +%H:%M:%S) UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
        "$(nproc) online CPUs, $(awk '/MemAvailable/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo) GB available"
}

tree() {
    echo "$1"
    for child in $(pgrep -P "$1"); do tree "$child"; done
}

# Runs one capture with its standard error in $log; sets $seconds (wall time), $peak (MB),
# $estimate (seconds, from the first progress line) and $steal (per cent).
timed_capture() {
    local start end pid status sum pss before after
    peak=0
    read -r -a before </proc/stat
    start=$(date +%s.%N)
    "$capture" "$@" 2>"$log" &
    pid=$!
    running=$pid
    while kill -0 $pid 2>/dev/null; do
        sum=0
        for p in $(tree $pid); do
            pss=$(awk '/^Pss:/ { print $2 }' /proc/"$p"/smaps_rollup 2>/dev/null)
            sum=$((sum + ${pss:-0}))
        done
        [ $sum -gt $peak ] && peak=$sum
        sleep 0.5
    done
    wait $pid
    status=$?
    running=""
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
    # The share of the CPUs' time the virtual machine's host took (steal) during the run.
    read -r -a after </proc/stat
    steal=$(awk -v a="${before[*]}" -v b="${after[*]}" 'BEGIN { n = split(a, x); split(b, y)
        for (i = 2; i <= 9; i++) t += y[i] - x[i]; printf "%.0f", (t > 0 ? 100 * (y[9] - x[9]) / t : 0) }')
    peak=$((peak / 1024))
    # "about 16 s", "about 2 min 16 s", "about 6 min"
    estimate=$(grep -m 1 'to draw.*, about' "$log" | sed 's/.*about //' |
        awk '{ s = 0; for (i = 1; i < NF; i += 2) s += $i * ($(i + 1) == "min" ? 60 : 1); print s }')
    return $status
}

# One row: label, file (or "-"), then the run's options.
row() {
    local label=$1 file=$2
    shift 2
    # shellcheck disable=SC2086
    if ! timed_capture "$@" ${VELMORA_BENCH_OPTIONS:-}; then
        echo "$label failed:"
        cat "$log"
        exit 1
    fi
    local bytes="-"
    [ "$file" != - ] && bytes=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f MB", b / 1e6 }')
    local against
    against=$(awk -v e="$estimate" -v s="$seconds" 'BEGIN { printf "(%3.0f %%)", 100 * e / s }')
    # The capture estimates its encoder too, which the stand-in of "frames alone" is not.
    [ "$file" = - ] && against="(of mkv)"
    printf "%-22s %8s s %10s %8s MB   estimate %6s s %-8s  host %2s %%  %s\n" "$label" "$seconds" \
        "$bytes" "$peak" "$estimate" "$against" "$steal" "load $(cut -d' ' -f1 /proc/loadavg)"
}

# PSNR and SSIM of each video against the frames, drawn once more into a named pipe.
quality() {
    local size=$1
    shift
    local range=() trim=""
    local w=${size%x*} h=${size#*x}
    if [ $((w * h)) -ge 5000000 ]; then
        range=(--from 180000 --to 200000)
        trim=",trim=start_frame=$((180 * fps)):end_frame=$((200 * fps))"
    fi
    local inputs=() graph="" n=1
    for video in "$@"; do
        inputs+=(-i "$video")
        graph="$graph[$n:v]settb=1/$fps,setpts=N$trim,settb=1/$fps,setpts=N,split[v${n}a][v${n}b];"
        n=$((n + 1))
    done
    local count=$#
    graph="$graph[0:v]settb=1/$fps,setpts=N,split=$((2 * count))$(for i in $(seq 1 $((2 * count))); do printf '[r%d]' $i; done);"
    for i in $(seq 1 $count); do
        graph="$graph[v${i}a][r$((2 * i - 1))]psnr=stats_file=$work/psnr-$i;[v${i}b][r$((2 * i))]ssim=stats_file=$work/ssim-$i;"
    done
    rm -f "$work/frames.fifo"
    mkfifo "$work/frames.fifo"
    ffmpeg -hide_banner -nostats -f rawvideo -pix_fmt yuv420p -s "$size" -framerate $fps \
        -i "$work/frames.fifo" "${inputs[@]}" -filter_complex "${graph%;}" -f null - \
        2>"$work/quality.log" &
    local compare=$!
    # shellcheck disable=SC2086
    VELMORA_BENCH_FRAMES=$work/frames.fifo PATH=$work/keep:$PATH "$capture" --size "$size" \
        "${range[@]}" ${VELMORA_BENCH_OPTIONS:-} --video "$work/frames.mkv" 2>"$work/keep.log" ||
        { echo "drawing the frames for the comparison failed:"; cat "$work/keep.log"; }
    wait $compare || { echo "the comparison failed:"; tail -n 5 "$work/quality.log"; }
    local i=1
    for video in "$@"; do
        # The averages over the frames: PSNR of the mean squared error, SSIM's mean.
        awk -v name="${video##*/}" -v frames="${range[*]:-the whole show}" '
            FILENAME ~ /psnr/ { for (f = 1; f <= NF; f++) if ($f ~ /^mse_avg:/) { split($f, a, ":"); mse += a[2]; np++ } }
            FILENAME ~ /ssim/ { for (f = 1; f <= NF; f++) if ($f ~ /^All:/) { split($f, a, ":"); ssim += a[2]; ns++ } }
            END { printf "%-22s PSNR %.2f dB, SSIM %.4f over %d frames (%s)\n", name,
                  10 * log(255 * 255 / (mse / np)) / log(10), ssim / ns, np, frames }' \
            "$work/psnr-$i" "$work/ssim-$i"
        i=$((i + 1))
    done
}

echo "velmorashine-capture --video, the whole show at $fps frames/s, default --jobs ($(nproc) here)"
echo "$(uname -m), $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"
echo "start: $(conditions)"
first=1
for size in $sizes; do
    echo
    echo "== $size          wall time       file    peak memory    first estimate"
    log=$work/log
    PATH=$work/discard:$PATH row "frames alone" - --size "$size" --video "$work/alone.mkv"
    videos=()
    for format in mp4 mkv webm; do
        video=$work/show-$size.$format
        row "$format" "$video" --size "$size" --video "$video"
        [ $format = mp4 ] && mp4_seconds=$seconds
        videos+=("$video")
    done
    if [ $first = 1 ]; then
        video=$work/show-$size-jobs1.mp4
        row "mp4 --jobs 1" "$video" --size "$size" --jobs 1 --video "$video"
        awk -v a="$seconds" -v b="$mp4_seconds" -v j="$(nproc)" \
            'BEGIN { printf "speed-up of mp4 with --jobs %d over --jobs 1: %.2fx\n", j, a / b }'
        for v in "$video" "$work/show-$size.mp4"; do
            ffmpeg -v error -i "$v" -map 0:v -f framemd5 - | grep -v '^#' >"$v.frames"
            ffmpeg -v error -i "$v" -map 0:a -f md5 - >"$v.sound"
        done
        if cmp -s "$video.frames" "$work/show-$size.mp4.frames" &&
            cmp -s "$video.sound" "$work/show-$size.mp4.sound"; then
            echo "--jobs 1 and $(nproc): the same $(wc -l <"$video.frames") decoded frames and the same sound"
        else
            echo "--JOBS 1 AND $(nproc) DIFFER (frames or sound)"
        fi
        rm -f "$video"
    fi
    first=0
    quality "$size" "${videos[@]}"
    echo "   ($(conditions))"
    rm -f "${videos[@]}"
done
