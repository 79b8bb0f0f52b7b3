# The README's build, install and removal, in a build directory of its own: a plain
# configure builds the show and its tools and no tests; cmake --install into a prefix
# writes manual pages that name it; removing the files of the manifest and then the
# recorded directories leaves the prefix as it was, down to the empty directories that
# were there before (Debian's /usr/local has an empty share/man).
. "$(dirname "$0")/common.sh"
: "${VELMORA_SOURCE_DIR:?}"

build="$work/build"
cmake -S "$VELMORA_SOURCE_DIR" -B "$build" >"$work/configure.log" 2>&1 ||
    fail "cmake -S . -B build failed: $(tail -5 "$work/configure.log")"
grep -q '^BUILD_TESTING:BOOL=OFF$' "$build/CMakeCache.txt" || fail "testing is on by default"
cmake --build "$build" -j4 >"$work/build.log" 2>&1 ||
    fail "cmake --build failed: $(tail -5 "$work/build.log")"
[ ! -e "$build/tests" ] || fail "the plain build made $build/tests"
for f in app/velmorashine app/velmorashine-capture app/music.xm; do
    [ -f "$build/$f" ] || fail "the plain build made no $f"
done

prefix="$work/opt/velmorashine"
mkdir -p "$prefix/share/man" "$prefix/bin"
before=$(cd "$work/opt" && find . | sort)
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$work/install.log")"

[ "$(readlink -f "$prefix/bin/velmorashine")" = "$prefix/lib/velmorashine/velmorashine" ] ||
    fail "bin/velmorashine does not lead to lib/velmorashine/velmorashine"
for page in man6/velmorashine.6.gz man1/velmorashine-capture.1.gz; do
    gzip -dc "$prefix/share/man/$page" | grep -q "$prefix/lib/velmorashine/music\.xm" ||
        fail "$page does not name $prefix/lib/velmorashine/music.xm"
done
grep -q 'License: Expat' "$prefix/share/doc/velmorashine/copyright" ||
    fail "no copyright file in $prefix/share/doc/velmorashine"
[ -f "$prefix/share/metainfo/org.velmorashine.Velmorashine.metainfo.xml" ] ||
    fail "no metainfo file in $prefix/share/metainfo"

# The README's removal.
xargs rm -f <"$build/install_manifest.txt"
sort -r "$build/install_directories.txt" | xargs -r rmdir --ignore-fail-on-non-empty
after=$(cd "$work/opt" && find . | sort)
[ "$after" = "$before" ] || fail "after the removal the prefix holds
$(echo "$after" | grep -vxF "$before")
and lacks
$(echo "$before" | grep -vxF "$after")"
echo "ok: built without tests, installed into $prefix and removed down to what was there"
