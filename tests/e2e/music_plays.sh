# A module beside the real executable plays in a loop, however the program is started:
# here through a symbolic link in another directory, from a third working directory.
# The mixer writes what it plays to a file (SDL's disk audio driver) while the clock runs
# 100 times fast, so the show takes about 2.5 s; the test module sounds for 0.12 s of
# every 0.48 s, so a looping song gives several bursts of sound. Modules beside the link,
# in the working directory or on the PATH are not the program's: with none beside the
# executable the file is silence.
. "$(dirname "$0")/common.sh"
: "${VELMORA_MAKE_XM:?}" "${VELMORA_SOUND_BURSTS:?}"
"$VELMORA_MAKE_XM" bursts "$work/test.xm"
mkdir "$work/real" "$work/bare" "$work/links" "$work/cwd"
cp "$VELMORA_PROGRAM" "$work/real/velmorashine"
cp "$work/test.xm" "$work/real/music.xm"
cp "$VELMORA_PROGRAM" "$work/bare/velmorashine"
ln -s ../real/velmorashine "$work/links/with-module"
ln -s ../bare/velmorashine "$work/links/velmorashine"
cp "$work/test.xm" "$work/links/music.xm"
cp "$work/test.xm" "$work/cwd/music.xm"
cd "$work/cwd"

# bursts NAME: the bursts of sound in the disk file, 16-bit stereo, split by silences of
# 2000 frames (45 ms at the 44100 Hz the device opens at; the song's gaps are 360 ms).
bursts() {
    [ -s "$work/$1.raw" ] || fail "$1: no audio was written"
    "$VELMORA_SOUND_BURSTS" "$work/$1.raw" 2 2000
}

show module ../links/with-module VELMORA_TICK_SCALE=100 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/module.raw"
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/module.out" ] || fail "printed $(cat "$work/module.out")"
heard=$(bursts module)
[ "$heard" -ge 2 ] || fail "$heard bursts of sound: the module beside the executable did not loop"

PATH="$work/links:$PATH" show none velmorashine VELMORA_TICK_SCALE=100 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/none.raw"
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(bursts none)" -eq 0 ] || fail "played a module that is not beside the executable"
echo "ok: $heard bursts of the looping module, silence without it"
