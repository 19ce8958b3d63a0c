# Sourced by the window scripts: starts a private Xvfb on the first free display in a range.
#
#   start_xvfb FIRST LAST LOG
#
# Sets `display` (":N", empty when none could start) and `xvfb_pid`; a display another
# program holds is skipped. The caller stops the server (kill "$xvfb_pid") when done.
start_xvfb() {
  local first="$1" last="$2" log="$3" d
  display=""
  xvfb_pid=""
  for d in $(seq "$first" "$last"); do
    if [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; then continue; fi
    Xvfb ":$d" -screen 0 1600x900x24 -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$d" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$d" ]; then
      display=":$d"
      return 0
    fi
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}

# Sets `bin` to the game program a measuring script runs: the one given, else the first
# built one of the usual build folders; exits 2 with a message (naming SCRIPT) when none is
# found, or when Xvfb is missing.
#
#   find_legions SCRIPT ROOT [GIVEN]
find_legions() {
  local script="$1" root="$2" candidate
  bin="${3:-}"
  if [ -z "$bin" ]; then
    for candidate in "$root/build/release/legions" "$root/build/rel/legions" "$root/build/test/legions"; do
      if [ -x "$candidate" ]; then bin="$candidate"; break; fi
    done
  fi
  if [ -z "$bin" ] || [ ! -x "$bin" ]; then
    echo "$script: no legions program found (build it first, or give its path)" >&2
    exit 2
  fi
  command -v Xvfb >/dev/null || { echo "$script: Xvfb is missing (scripts/install-deps.sh --test)" >&2; exit 2; }
}
