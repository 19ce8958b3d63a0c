#!/usr/bin/env bash
# Builds Legions (Release) and starts it in a window, with a local leaderboard server on
# loopback when the configured one is not running. Extra arguments go to the game, e.g.
#   scripts/play.sh --data-dir /tmp/legions-try
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEGIONS_TESTS=OFF -DLEGIONS_BENCH=OFF >/dev/null
cmake --build "$build" --target legions legions-server
if [ -x "$root/scripts/run-server-if-needed.sh" ]; then
  "$root/scripts/run-server-if-needed.sh" "$build/legions-server" || echo "leaderboard: could not start a local server; playing offline"
fi
exec "$build/legions" --config "$root/config/game.toml" "$@"
