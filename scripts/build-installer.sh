#!/usr/bin/env bash
# Builds the installer for Windows, build/quellmara-setup.exe, with the saver it installs:
# installs what this machine lacks, configures the build once, builds the two and says where the
# installer is. (The test command builds it too, with everything else.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMARA_BUILD_DIR:-$root/build}

echo "build-installer: checking the packages this machine needs"
# shellcheck source=scripts/build-tree.sh
. "$root/scripts/build-tree.sh"
build_tree_prepare
echo "build-installer: building the saver and its installer in $build"
cmake --build "$build" --target installer
echo "build-installer: the installer is $build/quellmara-setup.exe" \
  "(copy it to Windows and run it; /S installs silently)"
