#!/usr/bin/env bash
# Installs every Debian package the project builds, runs or tests with.
# Checks with dpkg first, so a machine that has everything never touches the network.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    libglm-dev nlohmann-json3-dev libtweeny-dev libstb-dev
    libsqlite3-dev libsdl2-dev libgles-dev libegl-dev libimgui-dev libcli11-dev
    fonts-dejavu-core
    xvfb xauth libgl1-mesa-dri libegl-mesa0
    libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo_cmd=(sudo)
    else
        echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
