#!/usr/bin/env bash
# Builds the Debian package of the shell: a Release build of the shell alone, with the
# installation kind pages may read set to "deb", packed by CPack with its dependencies
# computed from the binary. Prints the package's path.
#   scripts/package-deb.sh [BUILD_DIR]       (default: build-deb)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-deb}"
jobs="${ORVANTA_JOBS:-$(nproc)}"

# What the build needs, as the other scripts do (nothing when it is all there).
"$root/scripts/install-deps.sh" >&2

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DORVANTA_PACKAGE_KIND=deb ${ORVANTA_WERROR:+-DORVANTA_WERROR=ON} >&2
cmake --build "$build" -j"$jobs" --target orvanta-desktop orvanta_package_docs orvanta_manual >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/*.deb
