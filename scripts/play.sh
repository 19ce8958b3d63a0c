#!/usr/bin/env bash
# Builds Legions (Release) and starts it in a window, with a local leaderboard server on
# loopback when the configured one is not running; that server (and only a server this
# script started) is stopped when the game ends. Arguments go to the game, e.g.
#   scripts/play.sh --data-dir /tmp/legions-try
#   scripts/play.sh --config my-game.toml
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/release"
# Configured once; later builds re-run CMake by themselves when a CMake file changed.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEGIONS_TESTS=OFF -DLEGIONS_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target legions legions-server

# The config the game will read: the one given with --config, else the shipped one (which
# the game finds by itself, so that the player's own ~/.config/legions/game.toml applies).
config="$root/config/game.toml"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --config) config="${args[i + 1]:-}" ;;
    --config=*) config="${args[i]#--config=}" ;;
  esac
done

started="$(mktemp "${TMPDIR:-/tmp}/legions-play-XXXXXX")"
stop_started_server() {
  local pid
  pid="$(cat "$started" 2>/dev/null || true)"
  rm -f "$started"
  [ -n "$pid" ] || return 0
  # Only the process this script started, and only while it is still that server.
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q legions-server; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    echo "leaderboard: stopped the local server this game started (pid $pid)"
  fi
}
trap stop_started_server EXIT
if [ -x "$root/scripts/run-server-if-needed.sh" ]; then
  LEGIONS_STARTED_PID_FILE="$started" "$root/scripts/run-server-if-needed.sh" "$build/legions-server" "$config" ||
    echo "leaderboard: could not start a local server; playing offline"
fi
status=0
"$build/legions" "$@" || status=$?
exit "$status"
