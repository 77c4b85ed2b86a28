#!/usr/bin/env bash
# Starts the game: in a window when a display is there, otherwise headless for a few simulated
# minutes with its progress printed.
set -euo pipefail
binary=$1
shift
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$binary" --help 2>/dev/null | grep -q -- '--window'; then
    exec "$binary" --window "$@"
fi
exec "$binary" --headless --seconds 300 "$@"
