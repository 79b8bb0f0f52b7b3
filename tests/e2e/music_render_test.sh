#!/bin/sh
# Renders the soundtrack with libxmp (xmp) and measures it with sox:
#   - it plays at least 245 s before it loops;
#   - no 5-second window between 2 s and 240 s is silent (RMS below -60 dB);
#   - its peak stays below full scale (-0.5 dB);
#   - at every section start the level 0.1-1.6 s after differs from the level
#     0.1-1.6 s before by at least MIN_CHANGE dB.
# usage: music_render_test.sh MODULE WORKDIR
set -eu
module=$1
work=$2
MIN_CHANGE=2
mkdir -p "$work"
wav="$work/render.wav"
xmp --norc --nocmd -q -a 0 -f 44100 -o "$wav" "$module"

rms() {  # start seconds, length seconds -> RMS level in dB (-200 for silence)
    sox "$wav" -n trim "$1" "$2" stats 2>&1 | awk '/^RMS lev dB/ { v = $4; if (v == "-inf") v = -200; print v }'
}

status=0
duration=$(soxi -D "$wav")
echo "duration $duration s"
if ! awk -v d="$duration" 'BEGIN { exit !(d >= 245) }'; then
    echo "FAIL: plays $duration s before it loops, less than 245 s"; status=1
fi

peak=$(sox "$wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
echo "peak $peak dB"
if ! awk -v p="$peak" 'BEGIN { exit !(p < -0.5) }'; then
    echo "FAIL: peak $peak dB is not below full scale"; status=1
fi

# One RMS figure a second, then every 5-second window from their mean squares.
t=2
: > "$work/seconds.txt"
while [ $t -lt 240 ]; do
    echo "$t $(rms $t 1)" >> "$work/seconds.txt"
    t=$((t + 1))
done
if ! awk '{ ms[NR] = 10 ^ ($2 / 10); at[NR] = $1 }
          END { bad = 0
                for (i = 1; i + 4 <= NR; i++) {
                    s = 0; for (k = 0; k < 5; k++) s += ms[i + k]
                    db = s > 0 ? 10 * log(s / 5) / log(10) : -200
                    if (db < -60) { printf "FAIL: silent from %d s to %d s (%.1f dB)\n", at[i], at[i] + 5, db; bad = 1 }
                }
                exit bad }' "$work/seconds.txt"; then
    status=1
fi

for b in 37 66 93 105 119 132 145 159 171 198.5 225; do
    before=$(rms "$(awk -v b=$b 'BEGIN { print b - 1.6 }')" 1.5)
    after=$(rms "$(awk -v b=$b 'BEGIN { print b + 0.1 }')" 1.5)
    if awk -v a="$after" -v c="$before" -v m=$MIN_CHANGE 'BEGIN { d = a - c; if (d < 0) d = -d; exit !(d >= m) }'; then
        echo "section at $b s: $before dB -> $after dB"
    else
        echo "FAIL: section at $b s: $before dB -> $after dB, change below $MIN_CHANGE dB"; status=1
    fi
done
exit $status
