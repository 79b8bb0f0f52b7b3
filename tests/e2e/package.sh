# The Debian package: built with CPack from this build, unpacked into a scratch root, it
# holds the program and its module in one directory with a link in usr/bin, the desktop
# entry, the icon and the manual page, and declares the libraries the program links.
# The unpacked program, started through its link from another working directory, finds
# its module: SDL's disk audio driver writes sound.
. "$(dirname "$0")/common.sh"
: "${VELMORA_BUILD_DIR:?}" "${VELMORA_SOUND_BURSTS:?}"
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"

(cd "$work" && cpack -G DEB --config "$VELMORA_BUILD_DIR/CPackConfig.cmake" >cpack.log 2>&1) ||
    fail "cpack failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/velmorashine_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was written: $(tail -5 "$work/cpack.log")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl1.2 libsdl-mixer1.2 libgl1 libglu1 libosmesa6 libpng16; do
    echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/lib/velmorashine/music.xm \
         usr/share/applications/velmorashine.desktop usr/share/man/man6/velmorashine.6.gz \
         usr/share/icons/hicolor/256x256/apps/velmorashine.png; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
for program in velmorashine velmorashine-capture; do
    [ -x "$root/usr/lib/velmorashine/$program" ] || fail "the package lacks $program"
    [ "$(readlink "$root/usr/bin/$program")" = "../lib/velmorashine/$program" ] ||
        fail "usr/bin/$program is not a link to ../lib/velmorashine/$program"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
show installed "$root/usr/bin/velmorashine" VELMORA_TICK_SCALE=100 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/installed.raw"
[ "$status" -eq 0 ] || fail "exit status $status"
[ -s "$work/installed.raw" ] || fail "no audio was written"
heard=$("$VELMORA_SOUND_BURSTS" "$work/installed.raw" 2 2000)
[ "$heard" -ge 1 ] || fail "the installed program played no sound: it did not find its module"
echo "ok: $(basename "$deb") installs its files and the linked program plays its module"
