#!/usr/bin/env bash
# Builds the fuzz targets with clang into build/fuzz and runs each for SECONDS (default 60),
# side by side, on a copy of its seed corpus. Stops with the first target that fails; its
# crashing input is left in build/fuzz/crashes/TARGET.
#   fuzz/run.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(StateFuzzer PresetFuzzer PreferencesFuzzer PageMessageFuzzer WavInputFuzzer DspFuzzer)
declare -A corpus=([StateFuzzer]=state [PresetFuzzer]=preset [PreferencesFuzzer]=preferences [PageMessageFuzzer]=page
                   [WavInputFuzzer]=wav [DspFuzzer]=dsp)

cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

pids=()
for t in "${targets[@]}"; do
    work=build/fuzz/corpus/$t
    mkdir -p "$work" "build/fuzz/crashes/$t"
    cp -n "fuzz/corpus/${corpus[$t]}"/* "$work"/
    build/fuzz/$t "$work" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="build/fuzz/crashes/$t/" >"build/fuzz/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$t.log" | grep -o '[0-9]*$' || echo "?")
        echo "$t: $runs runs in ${seconds} s, no failure"
    else
        status=1
        echo "$t FAILED; the log is build/fuzz/$t.log:"
        tail -n 40 "build/fuzz/$t.log"
    fi
done
exit $status
