#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Vantyx needs, when missing, and the
# interface font (the npm package @fontsource/poppins) into node_modules/ of the source folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The interface font has Latin letters only: Japanese and Chinese labels are drawn by Droid Sans Fallback,
# Korean ones by Nanum (the fallback font has no Hangul).
packages=(
  g++ cmake ninja-build ccache pkg-config python3 clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6sql6-sqlite qt6-translations-l10n
  libgl-dev qcoro-qt6-dev libicu-dev libsodium-dev libbenchmark-dev libsimdjson-dev
  rclone fuse3 fonts-material-design-icons-iconfont fonts-droid-fallback fonts-nanum xauth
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
# above it, so build/vantyx finds it here. Only the npm registry is asked, and only when the pinned version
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
