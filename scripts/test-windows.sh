#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 and runs them under Wine: the unit
# tests cross-built, then the end-to-end tests of inkpeek.exe in a pseudo-terminal (built for
# this machine, they start the Windows program under Wine). The Wine prefix lives in the build
# directory, never in $HOME.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
jobs="${INKPEEK_JOBS:-$(nproc)}"
win="$root/build-windows"
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64="$(command -v wine64)"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

export WINEPREFIX="$win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix first: the build runs each test program under Wine to list its tests. Made once;
# temporary files go to a short C:\t, as they go to /tmp on POSIX (a viewer test shows a whole
# path on the status bar).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$win"
  start=$(date +%s%N)
  "$wine64" wineboot --init >/dev/null 2>&1
  "$wineserver" -w
  for name in TEMP TMP; do
    "$wine64" reg add 'HKCU\Environment' /v "$name" /t REG_EXPAND_SZ /d 'C:\t' /f >/dev/null 2>&1
  done
  "$wineserver" -w
  echo "Wine prefix made in $((($(date +%s%N) - start) / 1000000)) ms"
fi
mkdir -p "$WINEPREFIX/drive_c/t"
# One Wine server for the whole run: without it each test program starts its own, which
# takes a second or two. One already running for this prefix (from an earlier run) does too.
"$wineserver" -p 2>/dev/null || true
# Wine's own services start with the first program and stay with the server: started here,
# with nothing of ours open, so that they hold no pipe of the build's test listing or of ctest.
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT

cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKPEEK_WERROR=ON >/dev/null
cmake --build "$win" -j"$jobs"
# Nothing but Windows' own DLLs beside the program.
dlls="$(x86_64-w64-mingw32-objdump -p "$win/inkpeek.exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)"
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll) ;;
    *) echo "inkpeek.exe needs $dll, which is not Windows' own" >&2; exit 1 ;;
  esac
done
# Each test runs once. A program that Wine did not start is said so and started once more; one
# that does not start twice, or that crashed, fails with a line that says so (cmake/wine-run.sh);
# those lines are counted apart here.
status=0
ctest --test-dir "$win" --output-on-failure -j"$jobs" || status=$?
log="$win/Testing/Temporary/LastTest.log"
not_started="$(grep -c '\.exe: did not start under Wine' "$log" || true)"
crashed="$(grep -c '\.exe: crashed under Wine' "$log" || true)"
echo "Windows unit tests whose program did not start under Wine: $not_started; that crashed: $crashed"
[ "$status" -eq 0 ] || exit "$status"

# The end-to-end tests are programs of this machine: their own build, pointed at the Windows one.
e2e="$root/build-wine"
cmake -S "$root" -B "$e2e" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKPEEK_WERROR=ON \
  -DINKPEEK_WINDOWS_BUILD="$win" >/dev/null
cmake --build "$e2e" -j"$jobs" --target wine_e2e wine_figures
ctest --test-dir "$e2e" -L wine --output-on-failure -j"$jobs"
# Figures of the same run, Wine beside POSIX (printed, never judged).
"$e2e/wine_figures"
