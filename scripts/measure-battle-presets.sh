#!/usr/bin/env bash
# What a 205-unit battle costs in the window under each graphics preset: the game opens a
# developer's test battle (five level-100 generals with their legions against floor 1's
# hundred enemies) on a private Xvfb display with Mesa's software renderer (llvmpipe) and
# its given number of drawing threads, and writes its own frame statistics; over the span
# after the battle settles this prints, per preset, frames a second, processor time per
# drawn frame (every thread) and main-thread time per drawn frame.
#
#   scripts/measure-battle-presets.sh [PATH/TO/legions] [SECONDS] [RENDERER_THREADS] [ROUNDS]
#       (default build/release, 10 s, 4 threads, 1 round)
#
# With several rounds the presets take turns (high, medium, low, high, ...), so a machine
# whose load changes meanwhile weighs on each alike, and the verdict reads each preset's
# median round. To keep other programs off its cores, run it under `taskset -c CORES`.
#
# Exits 0 when low takes at most a third of high's processor time per frame and reaches
# 30 frames a second; 1 otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/xvfb-display.sh"
find_legions measure-battle-presets "$root" "${1:-}"
seconds="${2:-10}"
threads="${3:-4}"
rounds="${4:-1}"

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
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for round in $(seq "$rounds"); do
  for preset in high medium low; do
    run="$out/$preset-$round"
    printf 'wait %s\n' $((settle + seconds + 1)) >"$run.script"
    DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS="$threads" ASAN_OPTIONS="detect_leaks=0" \
      "$bin" --data-dir "$run" --config "$root/tests/support/test-config.toml" --trial-battle 1 \
      --graphics "$preset" --frame-stats "$run.stats" --script "$run.script" >"$run.log" 2>&1 ||
      { echo "measure-battle-presets: the game failed ($preset):" >&2; tail "$run.log" >&2; exit 1; }
    # The first line at or after the settling time, and the last one.
    read -r f c m < <(awk -v s="$settle" '
      $1 >= s && !a { t0 = $1; f0 = $2; c0 = $3; m0 = $4; a = 1 }
      { t1 = $1; f1 = $2; c1 = $3; m1 = $4 }
      END { f = f1 - f0; if (f < 1) f = 1; printf "%.1f %.2f %.2f\n", f / (t1 - t0), 1000 * (c1 - c0) / f, 1000 * (m1 - m0) / f }' \
      "$run.stats")
    fps[$preset]+="$f "
    cpu[$preset]+="$c "
    main[$preset]+="$m "
    echo "$preset: $f frames/s, $c ms processor per frame ($m ms on the main thread), $threads renderer threads, load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
# shellcheck disable=SC2086  # the lists are words on purpose
ratio=$(awk -v l="$(median ${cpu[low]})" -v h="$(median ${cpu[high]})" 'BEGIN { printf "%.2f", l / h }')
# shellcheck disable=SC2086
lowFps=$(median ${fps[low]})
echo "medians: low $lowFps frames/s; low / high processor per frame: $ratio"
awk -v r="$ratio" -v f="$lowFps" 'BEGIN { exit !(r <= 1.0 / 3 && f >= 30) }'
