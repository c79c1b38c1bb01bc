#!/usr/bin/env bash
# Every test of the project: installs what is missing, builds the shell, runs the unit and
# browser tests, then the unit tests again under AddressSanitizer and UBSan, and each fuzz
# target for a short while on its seed corpus (ORVANTA_FUZZ_SECONDS, 20 s each).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh" --tests

jobs="${ORVANTA_JOBS:-$(nproc)}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANTA_WERROR=ON
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_BUILD_GUI=OFF -DORVANTA_SANITIZE=ON -DORVANTA_WERROR=ON
cmake --build build-asan -j"$jobs"

status=0
ctest --test-dir build-asan --output-on-failure -L unit || status=1
ctest --test-dir build --output-on-failure || status=1
"$root/scripts/fuzz.sh" --seconds "${ORVANTA_FUZZ_SECONDS:-20}" || status=1
exit "$status"
