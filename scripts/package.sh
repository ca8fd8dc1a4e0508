#!/usr/bin/env bash
# Builds the program in build-pkg and packs it, with its manual page and bash completion, into a
# Debian package (build-pkg/inkpeek_<version>_<arch>.deb). Install it with:
#   sudo dpkg -i build-pkg/inkpeek_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# dpkg-shlibdeps (in dpkg-dev) works out the package's run-time dependencies.
if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "Installing: dpkg-dev"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq dpkg-dev
fi
build="$root/build-pkg"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DINKPEEK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target inkpeek -j"$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/inkpeek_*.deb
