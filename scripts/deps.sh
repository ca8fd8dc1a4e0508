#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, when any is missing.
#   deps.sh        everything the tests need (the README's test command)
#   deps.sh run    only what building and running the program needs (the README's run command)
set -euo pipefail
# Building and running: the compiler, CMake and the terminfo library.
packages=(build-essential cmake libncurses-dev)
windows_packages=()
if [ "${1:-}" != "run" ]; then
  # The tests: GoogleTest, libvterm for the end-to-end tests, clang and its run-time for the
  # fuzz targets and the sanitizers.
  packages+=(libgtest-dev libvterm-dev clang libclang-rt-dev)
  # The Windows build and its tests: MinGW-w64 (the posix flavour, with threads), Wine to run
  # the tests, GoogleTest's sources to build it for Windows, zip for the Windows package.
  # Without the packages Wine recommends (fonts, sound, graphics): the tests need a console only.
  windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest zip)
fi

missing_of() {
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t windows_missing < <(missing_of "${windows_packages[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#windows_missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]} ${windows_missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
  fi
  if [ ${#windows_missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
      "${windows_missing[@]}"
  fi
fi
