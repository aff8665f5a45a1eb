#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the plug-in in the command-line host.
# With no arguments it renders the built-in demo drum loop to demo-out.wav through the
# factory preset "Kick Tight" (transients up by about 8 dB), so the effect is plain to see
# in the summary and to hear; any arguments go to tolves-host as they are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target tolves-host -j "$(nproc)"

if [ $# -eq 0 ]; then
    # The demo never replaces a file, so the last run's output goes first.
    rm -f demo-out.wav
    exec build/release/host/tolves-host render demo-out.wav --preset "Kick Tight"
fi
exec build/release/host/tolves-host "$@"
