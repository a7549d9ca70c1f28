#!/usr/bin/env bash
# Installs what is missing, builds Nokto and starts it on the current X display. Without a display (CI, a
# fresh server) it shows the main job instead on a private virtual display: two sample windows, one pinned,
# a black-out through the automation URLs, a wake by pointer motion, and three screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" = "--demo-inside" ]; then
  nokto="$2"
  # The screenshots and the demo's log are kept in the build folder, replacing the last demo's; settings,
  # lock and state live in a temporary folder that goes with the demo. URL automation is allowed there.
  shots="$(dirname "$nokto")/demo"
  rm -rf "$shots"
  mkdir -p "$shots"
  scratch="$(mktemp -d /tmp/nokto-demo-XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
  export XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache"
  mkdir -p "$XDG_CONFIG_HOME/local.umbrafold"
  echo '{"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"}' \
    >"$XDG_CONFIG_HOME/local.umbrafold/defaults.json"
  log="$XDG_STATE_HOME/local.umbrafold/Umbrafold.log"
  wait_for() { # wait_for SECONDS COMMAND...: polls until the command succeeds
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq 1 "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
  }
  display -title "Sample one" -geometry +80+100 -size 420x300 xc:tomato &
  first=$!
  display -title "Sample two" -geometry +700+260 -size 420x300 xc:seagreen &
  second=$!
  wait_for 10 xdotool search --name "Sample one"
  wait_for 10 xdotool search --name "Sample two"
  # The image viewer does not name its process on its window; the desktop's window list needs it.
  for pair in "Sample one:$first" "Sample two:$second"; do
    for w in $(xdotool search --name "${pair%%:*}"); do
      xprop -id "$w" -f _NET_WM_PID 32c -set _NET_WM_PID "${pair##*:}"
    done
  done
  "$nokto" &
  app=$!
  trap 'kill $app $first $second 2>/dev/null || true; rm -rf "$scratch"' EXIT
  wait_for 10 grep -q "started; monitors: " "$log"
  import -window root "$shots/before.png"
  # The first window comes forward and is pinned: it stays lit through the black.
  xdotool search --name "Sample one" windowactivate --sync >/dev/null 2>&1 || true
  sleep 0.5
  "$nokto" "nokto://pin"
  "$nokto" "nokto://blackout"
  wait_for 5 grep -q "black out (manual)" "$log"
  sleep 1
  import -window root "$shots/black.png"
  # Pointer motion wakes it.
  for _ in $(seq 1 10); do
    xdotool mousemove_relative --sync 15 25
    wait_for 1 grep -q "^.*dismissed (input" "$log" && break
  done
  sleep 0.5
  import -window root "$shots/awake.png"
  kill -TERM "$app"
  wait "$app" || true
  cp "$log" "$shots/Umbrafold.log"
  echo "Nokto's log: $shots/Umbrafold.log"
  grep -E "started; monitors: |url automation|pinned|black out|dismissed" "$log" || true
  echo "Screenshots:"
  echo "  before: $shots/before.png"
  echo "  black:  $shots/black.png"
  echo "  awake:  $shots/awake.png"
  exit 0
fi

"$root/scripts/install-deps.sh"
# Only what runs here: the program (its front builds the program and the transfer helper) and duskcmd; not the
# simulated desktop or the gallery.
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOKTO_BUILD_TESTS=OFF -DNOKTO_BUILD_BENCH=OFF \
  --target nokto duskcmd
if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/nokto" "$@"
fi
echo "run: no X display; showing Nokto on a private virtual display"
exec "$root/scripts/with-x11.sh" "$root/scripts/run.sh" --demo-inside "$root/build/nokto"
