#!/usr/bin/env bash
# How the cross build runs a Windows program on this machine: under Wine (the command in "$@"
# is wine64, the program and its arguments). Two ends are told apart from a test that fails by
# what it asserts, and neither passes in silence:
# - a test program writes to its output before all else: one that ends in failure without a
#   byte of it never started. On a loaded machine Wine now and then fails to start a program
#   at all (seen while listing a test program's tests as it was built); such a program is said
#   to have not started and is started once more, and one that does not start twice fails;
# - a program that crashes is handed to Wine's debugger, after which its exit status is now and
#   then 0: Wine's word on the crash makes it a failure whatever the status.
set -u
dir="$(mktemp -d "${TMPDIR:-/tmp}/inkpeek-wine-run.XXXXXX")" || exit 125
trap 'rm -rf "$dir"' EXIT
name="${2:-$1}"
for attempt in 1 2; do
  "$@" 2>"$dir/err" | tee "$dir/out"
  status=${PIPESTATUS[0]}
  cat "$dir/err" >&2
  if grep -q '^wine: Unhandled' "$dir/err"; then
    echo "$name: crashed under Wine (exit status $status)" >&2
    [ "$status" -ne 0 ] || status=1
    break
  elif [ "$status" -ne 0 ] && [ ! -s "$dir/out" ]; then
    if [ "$attempt" -eq 1 ]; then
      echo "$name: did not start under Wine (exit status $status, no output); starting it once more" >&2
      continue
    fi
    echo "$name: did not start under Wine (exit status $status, no output)" >&2
  fi
  break
done
exit "$status"
