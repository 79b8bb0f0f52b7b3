# The Debian package is reproducible: the same commit, checked out into two directories
# and built as the README says one after the other (the second in another time zone and
# locale), gives byte-identical .deb files, whose every member and file carries the
# commit's time and belongs to root. Skipped without git or outside a git checkout. (Both build under
# umask 022: cpack takes the archive members' and directories' modes from the umask.)
. "$(dirname "$0")/common.sh"
: "${VELMORA_SOURCE_DIR:?}"
unset SOURCE_DATE_EPOCH

command -v git >/dev/null || {
    echo "SKIP: git is not installed"
    exit 77
}
commit=$(git -C "$VELMORA_SOURCE_DIR" rev-parse HEAD 2>"$work/git.err") || {
    echo "SKIP: $VELMORA_SOURCE_DIR is not a git checkout ($(head -n 1 "$work/git.err"))"
    exit 77
}
epoch=$(git -C "$VELMORA_SOURCE_DIR" log -1 --format=%ct "$commit")

# package NAME [VAR=value...]: checks the commit out into $work/NAME/src, builds it there
# and moves its package to $work/NAME.deb.
package() {
    dir="$work/$1"
    shift
    git clone -q --no-checkout "$VELMORA_SOURCE_DIR" "$dir/src" >"$work/clone.log" 2>&1 &&
        git -C "$dir/src" checkout -q --detach "$commit" >>"$work/clone.log" 2>&1 ||
        fail "cannot check out $commit: $(tail -3 "$work/clone.log")"
    (
        umask 022
        cd "$dir"
        env "$@" sh -c '
            cmake -S src -B build -DCMAKE_BUILD_TYPE=Release >build.log 2>&1 &&
            cmake --build build -j4 >>build.log 2>&1 &&
            cd build && cpack -G DEB >>../build.log 2>&1'
    ) || fail "building the package in $dir failed: $(tail -5 "$dir/build.log")"
    set -- "$dir"/build/velmorashine_*.deb
    [ -f "$1" ] || fail "no .deb in $dir/build: $(tail -5 "$dir/build.log")"
    mv "$1" "$dir.deb"
}

# listing DEB: its members, then its files, with their times in UTC.
listing() {
    TZ=UTC ar tv "$1"
    dpkg-deb --fsys-tarfile "$1" | TZ=UTC tar -tv --full-time
}

package first
package second TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
listing "$work/first.deb" >"$work/first.list"
listing "$work/second.deb" >"$work/second.list"
cmp -s "$work/first.deb" "$work/second.deb" ||
    fail "two builds of $commit gave different packages; their listings differ in
$(diff "$work/first.list" "$work/second.list")"

member=$(TZ=UTC date -d "@$epoch" '+%b %e %H:%M %Y')
file=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
odd=$(grep -v -e " 0/0 .* $member " -e " root/root .* $file " "$work/first.list" || true)
[ -z "$odd" ] || fail "not owned by root or not at the commit's time ($file UTC):
$odd"
echo "ok: two builds of $commit gave the same package ($(stat -c %s "$work/first.deb") bytes), every file at $file UTC"
