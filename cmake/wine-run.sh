#!/usr/bin/env bash
# How the cross build runs a Windows program on this machine: under Wine (the command in "$@"
# is wine64, the program and its arguments). A test program writes to its output before all
# else, so one that ends in failure without a byte of it never started: that is said as such,
# apart from a test that fails by what it asserts, and never run again in silence.
set -u
out="$(mktemp "${TMPDIR:-/tmp}/inkpeek-wine-run.XXXXXX")" || exit 125
trap 'rm -f "$out"' EXIT
"$@" | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "${2:-$1}: did not start under Wine (exit status $status, no output)" >&2
fi
exit "$status"
