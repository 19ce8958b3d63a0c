#!/usr/bin/env bash
# Windowed smoke test: runs the real game in a window on a private Xvfb display, drives it
# with tests/e2e/smoke-windowed.script (start screen, a name, Begin, a few tabs) and checks
# that the screenshots it takes are real pictures, not blank ones.
#
#   scripts/smoke-windowed.sh [PATH/TO/legions]
#
# Installs nothing: needs Xvfb and ImageMagick (scripts/install-deps.sh --test). Exits 0
# when the game ran the script and both screenshots show something; prints where they are.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${1:-}"
if [ -z "$bin" ]; then
  for candidate in "$root/build/test/legions" "$root/build/release/legions" "$root/build/legions"; do
    if [ -x "$candidate" ]; then bin="$candidate"; break; fi
  done
fi
if [ -z "$bin" ] || [ ! -x "$bin" ]; then
  echo "smoke-windowed: no legions program found (build it first, or give its path)" >&2
  exit 2
fi
bin="$(realpath "$bin")"
for tool in Xvfb convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "smoke-windowed: $tool is missing (scripts/install-deps.sh --test installs it)" >&2
    exit 2
  fi
done

out="$(mktemp -d "${TMPDIR:-/tmp}/legions-smoke-XXXXXX")"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The first free display from :99 on; a display another program holds is skipped.
source "$root/scripts/xvfb-display.sh"
start_xvfb 99 140 "$out/xvfb.log" || true
if [ -z "$display" ]; then
  echo "smoke-windowed: could not start Xvfb (see $out/xvfb.log)" >&2
  exit 1
fi

# The screenshots are written where the game runs. A sanitizer build reports the OpenGL
# driver's memory as leaked once SDL unloads it at exit; memory errors still stop the run.
status=0
(
  cd "$out"
  DISPLAY="$display" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 300 "$bin" --data-dir "$out/data" --config "$root/tests/support/test-config.toml" \
    --script "$root/tests/e2e/smoke-windowed.script"
) >"$out/game.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "smoke-windowed: the game failed (exit $status); the end of $out/game.log:" >&2
  tail -n 20 "$out/game.log" >&2
  exit 1
fi

failed=0
for shot in start main; do
  png="$out/$shot.png"
  if [ ! -s "$png" ]; then
    echo "smoke-windowed: $png was not written" >&2
    failed=1
    continue
  fi
  deviation="$(convert "$png" -format '%[fx:standard_deviation]' info:)"
  colours="$(convert "$png" -format '%k' info:)"
  if awk -v d="$deviation" -v c="$colours" 'BEGIN { exit !(d > 0.02 && c > 50) }'; then
    echo "smoke-windowed: $shot.png ok (deviation $deviation, $colours colours)"
  else
    echo "smoke-windowed: $png looks blank (deviation $deviation, $colours colours)" >&2
    failed=1
  fi
done
echo "smoke-windowed: screenshots in $out"
exit "$failed"
