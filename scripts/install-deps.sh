#!/usr/bin/env bash
# Installs every Debian package the project builds, runs or tests with.
# `--fuzz` adds what the fuzz targets build with. Checks with dpkg first, so a machine that has
# everything never touches the network.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    libglm-dev nlohmann-json3-dev libtweeny-dev libstb-dev
    libsqlite3-dev libsdl2-dev libgles-dev libegl-dev libimgui-dev libcli11-dev
    fonts-dejavu-core
    xvfb xauth libgl1-mesa-dri libegl-mesa0
    libgtest-dev libgmock-dev libbenchmark-dev
    emscripten binaryen nodejs chromium python3
)
# The fuzz targets (make fuzz) need clang (clang++, Debian's clang 14) and its runtime libraries
# (libFuzzer, the sanitizers); only that command asks for them.
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi
# npm comes with some builds of node (the image's own); Debian's node needs its package.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# The browser test's driver, playwright-core from npm, pinned by tests/web/package-lock.json and
# installed into the build folder (never globally): it drives Debian's Chromium, not a browser of
# its own. Runs after the Debian packages, which bring node and npm.
install_web_test_driver() {
    local root dir
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    dir="$root/build/node"
    if [ -f "$dir/node_modules/playwright-core/package.json" ] &&
        cmp -s "$root/tests/web/package-lock.json" "$dir/package-lock.json"; then
        return 0
    fi
    echo "install-deps: installing playwright-core into $dir"
    mkdir -p "$dir"
    cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$dir/"
    # Its install script would download browsers; the test uses Debian's Chromium instead.
    npm ci --prefix "$dir" --ignore-scripts --no-audit --no-fund --loglevel=error
}

if [ ${#missing[@]} -eq 0 ]; then
    install_web_test_driver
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
install_web_test_driver
