# A module beside the real executable plays, however the program is started: here
# through a symbolic link in another directory, from a third working directory. The
# mixer writes what it plays to a file (SDL's disk audio driver) while the clock runs
# 200 times fast, so the show takes about 1.2 s. Modules beside the link, in the working
# directory or on the PATH are not the program's: with none beside the executable the
# file is silence.
. "$(dirname "$0")/common.sh"
: "${VELMORA_MAKE_XM:?}"
"$VELMORA_MAKE_XM" "$work/test.xm"
mkdir "$work/real" "$work/bare" "$work/links" "$work/cwd"
cp "$VELMORA_PROGRAM" "$work/real/velmorashine"
cp "$work/test.xm" "$work/real/music.xm"
cp "$VELMORA_PROGRAM" "$work/bare/velmorashine"
ln -s ../real/velmorashine "$work/links/with-module"
ln -s ../bare/velmorashine "$work/links/velmorashine"
cp "$work/test.xm" "$work/links/music.xm"
cp "$work/test.xm" "$work/cwd/music.xm"
cd "$work/cwd"

# audible NAME: true when the disk file holds any non-zero sample.
audible() {
    size=$(wc -c <"$work/$1.raw")
    [ "$size" -gt 0 ] || fail "$1: no audio was written"
    ! cmp -s -n "$size" "$work/$1.raw" /dev/zero
}

show module ../links/with-module VELMORA_TICK_SCALE=200 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/module.raw"
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$work/module.out" ] || fail "printed $(cat "$work/module.out")"
audible module || fail "the module beside the executable was not heard"

PATH="$work/links:$PATH" show none velmorashine VELMORA_TICK_SCALE=200 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/none.raw"
[ "$status" -eq 0 ] || fail "exit status $status"
! audible none || fail "played a module that is not beside the executable"
echo "ok: $(wc -c <"$work/module.raw") bytes of sound with the module, silence without"
