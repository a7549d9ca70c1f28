#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb, the openbox window manager, a D-Bus session bus, and a
# private system bus with a small stand-in for logind (tests/support/x11/fake-logind.py).
# Everything started here ends with the command, and lives in a private home that goes with it: the window
# manager's log, the buses' services and the command itself write there, never into the user's home. The
# servers' own output (the buses log every service they start, and complain when they may not raise their
# file limit) is kept in that folder too, and shown only when a server does not start.
# Usage: scripts/with-x11.sh COMMAND [ARGS...]
set -euo pipefail

runtime_dir="$(mktemp -d /tmp/nokto-x11-XXXXXX)"
export XDG_RUNTIME_DIR="$runtime_dir"
chmod 700 "$runtime_dir"
export HOME="$runtime_dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state" \
  XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"

# The server picks a free display itself and writes its number once it accepts clients, so sessions
# started at the same moment (several test runs on one machine) never share a display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension RANDR +extension XInputExtension \
  3>"$runtime_dir/display" >"$runtime_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  # The session bus goes first: the services it started hold connections to the X server.
  [ -n "${session_bus_pid:-}" ] && kill "$session_bus_pid" 2>/dev/null || true
  [ -n "${logind_pid:-}" ] && kill "$logind_pid" 2>/dev/null || true
  [ -n "${system_bus_pid:-}" ] && kill "$system_bus_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime_dir"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  grep -q '^[0-9]' "$runtime_dir/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^[0-9]' "$runtime_dir/display" 2>/dev/null; then
  echo "with-x11: Xvfb did not start" >&2
  cat "$runtime_dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$runtime_dir/display")"

openbox --sm-disable >"$runtime_dir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# The system bus of the session's sleep, wake and lock notices: private, so tests can speak for logind.
repo_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
system_bus_socket="$runtime_dir/system_bus_socket"
dbus-daemon --session --nofork --address="unix:path=$system_bus_socket" >"$runtime_dir/system-bus.log" 2>&1 &
system_bus_pid=$!
for _ in $(seq 1 100); do
  [ -S "$system_bus_socket" ] && break
  sleep 0.1
done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$system_bus_socket"
/usr/bin/python3 "$repo_dir/tests/support/x11/fake-logind.py" >"$runtime_dir/fake-logind.log" 2>&1 &
logind_pid=$!
for _ in $(seq 1 100); do
  gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.login1 2>/dev/null | grep -q true && break
  kill -0 "$logind_pid" 2>/dev/null || break
  sleep 0.1
done

# The session bus. Its address is known before it starts, so the services it starts find it too.
session_bus_socket="$runtime_dir/session_bus_socket"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_bus_socket"
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$runtime_dir/session-bus.log" 2>&1 &
session_bus_pid=$!
for _ in $(seq 1 100); do
  [ -S "$session_bus_socket" ] && break
  kill -0 "$session_bus_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$session_bus_socket" ]; then
  echo "with-x11: the session bus did not start" >&2
  cat "$runtime_dir/session-bus.log" >&2
  exit 1
fi

# The session's settings live in memory (nothing is written to the user's settings database), and the
# desktop's accessibility is switched on, as on a desktop whose user turned it on; tests may turn it off
# and back.
export GSETTINGS_BACKEND=memory
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null 2>&1 || true
status=0
"$@" || status=$?
exit "$status"
