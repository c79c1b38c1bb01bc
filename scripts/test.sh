#!/usr/bin/env bash
# Every test of the project: installs what is missing, builds the shell, runs the unit and
# browser tests, then the unit tests again under AddressSanitizer and UBSan, and each fuzz
# target for a short while on its seed corpus (ORVANTA_FUZZ_SECONDS, 20 s each).
#
# Beside that, on the same machine, the Debian 13 part (scripts/debian13.sh): the shell built
# and tested on Qt 6.8 in a Debian 13 chroot of its own. It needs root (or sudo without a
# password); without it the run says so and goes on, except on CI (CI=true), where it must
# run. ORVANTA_DEBIAN13=0 leaves it out. Its output comes at the end, after this machine's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh" --tests

jobs="${ORVANTA_JOBS:-$(nproc)}"
status=0

debian13_pid=""
debian13_log="$root/build/debian13.log"
mkdir -p "$root/build"
if [[ "${ORVANTA_DEBIAN13:-1}" != 0 ]]; then
    as_root=()
    if [[ $(id -u) -ne 0 ]] && sudo -n true 2>/dev/null; then as_root=(sudo -n); fi
    if [[ $(id -u) -eq 0 || ${#as_root[@]} -gt 0 ]]; then
        echo "Debian 13: building and testing in its chroot beside this run; output in $debian13_log" >&2
        # Below this run's priority: the two share the machine, and this one's browser tests
        # keep their pace.
        ( started=$SECONDS
          "${as_root[@]}" nice -n 5 "$root/scripts/debian13.sh" </dev/null && code=0 || code=$?
          echo "debian13: whole part in $((SECONDS - started)) s"
          exit $code ) > "$debian13_log" 2>&1 &
        debian13_pid=$!
    elif [[ "${CI:-}" == "true" ]]; then
        echo "Debian 13: needs root or sudo without a password, and CI has neither" >&2
        status=1
    else
        echo "Debian 13: left out (needs root or sudo without a password for its chroot)" >&2
    fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANTA_WERROR=ON
cmake --build build -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_BUILD_GUI=OFF -DORVANTA_SANITIZE=ON -DORVANTA_WERROR=ON
cmake --build build-asan -j"$jobs"

ctest --test-dir build-asan --output-on-failure -L unit || status=1
ctest --test-dir build --output-on-failure || status=1
"$root/scripts/fuzz.sh" --seconds "${ORVANTA_FUZZ_SECONDS:-20}" || status=1

if [[ -n "$debian13_pid" ]]; then
    debian13_status=0
    wait "$debian13_pid" || debian13_status=$?
    echo "================ Debian 13 (Qt 6.8), scripts/debian13.sh: exit $debian13_status"
    cat "$debian13_log"
    if ((debian13_status != 0)); then status=1; fi
fi
exit "$status"
