#!/usr/bin/env bash
# The browser tests against a shell whose own code is built with AddressSanitizer and UBSan
# (Qt and the engine as Debian ships them, uninstrumented), in build-asan-gui.
#
#   scripts/browser-asan.sh                   every browser test but the Debian package's
#   scripts/browser-asan.sh -R browser.menu   extra arguments go to ctest
#
# AddressSanitizer writes its reports to build-asan-gui/sanitizer-reports/; UBSan writes its
# own to the shell's standard error, and either ends the shell (no recovery), which fails the
# test that ran it. The run fails when a test fails or when any report file was written, and
# says how long it took.
#
# Two checks are off, for what Qt WebEngine does inside itself: leak checking (Qt and the
# engine keep allocations to the end of the process by design), and the sized-delete check
# (the engine, built without the sanitizer, frees some of its objects with a size other than
# their allocation's when a page is destroyed; seen on 6.4.2). The shell's own code gets both
# checks in the unit tests and the fuzz targets under AddressSanitizer.
#
# UBSan's vptr check is not compiled in here: Qt WebEngine's own QObject subclasses (its
# render window among them) are built without RTTI, so the check takes every virtual call on
# one through a QObject pointer for a call on an invalid object: qobject_cast<QWidget*> in the
# shell's application-wide key filter, on every key the engine's window gets, ended the shell.
# UBSan's suppressions cannot name an object without a type, so the check is left out of this
# build; the unit tests and fuzz targets keep it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh" --tests

jobs="${ORVANTA_JOBS:-$(nproc)}"
started=$(date +%s)
cmake -S . -B build-asan-gui -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=ON -DORVANTA_WERROR=ON \
    -DCMAKE_CXX_FLAGS= -DORVANTA_SANITIZE_VPTR=OFF >/dev/null
cmake --build build-asan-gui -j"$jobs" --target orvanta-desktop orvanta-desktop-faults
built=$(date +%s)

reports="$root/build-asan-gui/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
# The Debian package test installs a package built from this tree, not this build's shell.
ctest --test-dir build-asan-gui -L browser -E '^browser\.desktop_entry$' --output-on-failure "$@" || status=1
finished=$(date +%s)

if compgen -G "$reports/*" >/dev/null; then
    echo "browser-asan.sh: sanitizer reports:" >&2
    for report in "$reports"/*; do
        echo "---- $report" >&2
        head -60 "$report" >&2
    done
    status=1
fi
echo "browser-asan.sh: build $((built - started)) s, browser tests $((finished - built)) s, status $status"
exit "$status"
