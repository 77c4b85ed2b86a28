#!/usr/bin/env bash
# Starts the game: in a window when a display is there, otherwise the autopilot plays headless
# for five simulated minutes and the run prints what a player would notice.
set -euo pipefail
binary=$1
shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$binary" --help 2>/dev/null | grep -q -- '--window'; then
    exec "$binary" --window "$@"
fi
exec "$binary" --headless --autoplay --seconds 300 "$@"
