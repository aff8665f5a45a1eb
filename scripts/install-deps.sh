#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, and
# those named as arguments.
set -euo pipefail

# clang and its runtime libraries build the fuzz targets (libFuzzer and the sanitizers);
# webkit2gtk-driver and xvfb run the editor page in WebKit on a virtual display.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev nlohmann-json3-dev
          libsndfile1-dev nodejs npm chromium clang libclang-rt-dev webkit2gtk-driver xvfb "$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from elsewhere than Debian's package; only its presence matters.
if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]}")
fi
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# An older Node stops here with one line rather than deep inside a tool.
node "$(dirname "$0")/../editor/page/tools/check-node.mjs"

# The editor page's build step inlines Bootstrap and the fonts from its npm packages; install them
# when they are missing or older than the lock file.
page="$(dirname "$0")/../editor/page"
if [ ! -f "$page/node_modules/.package-lock.json" ] || [ "$page/package-lock.json" -nt "$page/node_modules/.package-lock.json" ]; then
    (cd "$page" && npm ci --no-audit --no-fund)
fi
