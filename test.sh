#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests (also under
# AddressSanitizer and UndefinedBehaviorSanitizer, and those whose threads meet under
# ThreadSanitizer), a short run of every fuzz target, and the browser tests.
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

# The tests labelled "threads" (ctest -L threads): a test labelled in another binary shows
# here as not run until its binary joins the list.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVES_WERROR=ON -DTOLVES_BENCH=OFF \
      -DTOLVES_THREAD_TESTS=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build/tsan -j "$jobs" --target plugin_tests host_tests editor_host_tests dormant_thread_tests
ctest --test-dir build/tsan -L threads --output-on-failure -j "$jobs"

# Every fuzz target for 20 seconds, side by side (fuzz/run.sh SECONDS for a longer run).
fuzz/run.sh 20

(cd tests/page && npm ci --no-audit --no-fund && npm test)

# The editor page in WebKit, the macOS web view's engine: Debian's WebKitGTK through its WebDriver,
# on a virtual display (a few seconds).
(cd tests/page && xvfb-run -a node webkit-smoke.mjs)

# Once more under Node 18, the oldest Node the page supports (Debian 12's own): its build step
# must give the same page, and the browser tests must pass.
node18=$(scripts/node18.sh)
PATH="$node18:$PATH" node editor/page/tools/build-page.mjs --html build/node18/editorPage.html
cmp build/node18/editorPage.html build/release/editor/page/editorPage.html
(cd tests/page && PATH="$node18:$PATH" node ../../editor/page/tools/check-node.mjs package.json &&
    PATH="$node18:$PATH" node --test)
