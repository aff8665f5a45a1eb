#!/usr/bin/env bash
# Compares the cost of the whole plug-in with that of a 1x transient designer, the peer
# from Debian's calf-plugins, on this machine. Run by hand; neither CI nor ./test.sh runs it.
#
#   bench/peer-compare.sh [ROUNDS]        (default 9; LEVEL=baseline caps our kernels)
#
# Both process 480,000 stereo frames in blocks of 512 at 48 kHz (where the plug-in runs
# 8x oversampled): the peer through lilv's lv2bench, which feeds it silence with its
# default settings, the plug-in through bench/peer_bench, which feeds it the same silence
# with the presets "Init" and "Heavy Smash". The three run interleaved, in a different
# order every round, and the medians are compared per channel-sample.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
level=${LEVEL:-avx2-fma}
peer=http://calf.sourceforge.net/plugins/TransientDesigner
frames=480000
block=512
channels=2

scripts/install-deps.sh calf-plugins lilv-utils
if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build/release --target peer_bench >/dev/null
ours=build/release/bench/peer_bench

run() {
    case "$1" in
        peer) lv2bench -b "$block" -n "$frames" "$peer" | awk '{print $1}' ;;
        init) "$ours" "Init" --frames "$frames" --block "$block" --level "$level" ;;
        smash) "$ours" "Heavy Smash" --frames "$frames" --block "$block" --level "$level" ;;
    esac
}

declare -A times=([peer]="" [init]="" [smash]="")
orders=("peer init smash" "init smash peer" "smash peer init")
for ((r = 0; r < rounds; r++)); do
    for what in ${orders[r % 3]}; do
        times[$what]+="$(run "$what") "
    done
    printf '.' >&2
done
echo >&2

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
peerMedian=$(median <<<"${times[peer]}")
initMedian=$(median <<<"${times[init]}")
smashMedian=$(median <<<"${times[smash]}")

echo "$rounds rounds, interleaved; $frames frames x $channels channels, blocks of $block, 48 kHz; kernels up to $level"
awk -v peer="$peerMedian" -v init="$initMedian" -v smash="$smashMedian" -v samples=$((frames * channels)) 'BEGIN {
    printf "%-34s %12s %16s %8s\n", "", "median s", "ns/channel-sample", "ratio"
    printf "%-34s %12.6f %16.2f %8s\n", "peer transient designer (1x)", peer, peer / samples * 1e9, "1.00"
    printf "%-34s %12.6f %16.2f %8.2f\n", "TarvelTolvesKJ8 \"Init\" (8x)", init, init / samples * 1e9, init / peer
    printf "%-34s %12.6f %16.2f %8.2f\n", "TarvelTolvesKJ8 \"Heavy Smash\" (8x)", smash, smash / samples * 1e9, smash / peer
}'
