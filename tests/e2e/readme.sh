# Every command README.md shows (a line indented as code whose first word is a command)
# runs as written after the two set-up commands, from the top of the source tree:
# - `./play.sh ...` builds (nothing to do here: this build is the tree's, linked in) and
#   starts the program with the example's options; under the tick shim the whole show
#   takes a moment, and the program must end as the options say (status 0);
# - `build/app/velmorashine-64k ...` and `build/app/velmorashine ...` the same;
# - `build/app/velmorashine-capture ...` runs for at most a few seconds in a scratch
#   directory: it must finish (status 0) or still be at work when stopped, never refuse
#   its options (status 2) or not be found (126, 127);
# - any other path (./test.sh, web/build.sh, scripts/...) must be an executable file of
#   the tree (it is not run: it would install packages or build for minutes);
# - the installed package's commands (`velmorashine ...` without a path) belong in the
#   section about installing it, where they run once it is installed; anywhere else they
#   are "command not found" after the set-up.
# Other lines (cmake, apt, a program's output, a table) are not checked.
# Also: play.sh hands its arguments to the program.
. "$(dirname "$0")/common.sh"
: "${VELMORA_SOURCE_DIR:?}" "${VELMORA_BUILD_DIR:?}"
readme="$VELMORA_SOURCE_DIR/README.md"
[ -f "$readme" ] || fail "no README.md in $VELMORA_SOURCE_DIR"

# The tree as the README's reader has it: play.sh and what it runs, and the build.
tree="$work/tree"
mkdir -p "$tree/scripts"
cp "$VELMORA_SOURCE_DIR/play.sh" "$tree/"
cp "$VELMORA_SOURCE_DIR/scripts/install-deps.sh" "$tree/scripts/"
ln -s "$VELMORA_BUILD_DIR" "$tree/build"

# Section, tab, command: indented lines of at least four spaces, trailing comments cut.
awk '/^#+ / { section = $0; sub(/^#+ +/, "", section); next }
     /^    +[^ ]/ { line = $0; sub(/^ +/, "", line); sub(/[ \t]+#.*$/, "", line)
                    print section "\t" line }' "$readme" >"$work/lines"

# example NAME COMMAND...: runs COMMAND in $tree (the show under the tick shim, sound to
# SDL's dummy driver); its output in $work/NAME.out and .err, its status in $status.
example() {
    name=$1
    shift
    status=0
    (cd "$tree" && env SDL_AUDIODRIVER=dummy VELMORA_SWAP_LOG="$work/$name.swaps" \
        LD_PRELOAD="$VELMORA_SHIM" VELMORA_TICK_STEP=5000 "$@") \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
}
output() {
    echo "its output: $(tail -n 20 "$work/$1.out" "$work/$1.err")"
}

# play.sh passes its arguments on.
example version ./play.sh --version
[ "$status" -eq 0 ] || fail "./play.sh --version: exit status $status; $(output version)"
tail -n 1 "$work/version.out" | grep -qx 'velmorashine [0-9][0-9.]*' ||
    fail "./play.sh --version did not print the program's version; $(output version)"

set -f  # the examples' words are not file patterns
n=0
ran=0
while IFS="$(printf '\t')" read -r section line; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    set -- $line
    word=$1
    case "$word" in
        *:) continue ;;  # a program's own line: "velmorashine: ..."
    esac
    where="README section \"$section\": $line"
    case "$word" in
        ./play.sh | build/app/velmorashine | build/app/velmorashine-64k)
            example "line$n" "$@"
            [ "$status" -ne 126 ] && [ "$status" -ne 127 ] &&
                ! grep -q 'not found' "$work/line$n.err" ||
                fail "$where: not found; $(output "line$n")"
            [ "$status" -eq 0 ] || fail "$where: exit status $status; $(output "line$n")"
            echo "ran: $line (status 0, $(swaps "line$n") frames)"
            ran=$((ran + 1))
            ;;
        build/app/velmorashine-capture)
            example "line$n" timeout -s INT 5 "$@"
            [ "$status" -ne 126 ] && [ "$status" -ne 127 ] &&
                ! grep -q 'not found' "$work/line$n.err" ||
                fail "$where: not found; $(output "line$n")"
            case "$status" in
                0) echo "ran: $line (status 0)" ;;
                124) echo "ran: $line (at work when stopped after 5 s)" ;;
                *) fail "$where: exit status $status; $(output "line$n")" ;;
            esac
            ran=$((ran + 1))
            ;;
        velmorashine | velmorashine-capture | velmorashine-64k)
            case "$section" in
                *[Ii]nstall*) ;;
                *) fail "$where: '$word' is the installed package's command, not found" \
                        "after the set-up; the built program is ./play.sh or build/app/$word" ;;
            esac
            ;;
        */*)
            [ -x "$VELMORA_SOURCE_DIR/$word" ] ||
                fail "$where: $word is not an executable file of the source tree"
            ;;
    esac
done <"$work/lines"
[ "$ran" -gt 0 ] || fail "README.md shows no ./play.sh or build/app/ command"
echo "ok: README.md's commands run as written ($ran run)"
