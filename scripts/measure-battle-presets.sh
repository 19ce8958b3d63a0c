#!/usr/bin/env bash
# What a 205-unit battle costs in the window under each graphics preset: the game opens a
# developer's test battle (five level-100 generals with their legions against floor 1's
# hundred enemies) on a private Xvfb display with Mesa's software renderer (llvmpipe) and
# its given number of drawing threads, and writes its own frame statistics; over the span
# after the battle settles this prints, per preset, frames a second, processor time per
# drawn frame (every thread) and main-thread time per drawn frame.
#
#   scripts/measure-battle-presets.sh [PATH/TO/legions] [SECONDS] [RENDERER_THREADS]
#       (default build/release, 10 s, 4 threads)
#
# Exits 0 when low takes at most a third of high's processor time per frame and reaches
# 30 frames a second; 1 otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/xvfb-display.sh"
find_legions measure-battle-presets "$root" "${1:-}"
seconds="${2:-10}"
threads="${3:-4}"

out="$(mktemp -d "${TMPDIR:-/tmp}/legions-presets-XXXXXX")"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$out"
}
trap cleanup EXIT

start_xvfb 151 190 "$out/xvfb.log" || true
[ -n "$display" ] || { echo "measure-battle-presets: could not start Xvfb" >&2; exit 1; }

settle=3
declare -A cpu fps main
for preset in high medium low; do
  printf 'wait %s\n' $((settle + seconds + 1)) >"$out/$preset.script"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS="$threads" ASAN_OPTIONS="detect_leaks=0" \
    "$bin" --data-dir "$out/$preset" --config "$root/tests/support/test-config.toml" --trial-battle 1 \
    --graphics "$preset" --frame-stats "$out/$preset.stats" --script "$out/$preset.script" >"$out/$preset.log" 2>&1 ||
    { echo "measure-battle-presets: the game failed ($preset):" >&2; tail "$out/$preset.log" >&2; exit 1; }
  # The first line at or after the settling time, and the last one.
  read -r fps[$preset] cpu[$preset] main[$preset] < <(awk -v s="$settle" '
    $1 >= s && !a { t0 = $1; f0 = $2; c0 = $3; m0 = $4; a = 1 }
    { t1 = $1; f1 = $2; c1 = $3; m1 = $4 }
    END { f = f1 - f0; if (f < 1) f = 1; printf "%.1f %.2f %.2f\n", f / (t1 - t0), 1000 * (c1 - c0) / f, 1000 * (m1 - m0) / f }' \
    "$out/$preset.stats")
  echo "$preset: ${fps[$preset]} frames/s, ${cpu[$preset]} ms processor per frame (${main[$preset]} ms on the main thread), $threads renderer threads"
done
ratio=$(awk -v l="${cpu[low]}" -v h="${cpu[high]}" 'BEGIN { printf "%.2f", l / h }')
echo "low / high processor per frame: $ratio"
awk -v r="$ratio" -v f="${fps[low]}" 'BEGIN { exit !(r <= 1.0 / 3 && f >= 30) }'
