#!/usr/bin/env bash
# How much processor time the game takes while a player looks at the main screen and does
# nothing: the game runs in a window on a private Xvfb display with software OpenGL
# (llvmpipe), enters the main screen, and idles; the CPU time of the whole process (every
# thread, the renderer's included) over the idle span is divided by its length.
#
#   scripts/measure-idle-cpu.sh [PATH/TO/legions] [SECONDS]     (default build/release, 10 s)
#
# Prints "idle main screen: N.N % of one core" and exits 0 when N <= 10, 1 otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/xvfb-display.sh"
find_legions measure-idle-cpu "$root" "${1:-}"
seconds="${2:-10}"

out="$(mktemp -d "${TMPDIR:-/tmp}/legions-idle-XXXXXX")"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$out"
}
trap cleanup EXIT

start_xvfb 141 180 "$out/xvfb.log" || true
[ -n "$display" ] || { echo "measure-idle-cpu: could not start Xvfb" >&2; exit 1; }

# Two seconds to start and settle, the idle span, and a little more.
settle=3
cat >"$out/idle.script" <<SCRIPT
type 开始Panel.input名字 "测试"
press 开始Panel.buttonBegin
frames 2
press 新手Panel.btSure
wait $((settle + seconds + 2))
SCRIPT
DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS="detect_leaks=0" \
  "$bin" --data-dir "$out/data" --config "$root/tests/support/test-config.toml" --script "$out/idle.script" \
  >"$out/game.log" 2>&1 &
game_pid=$!

ticks() {  # user + system time of the process and all its threads, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$game_pid/stat"
}
sleep "$settle"
kill -0 "$game_pid" 2>/dev/null || { echo "measure-idle-cpu: the game ended early:" >&2; tail "$out/game.log" >&2; exit 1; }
t0=$(date +%s.%N); c0=$(ticks)
sleep "$seconds"
t1=$(date +%s.%N); c1=$(ticks)
hz=$(getconf CLK_TCK)
percent=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
  'BEGIN { printf "%.1f", 100 * (c1 - c0) / hz / (t1 - t0) }')
threads=$(ls "/proc/$game_pid/task" | wc -l)
wait "$game_pid" || { echo "measure-idle-cpu: the game failed:" >&2; tail "$out/game.log" >&2; exit 1; }
game_pid=""
echo "idle main screen: $percent % of one core ($threads threads, $(grep -o 'OpenGL [^,]*' "$out/game.log" | head -1))"
awk -v p="$percent" 'BEGIN { exit !(p <= 10) }'
