#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (Debug) and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
build="$root/build/test"
jobs="$(nproc)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEGIONS_SANITIZE=ON -DLEGIONS_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The window tests need a display (without one, they get a virtual one) and run one at a
# time: windows opening and closing side by side steal each other's focus.
run_ctest() {
  local failed=0
  ctest --output-on-failure --timeout 300 -E '^WindowTest\.' -j "$jobs" || failed=1
  ctest --output-on-failure --timeout 300 -R '^WindowTest\.' || failed=1
  return $failed
}
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  export -f run_ctest
  export jobs
  xvfb-run -a -s "-screen 0 1600x900x24" bash -c run_ctest
else
  run_ctest
fi
