#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb, the openbox window manager and a D-Bus session bus.
# Everything started here ends with the command. Usage: scripts/with-x11.sh COMMAND [ARGS...]
set -euo pipefail

display_number=99
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=":${display_number}"

runtime_dir="$(mktemp -d /tmp/nokto-x11-XXXXXX)"
export XDG_RUNTIME_DIR="$runtime_dir"
chmod 700 "$runtime_dir"

Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp +extension RANDR +extension XInputExtension >"$runtime_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime_dir"
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
if ! xdpyinfo >/dev/null 2>&1; then
  echo "with-x11: Xvfb did not start" >&2
  cat "$runtime_dir/xvfb.log" >&2
  exit 1
fi

openbox --sm-disable >"$runtime_dir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

dbus-run-session -- "$@"
