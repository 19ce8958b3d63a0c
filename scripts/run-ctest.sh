#!/usr/bin/env bash
# Runs the built tests in the current build folder: everything but the window tests in
# parallel, then the window tests one at a time (windows opening and closing side by side
# on one display steal each other's focus). Usage: run-ctest.sh JOBS
jobs="${1:-2}"
failed=0
ctest --output-on-failure --timeout 300 -E '^Window' -j "$jobs" || failed=1
# Mesa's software renderer draws on the calling thread: its drawing threads outlive the
# windows, and the leak checker's exit scan of them crashes now and then. A window test that
# fails is run once more, so that this crash alone, on a busy machine, does not fail the run;
# a real fault fails both times.
LP_NUM_THREADS=0 ctest --output-on-failure --timeout 300 --repeat until-pass:2 -R '^Window' || failed=1
exit $failed
