#!/usr/bin/env bash
# Builds the program and runs it on the bundled demo game, in a scratch copy of demo/ so that
# nothing in the repository changes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target inkpeek -j"$(nproc)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/inkpeek-demo.XXXXXX")"
cp -a "$root/demo/." "$scratch/"
echo "Running in $scratch"
cd "$scratch"
exec "$root/build/inkpeek"
