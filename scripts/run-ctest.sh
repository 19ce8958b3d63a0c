#!/usr/bin/env bash
# Runs the built tests in the current build folder: everything but the window tests in
# parallel, then the window tests one at a time (windows opening and closing side by side
# on one display steal each other's focus). Usage: run-ctest.sh JOBS
jobs="${1:-2}"
failed=0
ctest --output-on-failure --timeout 300 -E '^Window' -j "$jobs" || failed=1

# Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0), but the driver's
# other threads outlive the windows, and the leak checker's exit scan of them sometimes dies
# in its own thread tracer ("Tracer caught signal 11 ... LeakSanitizer has encountered a
# fatal error") after every check of the test has passed. Such a run has found no leak and
# no fault, so that test alone runs once more without the exit scan and must pass there.
# A real leak report, a sanitizer error or a failed check still fails the run.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! LP_NUM_THREADS=0 ctest --output-on-failure --timeout 300 -R '^Window' 2>&1 | tee "$log" \
    || ! grep -q '100% tests passed' "$log"; then
  # Each failing test's output follows its "Test #N: NAME ...***Failed" line up to the next
  # "Start N:" line; print the names whose output is only the tracer's crash.
  tracer_only="$(awk '
    function done_() { if (name != "" && passed && tracer && !other) print name; name = "" }
    /^ *Start +[0-9]+: / { done_(); next }
    /Test +#[0-9]+: .*\*\*\*Failed/ { done_(); name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
                                     passed = 0; tracer = 0; other = 0; next }
    name != "" && /\[  PASSED  \] 1 test/ { passed = 1 }
    name != "" && /Tracer caught signal/ { tracer = 1 }
    name != "" && /(detected memory leaks|ERROR: AddressSanitizer|runtime error:|\[  FAILED  \])/ { other = 1 }
    END { done_() }' "$log")"
  all_failed="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log")"
  if [ -z "$all_failed" ] || [ "$(echo "$all_failed" | sort -u)" != "$(echo "$tracer_only" | sort -u)" ]; then
    failed=1
  else
    for t in $tracer_only; do
      echo "run-ctest: $t passed, then the leak checker's exit scan crashed; running it again without that scan"
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" LP_NUM_THREADS=0 \
        ctest --output-on-failure --timeout 300 -R "^${t//./\\.}\$" || failed=1
    done
  fi
fi
exit $failed
