#!/bin/sh
# Installs the Debian/Ubuntu packages the show needs that are missing.
#   scripts/install-deps.sh             what building and running the show needs
#   scripts/install-deps.sh --package   also what cpack needs to make the Debian package
#   scripts/install-deps.sh --web       also what building the web page needs (web/build.sh)
#   scripts/install-deps.sh --record    also ffmpeg, which velmorashine-capture's videos need
#   scripts/install-deps.sh --test      also what the tests and tools need (packaging, the
#                                       web page and the browser its tests run in too)
# Uses sudo when not run as root; without root and without sudo it names the missing
# packages and the command that installs them, and exits 1.
set -e

# The maintained SDL 1.2 (sdl12-compat on SDL2) where the distribution has it, else classic SDL 1.2.
sdl=libsdl1.2-compat-dev
if ! apt-cache show "$sdl" >/dev/null 2>&1; then sdl=libsdl1.2-dev; fi
if dpkg -s libsdl1.2-dev >/dev/null 2>&1; then sdl=libsdl1.2-dev; fi

packages="g++ cmake make pkg-config $sdl libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev
  libosmesa6-dev libpng-dev libswscale-dev libavutil-dev libmikmod-dev liblzma-dev xz-utils libx11-dev"
# cpack's DEB generator: file picks out the executables, whose libraries dpkg-shlibdeps
# (dpkg-dev) turns into the package's dependencies; lintian checks the package.
package="file dpkg-dev lintian"
# The web page: Emscripten; node-terser and zopfli pack its files; dpkg-dev (dpkg-source)
# and patch unpack Debian's source of libmikmod, which is built for the page. Chromium,
# for its tests and benchmark, is the tests'.
web="emscripten node-terser zopfli dpkg-dev patch"
case "${1:-}" in
  "") ;;
  --package) packages="$packages $package" ;;
  --web) packages="$packages $web" ;;
  --test) packages="$packages $package $web chromium googletest libgtest-dev libbenchmark-dev xvfb xauth
    xdotool x11-utils imagemagick xmp sox ffmpeg libfreetype-dev fonts-dejavu-core
    libxtst-dev libxfixes-dev desktop-file-utils appstream procps openbox" ;;
  --record) packages="$packages ffmpeg" ;;
  *) echo "usage: $0 [--package | --web | --record | --test]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
  case "$missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: missing packages:$missing; run as root: apt-get install$missing" >&2
    exit 1
  fi
  sudo=sudo
fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
