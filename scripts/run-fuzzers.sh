#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build/fuzz) and runs each for a bounded time.
#   scripts/run-fuzzers.sh [SECONDS_PER_TARGET] [TARGET...]   (default 10 s, every target)
# Each target also checks what it can (a save that loads writes back to the same text, an
# accepted frame encodes back to itself, ...); tests/fuzz/NAME.cpp says what.
# A crash leaves its input as build/fuzz/crash-* and makes the script fail.
# The mutations start from FUZZ_SEED (1 unless set), so a finding in CI shows up again here;
# set FUZZ_SEED=0 for a fresh random start when hunting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
build="$root/build/fuzz"
# Coverage instrumentation for the code under test too, not only the fuzz entry points.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CXX=clang++ CC=clang cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DLEGIONS_FUZZ=ON -DLEGIONS_TESTS=OFF -DLEGIONS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
# Undefined behaviour is a finding too, not a line in the log.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$target" ] && seeds=("$root/tests/fuzz/seeds/$target")
  echo "== $target for ${seconds}s"
  (cd "$build" && "./$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -seed="${FUZZ_SEED:-1}" "$corpus" "${seeds[@]}") 2>&1 | tail -n 12 || status=1
done
exit $status
