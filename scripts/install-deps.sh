#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this machine lacks.
set -euo pipefail

# Wine only recommends the X and OpenGL libraries it loads at run time; the tests need them.
# Without its preloader, a Wine process now and then finds the kernel's randomly placed heap on
# an address Windows programs need and exits at once with code 1 and no message (about one start
# in 2000 here); the preloader reserves those addresses before anything else is mapped.
# Xorg's dummy driver gives the two-monitor tests a desktop of two screens side by side.
# The machine's own C compiler and Xlib's headers build the native preview-pixel reader
# (tools/preview_pixels).
packages=(cmake ninja-build g++-mingw-w64-x86-64 mingw-w64 googletest gcc libx11-dev
          wine64 wine64-preloader wine xvfb xauth xdotool imagemagick nsis clang-format
          fonts-dejavu-core
          libgl1 libglx-mesa0 libgl1-mesa-dri libxcomposite1 libxrandr2 libxi6 libxcursor1
          libxrender1 libxfixes3 libxinerama1 libxxf86vm1
          xserver-xorg-video-dummy x11-xserver-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
