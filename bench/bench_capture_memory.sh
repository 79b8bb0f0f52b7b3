#!/bin/bash
# Benchmark, run by hand (it prints figures and fails on no size): the peak memory of a
# capture's whole process tree (the capture, its checkpoint pass and workers, ffmpeg) for
# a short video at each frame size, with the workers the capture chooses itself.
#   bench_capture_memory.sh CAPTURE [SIZE...]
# CAPTURE: build/app/velmorashine-capture (music.xm beside it). SIZE: default 640x480
# 1280x960 2880x2160 8192x6144. VELMORA_BENCH_OPTIONS adds options to every run (--jobs 2
# to hold a large size down; VELMORA_CAPTURE_MEMORY=6G to plan for less than the machine
# has). Memory is the proportional set size (Pss: a shared page counts once, split among
# the processes mapping it), summed over the tree every 0.1 s; the largest sum is the
# tree's peak. Each run draws enough frames of scene 10 at 60 frames/s for 15 workers to
# have a stretch each and the encoder to fill its pipeline (600, 300, 120 and 60 frames).
set -u
capture=$1
shift
sizes=${*:-640x480 1280x960 2880x2160 8192x6144}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmorashine-bench-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

conditions() {
    echo "$(date -u +%H:%M:%S) UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
        "$(nproc) online CPUs, $(awk '/MemAvailable/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo) GiB available"
}

# One sample of the tree under $1: "total capture largest-worker ffmpeg processes" in kB.
sample() {
    ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
        { parent[$1] = $2; name[$1] = $3 }
        END {
            for (p in parent) {
                q = p
                while (q != root && q in parent && q > 1) q = parent[q]
                if (q != root) continue
                pss = 0
                file = "/proc/" p "/smaps_rollup"
                while ((getline line < file) > 0) {
                    if (line ~ /^Pss:/) { split(line, f, " "); pss = f[2] }
                }
                close(file)
                total += pss; n++
                if (p == root) capture = pss
                else if (name[p] == "ffmpeg") ffmpeg += pss
                else if (pss > worker) worker = pss
            }
            printf "%d %d %d %d %d\n", total, capture, worker, ffmpeg, n
        }'
}

echo "velmorashine-capture --video: peak memory of the whole process tree"
echo "start: $(conditions)"
printf '%-10s %9s %8s %10s %10s %10s %10s\n' size processes seconds "tree MB" "capture MB" \
    "worker MB" "ffmpeg MB"
for size in $sizes; do
    case $size in
    640x480) to=190000 ;;
    1280x960) to=185000 ;;
    2880x2160) to=182000 ;;
    *) to=181000 ;;
    esac
    # shellcheck disable=SC2086
    "$capture" --size "$size" --from 180000 --to $to ${VELMORA_BENCH_OPTIONS:-} \
        --video "$work/v.mkv" 2>"$work/log" &
    pid=$!
    start=$(date +%s.%N)
    peak="0 0 0 0 0"
    while kill -0 $pid 2>/dev/null; do
        now=$(sample $pid)
        peak=$(echo "$peak $now" | awk '{ for (i = 1; i <= 5; i++) printf "%d ", ($i > $(i + 5) ? $i : $(i + 5)) }')
        sleep 0.1
    done
    wait $pid
    status=$?
    end=$(date +%s.%N)
    [ $status -eq 0 ] || { echo "$size: status $status: $(cat "$work/log")"; continue; }
    grep 'lowered\|encodes\|needs about' "$work/log" | sed "s/^/$size: /"
    echo "$peak" | awk -v size="$size" -v s="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
        '{ printf "%-10s %9d %8.1f %10.0f %10.0f %10.0f %10.0f\n", size, $5, s, $1 / 1024, $2 / 1024, $3 / 1024, $4 / 1024 }'
    rm -f "$work/v.mkv"
done
echo "end: $(conditions)"
