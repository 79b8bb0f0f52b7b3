# Without root and without sudo, the set-up commands (./play.sh, ./test.sh, web/build.sh)
# and scripts/install-deps.sh itself end in one line that names the missing packages and
# the command that installs them, with status 1, and touch nothing else. The machine is
# made to look so: a PATH holding only the tools the scripts use, no sudo among them, an
# id that answers an ordinary user's number and a dpkg-query to which nothing is installed.
# install-deps.sh --record asks for ffmpeg; an unknown option is a usage line, status 2.
set -eu
: "${VELMORA_SOURCE_DIR:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bin="$work/bin"
mkdir "$bin"
for tool in sh grep dirname apt-cache dpkg cat; do
    path=$(command -v "$tool") || fail "$tool is not installed"
    ln -s "$path" "$bin/$tool"
done
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(user) gid=1000(user)"\n' >"$bin/id"
printf '#!/bin/sh\n[ "$1" = -W ] || exit 1\necho "unknown ok not-installed"\n' >"$bin/dpkg-query"
chmod +x "$bin/id" "$bin/dpkg-query"

# run NAME SCRIPT [ARGUMENT...]: status in $status, output in $work/NAME.out, .err.
run() {
    name=$1
    shift
    status=0
    (cd "$VELMORA_SOURCE_DIR" && env PATH="$bin" "$@") >"$work/$name.out" 2>"$work/$name.err" ||
        status=$?
}

for case in "install-deps|scripts/install-deps.sh|g++" \
            "record|scripts/install-deps.sh --record|ffmpeg" \
            "test-deps|scripts/install-deps.sh --test|xvfb" \
            "play|./play.sh|libsdl1.2-compat-dev" \
            "test|./test.sh|googletest" \
            "web|web/build.sh|emscripten"; do
    name=${case%%|*}
    rest=${case#*|}
    command=${rest%|*}
    package=${rest#*|}
    # shellcheck disable=SC2086
    run "$name" $command
    said="$(cat "$work/$name.out" "$work/$name.err")"
    [ "$status" -eq 1 ] || fail "$command: exit status $status, expected 1: $said"
    [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "$command: more than one line: $said"
    case "$said" in
        "install-deps.sh: missing packages: "*"; run as root: apt-get install "*) ;;
        *) fail "$command: $said" ;;
    esac
    missing=${said#*missing packages: }
    missing=${missing%%;*}
    install=${said#*run as root: apt-get install }
    [ "$missing" = "$install" ] || fail "$command: names '$missing' but installs '$install'"
    case " $missing " in
        *" $package "*) ;;
        *) fail "$command: $package is not among the missing packages: $said" ;;
    esac
    [ "$(printf '%s\n' $missing | sort | uniq -d)" = "" ] ||
        fail "$command: a package named twice: $missing"
    echo "$command: status 1, $said"
done

run usage scripts/install-deps.sh --bogus
[ "$status" -eq 2 ] || fail "install-deps.sh --bogus: exit status $status"
grep -q '^usage: .*--record' "$work/usage.err" ||
    fail "install-deps.sh --bogus: $(cat "$work/usage.err")"
echo "ok: without root and sudo the set-up names what to install, status 1"
