#!/bin/sh
# How long a new X server takes to answer a connection (xwininfo -root: the connection
# and one request), the program's 5-s limit for an X server that does not answer being
# the figure it rests on. Each run starts its own Xvfb (the tests' xvfb-run) and asks it
# once; prints the median and the worst of RUNS runs, and the load meanwhile. With BUSY,
# that many busy loops run beside it for the length of the measurement (others share the
# machine: keep it short). Run by hand, not a test:
#   bench/bench_x_answer.sh [RUNS [BUSY]]
set -eu
runs=${1:-12}
busy=${2:-0}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
loops=""
trap 'for p in $loops; do kill "$p" 2>/dev/null || :; done; rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$busy" ]; do
    sh -c 'while :; do :; done' &
    loops="$loops $!"
    i=$((i + 1))
done
[ "$busy" -eq 0 ] || sleep 5  # the loops take the CPUs
for i in $(seq 1 "$runs"); do
    "$here/tests/tools/xvfb/xvfb-run" -a sh -c '
        started=$(date +%s%N)
        xwininfo -root >/dev/null
        echo $(( ($(date +%s%N) - started) / 1000000 ))' >>"$work/ms"
done
load=$(cut -d" " -f1 /proc/loadavg)
sort -n "$work/ms" | awk -v busy="$busy" -v load="$load" '
    { ms[NR] = $1 }
    END { printf "X answer over %d runs, %d busy loops beside, load %s: median %d ms, worst %d ms\n",
                 NR, busy, load, ms[int((NR + 1) / 2)], ms[NR] }'
