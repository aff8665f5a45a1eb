#!/usr/bin/env bash
# Runs the browser suite N times and prints which runs failed, and in which tests.
#
#   tests/page/repeat.sh [--busy] [--concurrency K] [--throttle R] N [FILE...]
#
# --busy           one busy process per core runs beside the suite, as on a loaded machine
# --concurrency K  test files run side by side (node's --test-concurrency; its own default otherwise)
# --throttle R     every page's CPU is slowed R times (Chromium's CPU throttling), which makes a
#                  race between the page and the browser or the plug-in show at will
# FILE...          test files to run instead of the whole suite
#
# Each run's TAP output is kept in a temporary folder, named at the end. Exit status 1 when any
# run failed.
set -euo pipefail
cd "$(dirname "$0")"

busy=0
concurrency=""
throttle=""
while [ $# -gt 0 ]; do
    case "$1" in
        --busy) busy=1; shift ;;
        --concurrency) concurrency="$2"; shift 2 ;;
        --throttle) throttle="$2"; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "repeat.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -lt 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: repeat.sh [--busy] [--concurrency K] [--throttle R] N [FILE...]" >&2
    exit 2
fi
runs=$1
shift

spinners=()
stop_spinners() {
    [ ${#spinners[@]} -eq 0 ] || kill "${spinners[@]}" 2>/dev/null || true
    spinners=()
}
trap stop_spinners EXIT
if [ "$busy" -eq 1 ]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        spinners+=($!)
    done
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/tolves-repeat-XXXXXX")
args=(--test --test-reporter=tap)
[ -z "$concurrency" ] || args+=("--test-concurrency=$concurrency")
failed=0
for run in $(seq "$runs"); do
    log="$logs/run-$run.tap"
    start=$SECONDS
    if TOLVES_CPU_THROTTLE="$throttle" node "${args[@]}" "$@" >"$log" 2>&1; then
        echo "run $run: passed ($((SECONDS - start)) s)"
    else
        failed=$((failed + 1))
        echo "run $run: FAILED ($((SECONDS - start)) s)"
        # The innermost failures: a "not ok" line whose subtests all passed names the test itself.
        grep -E '^\s*not ok [0-9]+ - ' "$log" | sed -E 's/^(\s*)not ok [0-9]+ - /\1/' | sed 's/^/    /' || true
    fi
done
stop_spinners
echo "$failed of $runs runs failed$([ "$busy" -eq 1 ] && echo ", with $(nproc) busy processes beside them"); logs in $logs"
[ "$failed" -eq 0 ]
