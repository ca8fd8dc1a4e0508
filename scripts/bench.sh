#!/usr/bin/env bash
# Builds the program and its benchmarks in build-bench and measures it side by side with less -R
# in the same pseudo-terminal. Prints a table; arguments go to the benchmark (--help lists them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
if ! command -v less >/dev/null 2>&1; then
  echo "Installing: less"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq less
fi
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKPEEK_BENCH=ON \
  -DINKPEEK_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target terminal_bench -j"$(nproc)"
exec "$root/build-bench/bench/terminal_bench" "$@"
