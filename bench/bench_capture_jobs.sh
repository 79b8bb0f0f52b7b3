#!/bin/bash
# Benchmark, run by hand (it prints figures and fails on no time): the whole show to
# video with --jobs 1 and with --jobs N, one after the other in one run, at each size;
# the two videos' decoded frames and sound are compared, and the workers' peak memory is
# read from /proc while they run.
#   bench_capture_jobs.sh CAPTURE [JOBS] [SIZE...]
# CAPTURE: build/app/velmorashine-capture (music.xm beside it). JOBS: default the online
# CPUs. SIZE: default 640x480 1280x960. VELMORA_BENCH_OPTIONS adds options to every
# run (--from 150000 --to 160000 for a short one). The videos are .mkv files in a
# temporary directory, removed at the end.
set -u
capture=$1
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
sizes=${*:-640x480 1280x960}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmorashine-bench-jobs.XXXXXX")
trap 'rm -rf "$work"' EXIT

conditions() {
    echo "$(date -u +%H:%M:%S) UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
        "$(nproc) online CPUs, $(awk '/MemAvailable/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo) GB available"
}

# Runs one capture; records its wall time in $seconds and the largest peak resident set
# (VmHWM) of each of its capture children (workers, checkpoint pass) in $work/peaks.
timed_capture() {
    local log=$1
    shift
    : >"$work/peaks.raw"
    parent_peak=0
    local start end
    start=$(date +%s.%N)
    "$capture" "$@" 2>"$log" &
    local pid=$!
    while kill -0 $pid 2>/dev/null; do
        hwm=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status 2>/dev/null)
        [ -n "$hwm" ] && parent_peak=$hwm
        for child in $(pgrep -P $pid -x velmorashine-ca); do
            hwm=$(awk '/VmHWM/ { print $2 }' /proc/$child/status 2>/dev/null)
            [ -n "$hwm" ] && echo "$child $hwm" >>"$work/peaks.raw"
        done
        sleep 0.5
    done
    wait $pid
    local status=$?
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
    # The last reading of each child is its peak.
    awk '{ peak[$1] = $2 } END { for (p in peak) print peak[p] }' "$work/peaks.raw" |
        sort -n >"$work/peaks"
    return $status
}

echo "velmorashine-capture --video, the whole show at 60 frames/s, --jobs 1 against --jobs $jobs"
echo "start: $(conditions)"
for size in $sizes; do
    echo
    echo "== $size"
    for j in 1 "$jobs"; do
        video=$work/show-$size-$j.mkv
        # shellcheck disable=SC2086
        if ! timed_capture "$work/log" --size "$size" --jobs "$j" ${VELMORA_BENCH_OPTIONS:-} \
            --video "$video"; then
            echo "--jobs $j failed:"
            cat "$work/log"
            exit 1
        fi
        eval "seconds_$j=$seconds"
        line="--jobs $j: $seconds s; peak memory of the capture $((parent_peak / 1024)) MB"
        if [ "$j" != 1 ] && [ -s "$work/peaks" ]; then
            # The checkpoint pass and the workers; each peak includes the worker's ring of
            # frames in shared memory, which it fills.
            line="$line; peak memory of a worker or the checkpoint pass:"
            line="$line $(awk 'NR == 1 { lo = $1 } { hi = $1; a[NR] = $1 }
                END { printf "%.0f to %.0f MB (median %.0f MB) over %d processes",
                      lo / 1024, hi / 1024, a[int((NR + 1) / 2)] / 1024, NR }' "$work/peaks")"
        fi
        echo "$line"
        echo "   ($(conditions))"
        ffmpeg -v error -i "$video" -map 0:v -f framemd5 - | grep -v '^#' >"$work/frames-$j"
        ffmpeg -v error -i "$video" -map 0:a -f md5 - >"$work/sound-$j"
    done
    eval "one=\$seconds_1 many=\$seconds_$jobs"
    awk -v a="$one" -v b="$many" -v j="$jobs" \
        'BEGIN { printf "speed-up with --jobs %d: %.2fx (%.0f%% of the --jobs 1 time)\n", j, a / b, 100 * b / a }'
    frames=$(wc -l <"$work/frames-1")
    if cmp -s "$work/frames-1" "$work/frames-$jobs" && cmp -s "$work/sound-1" "$work/sound-$jobs"; then
        echo "the two videos decode to the same $frames frames and the same sound"
    else
        echo "THE TWO VIDEOS DIFFER (frames or sound)"
    fi
done
