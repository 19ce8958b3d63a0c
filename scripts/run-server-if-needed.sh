#!/usr/bin/env bash
# Starts a local leaderboard server when the game's config points at one on this machine
# that is not answering, so the leaderboard works out of the box.
#
#   scripts/run-server-if-needed.sh SERVER_BINARY [GAME_CONFIG]
#
# GAME_CONFIG defaults to config/game.toml; its [leaderboard] host and port are used
# (127.0.0.1 and 10001 when absent). Nothing is started when the host is not a loopback
# address (the config points at someone else's server), when something already answers on
# the port, or when the game asks for TLS there (tls or tls_pin: a server without the
# certificate would not do). The server runs in the background, detached from this shell, with its data
# and log in ${XDG_DATA_HOME:-~/.local/share}/legions/leaderboard-server/. Stop it with
#   kill "$(cat ${XDG_DATA_HOME:-~/.local/share}/legions/leaderboard-server/server.pid)"
# With LEGIONS_STARTED_PID_FILE set, the pid of a server it starts is also written there.
# Exit status: 0 when a server answers at the end, 1 when it could not be started, 2 on bad usage.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SERVER_BINARY [GAME_CONFIG]" >&2
  exit 2
fi
server="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
config="${2:-$root/config/game.toml}"

# The value of KEY in the [leaderboard] section, without quotes or a trailing comment.
read_key() {
  [ -r "$config" ] || return 0
  awk -v key="$1" '
    /^[[:space:]]*\[/ { in_section = ($0 ~ /^[[:space:]]*\[leaderboard\][[:space:]]*$/); next }
    in_section && $0 ~ "^[[:space:]]*" key "[[:space:]]*=" {
      sub(/^[^=]*=[[:space:]]*/, ""); sub(/[[:space:]]+#.*$/, ""); gsub(/^"|"$/, ""); print; exit
    }' "$config"
}
host="$(read_key host)"; host="${host:-127.0.0.1}"
port="$(read_key port)"; port="${port:-10001}"

case "$host" in
  127.*|::1|localhost) ;;
  "") echo "leaderboard: no server configured"; exit 0 ;;
  *) echo "leaderboard: the game uses $host:$port; not starting a local server"; exit 0 ;;
esac
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "leaderboard: port \"$port\" in $config is not a TCP port" >&2
  exit 2
fi
[ "$host" = "localhost" ] && host=127.0.0.1
# A game asking for TLS needs a server with a certificate, which this script cannot make up:
# a plain server on that port would only fail the game's handshake.
tls="$(read_key tls)"; tls_pin="$(read_key tls_pin)"
wants_tls=""
if [ "$tls" = "true" ] || [ -n "$tls_pin" ]; then wants_tls=1; fi

answers() { timeout 1 bash -c "exec 3<>/dev/tcp/$host/$port" 2>/dev/null; }

if answers; then
  echo "leaderboard: a server answers on $host:$port"
  exit 0
fi
if [ -n "$wants_tls" ]; then
  echo "leaderboard: the game asks for TLS on $host:$port; start legions-server there with a [tls] certificate" >&2
  exit 1
fi
if [ ! -x "$server" ]; then
  echo "leaderboard: $server is not a program" >&2
  exit 1
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/legions/leaderboard-server"
mkdir -p "$data"
setsid "$server" --address "$host" --port "$port" --data-dir "$data" --log-file "$data/server.log" \
  </dev/null >>"$data/server.log" 2>&1 &
echo $! >"$data/server.pid"
# A caller that stops what it started (scripts/play.sh) learns the pid here.
if [ -n "${LEGIONS_STARTED_PID_FILE:-}" ]; then echo $! >"$LEGIONS_STARTED_PID_FILE"; fi
for _ in $(seq 50); do
  if answers; then
    echo "leaderboard: started a local server on $host:$port (pid $(cat "$data/server.pid"), data in $data)"
    exit 0
  fi
  if ! kill -0 "$(cat "$data/server.pid")" 2>/dev/null; then break; fi
  sleep 0.1
done
echo "leaderboard: the local server did not start; see $data/server.log" >&2
exit 1
