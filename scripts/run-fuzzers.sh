#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build/fuzz) and runs each for a bounded time.
#   scripts/run-fuzzers.sh [SECONDS_PER_TARGET]   (default 30)
# A crash leaves its input as build/fuzz/crash-* and makes the script fail.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
build="$root/build/fuzz"
# Coverage instrumentation for the code under test too, not only the fuzz entry points.
CXX=clang++ CC=clang cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEGIONS_FUZZ=ON -DLEGIONS_TESTS=OFF -DLEGIONS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" --target fuzz_frame_decoder fuzz_upload_parser
status=0
for target in fuzz_frame_decoder fuzz_upload_parser; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  (cd "$build" && "./$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus") 2>&1 | tail -n 12 || status=1
done
exit $status
