#!/usr/bin/env bash
# Installs every Debian 12 package Nokto needs to build, run and test.
# Shared by the README's run and test commands; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libegl-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-xinput-dev
  libxcb-screensaver0-dev libxcb-xfixes0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libxcb-composite0-dev libxcb-image0-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxcb-dpms0-dev
  libxcb-xkb-dev libxcb-sync-dev libxcb-shm0-dev libxkbcommon-dev libxkbcommon-x11-dev
  libdbus-1-dev nlohmann-json3-dev libssl-dev zlib1g-dev libcurl4-openssl-dev libarchive-dev
  libpulse-dev libcairo2-dev libglib2.0-dev pulseaudio pulseaudio-utils util-linux
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libfuzzer-14-dev
  xvfb xauth openbox xcompmgr xdotool xclip x11-utils x11-xserver-utils imagemagick
  dbus dbus-x11 dbus-bin mesa-utils libgl1-mesa-dri wmctrl python3-dbus python3-gi libglib2.0-bin python3
  fonts-dejavu-core
  trayer x11-xkb-utils at-spi2-core mousepad
  xscreensaver
  chromium firefox-esr
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt (an unattended upgrade) may hold the dpkg lock for a while: wait for it rather than fail.
  apt_wait=(-o DPkg::Lock::Timeout=600)
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update
  "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y --no-install-recommends "${packages[@]}"
else
  echo "install-deps: all packages present"
fi
