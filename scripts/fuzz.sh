#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in build-fuzz and runs each
# on its committed seed corpus, one after the other.
#
#   scripts/fuzz.sh                     every target for 25 s (what scripts/test.sh runs)
#   scripts/fuzz.sh --runs 10000000     every target for ten million executions (long)
#   scripts/fuzz.sh --seconds 600 url_parse page_call
#
# New inputs go to build-fuzz/corpus/<target> (kept between runs, never committed), and any
# input that fails an oracle or crashes to build-fuzz/findings/<target>/. One summary line per
# target: executions, seconds, findings. The exit status is 1 when any target found something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=25
runs=""
build=1
targets=()
while (($#)); do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --no-build) build=0; shift ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
if ((${#targets[@]} == 0)); then
    targets=(url_parse navigation_verdict deep_link_route title_hook accelerator page_call download_name)
fi

jobs="${ORVANTA_JOBS:-$(nproc)}"
if ((build)); then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DORVANTA_BUILD_FUZZ=ON -DORVANTA_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DORVANTA_WERROR=ON >/dev/null
    cmake --build build-fuzz -j"$jobs" >/dev/null
fi

status=0
for target in "${targets[@]}"; do
    binary="build-fuzz/fuzz/fuzz_$target"
    seeds="fuzz/corpus/$target"
    [[ -x "$binary" && -d "$seeds" ]] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
    corpus="build-fuzz/corpus/$target"
    findings="build-fuzz/findings/$target"
    log="build-fuzz/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    limit=(-max_total_time="$seconds")
    [[ -n "$runs" ]] && limit=(-runs="$runs")
    stamp="$(mktemp)"
    started=$(date +%s)
    # The first folder takes new inputs; the seeds are only read.
    if "$binary" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "$seeds" >"$log" 2>&1; then
        result=0
    else
        result=$?
        status=1
    fi
    elapsed=$(($(date +%s) - started))
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -type f -newer "$stamp" | wc -l)
    rm -f "$stamp"
    echo "fuzz_$target: ${executions:-?} executions in ${elapsed} s, exit $result, findings $found ($findings)"
    if ((result != 0)); then
        grep -E '^oracle:|ERROR:|SUMMARY:' "$log" | head -5 >&2 || true
    fi
done
exit "$status"
