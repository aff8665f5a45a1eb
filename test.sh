#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests (also under
# AddressSanitizer and UndefinedBehaviorSanitizer) and the browser tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVES_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVES_WERROR=ON \
      -DTOLVES_SANITIZE=ON -DTOLVES_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ -f tests/page/package.json ]; then
    (cd tests/page && npm ci --no-audit --no-fund && node --test)
fi
