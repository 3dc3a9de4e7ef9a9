#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Vantyx needs, when missing, the
# interface font (the npm package @fontsource/poppins) into node_modules/ of the source folder, and the
# current rclone that the tests also run against (Debian's own package, unpacked into a cache folder
# outside the tree; see the end of this file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The interface font has Latin letters only: in Japanese, Korean and Chinese the interface is drawn in the
# Noto Sans CJK family made for each (fonts-noto-cjk), which also draws what a Latin interface shows of
# those scripts (a Japanese file name in the English interface). The Debian package depends on the same
# fonts (cmake/Install.cmake). scripts/test.sh checks the installed desktop entry and
# AppStream metadata (desktop-file-utils, appstream) and builds the Debian package (dpkg-dev's
# dpkg-shlibdeps, file). lld links the programs and tests (CMakeLists.txt): much faster than ld.bfd.
packages=(
  g++ lld cmake ninja-build ccache pkg-config python3 clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6sql6-sqlite qt6-translations-l10n
  libgl-dev qcoro-qt6-dev libicu-dev libsodium-dev libbenchmark-dev libsimdjson-dev
  rclone fuse3 fonts-material-design-icons-iconfont fonts-noto-cjk xauth
  desktop-file-utils appstream dpkg-dev file
)
# npm fetches the interface font; a Node.js that brings its own npm needs no Debian package for it.
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      SUDO=sudo
    else
      echo "Missing packages. Run as root:"
      echo "  apt-get update && apt-get install -y ${missing[*]}"
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  ${SUDO:-} apt-get update -q
  ${SUDO:-} apt-get install -y -q "${missing[@]}" </dev/null
fi

# The program looks for the font in a node_modules folder next to its executable or up to three folders
# above it, so build/vantyx finds it here; the tests are told this folder by CMake, and the install puts
# its files in share/vantyx/fonts. Only the npm registry is asked, and only when the pinned version
# is not there yet. Without it the program uses the system sans, so a failure only warns.
poppins=5.3.0
font_dir="$root/node_modules/@fontsource/poppins"
if ! grep -qs "\"version\": \"$poppins\"" "$font_dir/package.json" ||
   [ ! -f "$font_dir/files/poppins-latin-400-normal.woff2" ]; then
  if ! npm install --prefix "$root" --no-save --no-package-lock --no-audit --no-fund --ignore-scripts \
       --loglevel=error "@fontsource/poppins@$poppins" </dev/null; then
    echo "setup: could not install the interface font @fontsource/poppins; the system sans is used" >&2
  fi
fi

# The tests run against Debian 12's rclone (1.60.1, installed above) and against a current one: the
# rclone package of Debian's unstable suite, unpacked with dpkg -x into a cache folder, never installed
# over the system's rclone. apt fetches it from the mirror the system already uses, through a sources
# list, index folder and package cache of its own in a temporary folder, so the system's apt setup is
# left as it is; apt checks the package against the suite's signed index with the system's Debian
# keyring. Nothing is fetched when the folder already holds it. scripts/test.sh needs it; running the
# program does not, so a failure here only warns.
rclone_current=1.75.2
rclone_current_deb=1.75.2-2
rclone_current_dir=${VANTYX_RCLONE_CURRENT_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantyx/rclone-$rclone_current}
# $1: an empty temporary folder of the caller's.
fetch_current_rclone() {
  local apt=$1 mirror keyring
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $1; exit}')
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/get" "$apt/preferences.d"
  echo "deb [signed-by=$keyring] $mirror sid main" >"$apt/sources.list"
  # As root apt downloads as its own user _apt, which must be able to write where it downloads.
  chmod 755 "$apt"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown -R _apt "$apt/lists" "$apt/cache" "$apt/get"
  fi
  local o=(-q -o "Dir::Etc::sourcelist=$apt/sources.list" -o Dir::Etc::sourceparts=- -o "Dir::State::Lists=$apt/lists"
           -o "Dir::Cache=$apt/cache" -o "Dir::Etc::preferencesparts=$apt/preferences.d" -o "Dir::Etc::preferences=$apt/preferences")
  apt-get "${o[@]}" update </dev/null >"$apt/update.log" 2>&1 || { cat "$apt/update.log" >&2; return 1; }
  (cd "$apt/get" && apt-get "${o[@]}" download "rclone=$rclone_current_deb" </dev/null) || return 1
  local unpacked="$rclone_current_dir.partial"
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  dpkg -x "$apt"/get/rclone_*.deb "$unpacked" || return 1
  "$unpacked/usr/bin/rclone" version 2>/dev/null | grep -q "^rclone v$rclone_current\$" || {
    echo "setup: the package does not hold rclone v$rclone_current" >&2
    return 1
  }
  rm -rf "$rclone_current_dir" && mv "$unpacked" "$rclone_current_dir"
}
if [ ! -x "$rclone_current_dir/usr/bin/rclone" ]; then
  echo "setup: fetching rclone $rclone_current (Debian's package $rclone_current_deb) into $rclone_current_dir"
  apt_tmp=$(mktemp -d)
  if ! fetch_current_rclone "$apt_tmp"; then
    rm -rf "$rclone_current_dir.partial"
    echo "setup: could not fetch rclone $rclone_current; the tests cannot run against it" >&2
  fi
  rm -rf "$apt_tmp"
fi
if [ -x "$rclone_current_dir/usr/bin/rclone" ]; then
  echo "setup: rclone $rclone_current is in $rclone_current_dir; to run the tests against it:"
  echo "  PATH=$rclone_current_dir/usr/bin:\$PATH ctest --test-dir build"
fi
