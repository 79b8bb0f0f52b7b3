#!/bin/sh
# Fuzzes the strict XM reader with libFuzzer (clang) for a bounded time, starting from
# the generated modules of the hostile-file test and the soundtrack, and prints what it
# found. The corpus it grows stays in build/fuzz (outside the repository); a case that
# finds a fault is saved there as crash-* / timeout-* / oom-*, to be turned into a test.
#   scripts/fuzz-xmreader.sh [SECONDS]    (default 60)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out/corpus" "$out/seeds"
command -v clang++ >/dev/null || { echo "needs clang (apt-get install clang)"; exit 2; }

clang++ -std=c++17 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    tests/fuzz/fuzz_xmreader.cpp music/xmreader.cpp music/xmwriter.cpp -o "$out/fuzz_xmreader"
clang++ -std=c++17 -O1 -I. tests/fixtures/make_hostile_xm.cpp tests/fixtures/xm_fixtures.cpp music/xmreader.cpp music/xmwriter.cpp \
    -o "$out/make_hostile_xm"
mkdir -p "$out/generated/valid" "$out/generated/hostile"
"$out/make_hostile_xm" "$out/generated"
cp "$out"/generated/valid/*.xm "$out"/generated/hostile/refuse-*.xm "$out/seeds/"
[ -f build/app/music.xm ] && cp build/app/music.xm "$out/seeds/"

cd "$out"
status=0
./fuzz_xmreader -max_total_time="$seconds" -max_len=200000 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus seeds >fuzz.log 2>&1 || status=$?
grep -E '^(stat::|Done|#[0-9]+ *DONE)' fuzz.log || true
echo "corpus: $(ls corpus | wc -l) inputs in $out/corpus"
found=$(ls crash-* timeout-* oom-* leak-* 2>/dev/null || true)
if [ -n "$found" ]; then
    echo "FOUND (status $status):"
    for f in $found; do echo "  $out/$f"; done
    grep -E 'ERROR|SUMMARY' fuzz.log | head -n 5
    exit 1
fi
echo "nothing found in $seconds s"
