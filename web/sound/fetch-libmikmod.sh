#!/bin/sh
# Fetches Debian's source package of libmikmod, the version of the machine's own
# libmikmod3 (the show's native module player), unpacks it with Debian's patches, applies
# ours (web/sound/*.patch) and leaves the tree in DEST.
#   web/sound/fetch-libmikmod.sh DEST
# The machine's apt sources are not touched: a private apt configuration whose deb-src
# line names the mirror and suite of the machine's own Debian deb line. apt checks the
# signed Sources index and the hashes of every file it fetches, as for any package.
# A DEST already unpacked from the same version and patches is kept as it is.
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 DEST" >&2
    exit 2
fi
dest=$1
here=$(cd "$(dirname "$0")" && pwd)
package=libmikmod

version=$(dpkg-query -W -f='${source:Version}' libmikmod3 2>/dev/null || true)
if [ -z "$version" ]; then
    echo "fetch-libmikmod: libmikmod3 is not installed, so there is no version to match (scripts/install-deps.sh --web installs it)" >&2
    exit 1
fi
for tool in apt-get dpkg-source patch; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fetch-libmikmod: $tool is missing (scripts/install-deps.sh --web installs it)" >&2
        exit 1
    fi
done

# What the tree is made of: the package's version and our patches.
stamp="$version $(cat "$here"/*.patch | cksum)"
if [ -f "$dest/.velmora-source" ] && [ "$(cat "$dest/.velmora-source")" = "$stamp" ]; then
    exit 0
fi

# The machine's Debian archive: the first deb entry for the release's own codename with
# the main component, in one-line (sources.list) or deb822 (*.sources) form, printed as
# "URI SUITE SIGNED-BY" (SIGNED-BY "-" when the entry names no keyring).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$codename" ]; then
    echo "fetch-libmikmod: /etc/os-release names no release codename" >&2
    exit 1
fi
mirror=$(
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' "$f" | awk -v want="$codename" '
            $1 == "deb" {
                signed = "-"; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; i++) {
                        if ($i ~ /signed-by=/) { s = $i; sub(/.*signed-by=/, "", s); sub(/\]$/, "", s); signed = s }
                        if ($i ~ /\]$/) { i++; break }
                    }
                }
                uri = $i; suite = $(i + 1); main = 0
                for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
                if (suite == want && main) { print uri, suite, signed; exit }
            }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v want="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " want " ") && (" " comps " ") ~ / main /)
                    { split(uris, u, " "); print u[1], want, (signed == "" ? "-" : signed); found = 1; exit }
                types = uris = suites = comps = signed = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
                if (key == "types:") types = value
                else if (key == "uris:") uris = value
                else if (key == "suites:") suites = value
                else if (key == "components:") comps = value
                else if (key == "signed-by:" && value ~ /^\//) signed = value  # a keyring file
            }
            END { if (!found) flush() }' "$f"
    done | head -n 1
)
mirror=$(echo "$mirror" | head -n 1)
if [ -z "$mirror" ]; then
    echo "fetch-libmikmod: no deb line for $codename main in the machine's apt sources" >&2
    exit 1
fi
set -- $mirror
uri=$1 suite=$2 signed=$3

mkdir -p "$(dirname "$dest")"
work=$(mktemp -d "$dest.fetch.XXXXXX")  # beside DEST, so the tree is moved there whole
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 130' INT
trap 'cleanup; trap - EXIT; exit 143' TERM
trap 'cleanup; trap - EXIT; exit 129' HUP

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
options=""
[ "$signed" != "-" ] && options="[signed-by=$signed] "
echo "deb-src $options$uri $suite main" > "$work/sources.list"
apt() {
    apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
        -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" \
        -o Debug::NoLocking=1 \
        -o APT::Sandbox::User="$(id -un)" "$@"
}
echo "fetch-libmikmod: $package $version from $uri $suite"
if ! apt update > "$work/update.log" 2>&1; then
    cat "$work/update.log" >&2
    echo "fetch-libmikmod: the source index of $uri $suite cannot be fetched" >&2
    exit 1
fi
if ! (cd "$work/src" && apt source --download-only "$package=$version") > "$work/source.log" 2>&1; then
    cat "$work/source.log" >&2
    echo "fetch-libmikmod: $package $version cannot be fetched from $uri $suite" >&2
    exit 1
fi
# apt checked every file against the signed index and dpkg-source checks them against
# the .dsc; the .dsc's own signature would need Debian's developer keyring (a warning).
if ! (cd "$work/src" && dpkg-source -x ./*.dsc tree) > "$work/unpack.log" 2>&1; then
    cat "$work/unpack.log" >&2
    echo "fetch-libmikmod: $package $version does not unpack" >&2
    exit 1
fi
for p in "$here"/*.patch; do
    if ! patch -d "$work/src/tree" -p1 --quiet < "$p"; then
        echo "fetch-libmikmod: $(basename "$p") does not apply to $package $version" >&2
        exit 1
    fi
done
echo "$stamp" > "$work/src/tree/.velmora-source"

rm -rf "$dest"
mv "$work/src/tree" "$dest"
