#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (Debug) and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
build="$root/build/test"
jobs="$(nproc)"
# A compiler cache, where the machine has one, makes rebuilds after small changes quick.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEGIONS_SANITIZE=ON -DLEGIONS_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
# Battles running side by side on threads, under ThreadSanitizer: a build of its own with
# only the battle and its platform, optimised so the fights run quickly.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEGIONS_TSAN=ON "${launcher[@]}" >/dev/null
cmake --build "$tsan" -j "$jobs" --target legions_tsan_tests
TSAN_OPTIONS="halt_on_error=1" "$tsan/legions_tsan_tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The window tests need a display; without one they get a virtual one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x900x24" bash "$root/scripts/run-ctest.sh" "$jobs"
else
  bash "$root/scripts/run-ctest.sh" "$jobs"
fi
