#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb, the openbox window manager, a D-Bus session bus, and a
# private system bus with a small stand-in for logind (tests/support/x11/fake-logind.py).
# Everything started here ends with the command. Usage: scripts/with-x11.sh COMMAND [ARGS...]
set -euo pipefail

runtime_dir="$(mktemp -d /tmp/nokto-x11-XXXXXX)"
export XDG_RUNTIME_DIR="$runtime_dir"
chmod 700 "$runtime_dir"

# The server picks a free display itself and writes its number once it accepts clients, so sessions
# started at the same moment (several test runs on one machine) never share a display.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension RANDR +extension XInputExtension \
  3>"$runtime_dir/display" >"$runtime_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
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

# The session's settings live in memory (nothing is written to the user's settings database), and the
# desktop's accessibility is switched on, as on a desktop whose user turned it on; tests may turn it off
# and back.
export GSETTINGS_BACKEND=memory
dbus-run-session -- sh -c 'gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null 2>&1 || true
exec "$@"' with-x11 "$@"
