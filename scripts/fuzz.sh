#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs every target for the given seconds, all at once, each from a copy of its
# corpus. Prints executions and crashes per target; crashing inputs are left in
# build-fuzz/findings/<name>/. Usage: scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINKPEEK_FUZZ=ON -DINKPEEK_SANITIZE=ON -DINKPEEK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name="$(basename "$source" _fuzz.cpp)"
    targets+=("$name")
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

pids=()
for name in "${targets[@]}"; do
  work="$build/runs/$name"
  findings="$build/findings/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$findings"
  cp "$root/fuzz/corpus/$name/"* "$work/corpus/"
  # Absolute paths: the config and program targets change their working directory.
  (cd "$work" && "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=20 -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" \
    "$work/corpus" >"$work/log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

printf '%-12s %14s %8s\n' target executions crashes
status=0
for name in "${targets[@]}"; do
  log="$build/runs/$name/log"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
  crashes="$(find "$build/findings/$name" -type f | wc -l)"
  printf '%-12s %14s %8s\n' "$name" "${execs:-?}" "$crashes"
  if [ "$crashes" -ne 0 ] || [ -z "$execs" ]; then status=1; fi
done
exit "$status"
