#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Vantyx needs, when missing.
set -euo pipefail
packages=(
  g++ cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6sql6-sqlite qt6-translations-l10n
  libgl-dev qcoro-qt6-dev libicu-dev libsodium-dev libbenchmark-dev
  rclone fuse3 fonts-material-design-icons-iconfont fonts-droid-fallback xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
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
