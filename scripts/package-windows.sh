#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and packs it into build-windows-pkg/
# inkpeek-<version>-win64.zip: inkpeek.exe (one program, no DLLs beside it), README.TXT for
# Windows users, the manual as MANUAL.TXT, and the demo game in DEMO\ with its INKPEEK.CFG set
# up for Windows.
# All text files with CR LF line ends, for Notepad.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build-windows-pkg"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DINKPEEK_TESTS=OFF >/dev/null
cmake --build "$build" --target inkpeek -j"${INKPEEK_JOBS:-$(nproc)}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="inkpeek-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/DEMO"

crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }

x86_64-w64-mingw32-strip -o "$stage/inkpeek.exe" "$build/inkpeek.exe"
# The README and the demo's README are the texts written for Windows users; the manual is the
# same on every host and has its own Windows section.
sed "s/@VERSION@/$version/g" "$root/docs/windows-readme.txt" | crlf >"$stage/README.TXT"
MANWIDTH=78 MAN_KEEP_FORMATTING= man -l "$root/docs/inkpeek.1" 2>/dev/null | col -bx | crlf \
  >"$stage/MANUAL.TXT"
# The demo game as it is, but for the editor: Notepad is on every Windows.
cp -r "$root/demo/GAME" "$root/demo/GAME2" "$stage/DEMO/"
crlf <"$root/docs/windows-demo.txt" >"$stage/DEMO/README.TXT"
sed -e 's/\r$//' -e '7s/.*/notepad.exe/' "$root/demo/INKPEEK.CFG" | crlf >"$stage/DEMO/INKPEEK.CFG"

(cd "$build" && zip -q -r -X "$name.zip" "$name")
ls -l "$build/$name.zip"
