# The Debian package: built with CPack from this build, unpacked into a scratch root, it
# holds the program and its module in one directory with a link in usr/bin, the desktop
# entry, the icon, the metainfo, the manual pages naming /usr, the licences and the
# changelog, and declares the libraries the program links, sdl12-compat first: apt on a
# clean system installs sdl12-compat with it, not classic SDL 1.2. lintian (where installed)
# finds no error and no warning in it, desktop-file-validate nothing in its desktop entry,
# appstreamcli no error or warning in its metainfo, whose latest release is the package's
# version. The unpacked program, started through its link from another working
# directory, finds its module: SDL's disk audio driver writes sound.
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

# What apt installs with the package on a system that has none of its dependencies yet
# (an empty dpkg status): sdl12-compat's libsdl1.2-compat-shim, not classic SDL 1.2; and
# with classic SDL asked for, the package is still installable beside it.
# simulate NAME PACKAGES...: apt's plan into $work/NAME.apt, its status in $apt.
simulate() {
    name=$1
    shift
    apt=0
    apt-get install -s -o Dir::State::status=/dev/null "$@" >"$work/$name.apt" 2>&1 || apt=$?
}
if ! command -v apt-get >/dev/null; then
    echo "apt-get is not installed: what a clean system installs was not checked"
elif ! apt-cache show libsdl1.2-compat-shim libsdl1.2debian >/dev/null 2>&1; then
    echo "apt knows no libsdl1.2-compat-shim or libsdl1.2debian (no package lists:" \
        "apt-get update): what a clean system installs was not checked"
else
    simulate clean "$deb"
    [ "$apt" -eq 0 ] || fail "apt cannot install the package on a clean system:" \
        "$(grep -v '^Inst\|^Conf' "$work/clean.apt")"
    grep -q '^Inst libsdl1.2-compat-shim ' "$work/clean.apt" ||
        fail "a clean system would not get sdl12-compat (Depends: $depends):" \
            "$(grep '^Inst .*sdl' "$work/clean.apt")"
    ! grep -q '^Inst libsdl1.2debian ' "$work/clean.apt" ||
        fail "a clean system would get classic SDL 1.2 (Depends: $depends)"
    simulate classic "$deb" libsdl1.2debian
    [ "$apt" -eq 0 ] && grep -q '^Inst libsdl1.2debian ' "$work/classic.apt" ||
        fail "the package cannot be installed beside classic SDL 1.2: $(tail -5 "$work/classic.apt")"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/lib/velmorashine/music.xm \
         usr/share/applications/org.velmorashine.Velmorashine.desktop usr/share/man/man6/velmorashine.6.gz \
         usr/share/man/man1/velmorashine-capture.1.gz \
         usr/share/icons/hicolor/256x256/apps/velmorashine.png \
         usr/share/doc/velmorashine/copyright usr/share/doc/velmorashine/changelog.gz \
         usr/share/metainfo/org.velmorashine.Velmorashine.metainfo.xml; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
for page in man6/velmorashine.6.gz man1/velmorashine-capture.1.gz; do
    text=$(gzip -dc "$root/usr/share/man/$page")
    echo "$text" | grep -q '/usr/lib/velmorashine/music\.xm' ||
        fail "$page does not name /usr/lib/velmorashine/music.xm"
    case "$text" in *@*@*) fail "$page keeps a placeholder: $(echo "$text" | grep @ | head -1)" ;; esac
done
copyright="$root/usr/share/doc/velmorashine/copyright"
for licence in 'License: Expat' 'License: bitstream-vera' 'Bitstream Vera is a trademark' \
               'Permission is hereby granted, free of charge, to any person obtaining a copy'; do
    grep -q "$licence" "$copyright" || fail "the copyright file lacks '$licence'"
done
version=$(dpkg-deb -f "$deb" Version)
changelog=$(gzip -dc "$root/usr/share/doc/velmorashine/changelog.gz" | head -n 1)
case "$changelog" in
    "velmorashine ($version) "*) ;;
    *) fail "the changelog's latest entry is not version $version: $changelog" ;;
esac
metainfo="$root/usr/share/metainfo/org.velmorashine.Velmorashine.metainfo.xml"
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$released" = "$version" ] ||
    fail "the metainfo's latest release is '$released', the package's version $version"

if command -v lintian >/dev/null; then
    # Errors and warnings only; informational tags are advice.
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 ||
        fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.out")"
else
    echo "lintian is not installed: not run (scripts/install-deps.sh --test installs it)"
fi
if command -v desktop-file-validate >/dev/null; then
    entry="$root/usr/share/applications/org.velmorashine.Velmorashine.desktop"
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
fi
if command -v appstreamcli >/dev/null; then
    # The metainfo and the desktop entry it names, as installed; errors and warnings
    # fail, informational notes do not. Offline: the screenshot's address is not fetched.
    report=$(appstreamcli validate-tree --no-net "$root" 2>&1) ||
        fail "appstreamcli validate-tree: $report"
else
    echo "appstreamcli is not installed: not run (scripts/install-deps.sh --test installs it)"
fi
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
