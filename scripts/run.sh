#!/usr/bin/env bash
# Installs what is missing, builds Nokto and starts it on the current X display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOKTO_BUILD_TESTS=OFF -DNOKTO_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no X display (DISPLAY is not set); start Nokto from a desktop session" >&2
  exit 1
fi
exec "$root/build/nokto" "$@"
