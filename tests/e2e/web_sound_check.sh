#!/bin/sh
# The page's sound in headless Chromium: sound.js and the wasm render give Web Audio the
# samples of the native renderer (which equal the show's player's, see web_sound_test.sh),
# 245 s of them; started at 100 s the audio clock runs, once heard, no faster than the
# wall clock; stop() silences it. Skipped (77) only where Chromium cannot start.
# usage: web_sound_check.sh SOURCE WEB_SOUND_BUILD NATIVE_SOUND_RENDER WORKDIR
set -eu
source=$1
build=$2
render=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
    echo "SKIP: chromium is not installed"
    exit 77
fi
cp "$source/tests/e2e/web_sound_check.html" "$source/web/sound/sound.js" "$build/sound_check.js" "$work/"

# The expected samples: the native render's, hashed as the page hashes them.
"$render" --soundtrack 245000 "$work/native.raw" > /dev/null
expected=$(node -e '
const b = require("fs").readFileSync(process.argv[1]);
const s = new Int16Array(b.buffer, b.byteOffset, b.length / 2);
let h = 0;
for (let i = 0; i < s.length; i++) h = (h * 31 + s[i]) | 0;
console.log("frames " + s.length / 2 + " rate 22050 hash " + h);' "$work/native.raw")

# Chromium in its own process group, so that it and its helpers are stopped together.
setsid "$browser" --headless=new --no-sandbox --no-first-run --autoplay-policy=no-user-gesture-required \
    --user-data-dir="$work/profile" --enable-logging=stderr --v=0 \
    "file://$work/web_sound_check.html" > "$work/chromium.log" 2>&1 &
pid=$!
waited=0
while ! grep -q 'velmora-sound-check: done' "$work/chromium.log" && kill -0 $pid 2>/dev/null &&
        [ $waited -lt 180 ]; do
    sleep 1
    waited=$((waited + 1))
done
kill -TERM -$pid 2>/dev/null || true
wait $pid 2>/dev/null || true
lines=$(grep -o 'velmora-sound-check: [^"]*' "$work/chromium.log" | sed 's/^velmora-sound-check: //' || true)
if [ -z "$lines" ] && ! grep -q 'CONSOLE' "$work/chromium.log"; then
    tail -n 5 "$work/chromium.log"
    echo "SKIP: Chromium did not start a page"
    exit 77
fi
echo "$lines"
status=0
fail() { echo "FAIL: $1"; status=1; }
echo "$lines" | grep -q '^done$' || fail "the page did not finish in 180 s"
if grep -q 'Uncaught' "$work/chromium.log"; then
    grep 'Uncaught' "$work/chromium.log"
    fail "errors on the console"
fi
echo "$lines" | grep -qx "$expected" || fail "the samples in Web Audio are not the native render's ($expected)"
echo "$lines" | grep -qx 'before start null none' || fail "showMs() before start() is not null"
after=$(echo "$lines" | sed -n 's/^over \([0-9]*\) ms running heard \([0-9]*\)$/\1 \2/p')
if [ -z "$after" ]; then
    fail "the sound was not heard within 30 s of start(), or stopped running"
else
    set -- $after
    [ "$2" -gt 0 ] && [ "$2" -le $(($1 + 20)) ] ||
        fail "the audio clock heard $2 ms of the show in $1 ms"
fi
echo "$lines" | grep -qx 'after stop null none' || fail "stop() did not silence the sound"
exit $status
