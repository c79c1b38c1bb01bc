#!/usr/bin/env bash
# Try the shell with no network: it shows the bundled stand-in application, served on
# loopback, and a recording program stands in for the browser, mail program and file
# manager. Installs what it needs (Debian 12), brings the shell in build/ up to date.
#
#   scripts/demo.sh                                       run until the window is closed
#   scripts/demo.sh --screenshot shot.png [--menu File | --download]
#                                                         take a screenshot and end
#   scripts/demo.sh --offline [--screenshot shot.png]    start with the network down
#   scripts/demo.sh 'orvanta://projeler/42?tab=notes'     start with a deep link
#   scripts/demo.sh --playground [--screenshot shot.png]  open the page API playground
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A screenshot path is the caller's, relative to where the command was typed.
args=()
while (($#)); do
    if [[ "$1" == "--screenshot" && $# -ge 2 ]]; then
        path="$2"
        [[ "$path" == /* ]] || path="$PWD/$path"
        args+=("$1" "$path")
        shift 2
    else
        args+=("$1")
        shift
    fi
done
cd "$root"

# The build's packages and the harness's (nothing happens when all are present).
"$root/scripts/install-deps.sh" --tests

# Incremental: nothing to do when build/ is current, and never an outdated shell.
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j2 --target orvanta-desktop

cd tests/browser
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m harness.demo --binary "$root/build/orvanta-desktop" \
    --site "$root/tests/browser/site" "${args[@]}"
