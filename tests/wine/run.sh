#!/bin/sh
# Builds the Windows platform layer and its tests with MinGW-w64 in their own build folder
# and runs them under Wine (the main build's ctest entry windows.wine).
#   run.sh SOURCE_ROOT BUILD_FOLDER [COMPILER_LAUNCHER]
set -eu
root=$1
build=$2
launcher=${3:-}
jobs=${ORVANTA_JOBS:-$(nproc)}

mkdir -p "$build"
started=$(date +%s)
cmake -S "$root/tests/wine" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs"
built=$(date +%s)
status=0
ctest --test-dir "$build" --output-on-failure || status=1
ended=$(date +%s)
echo "MinGW build: $((built - started)) s; tests under Wine: $((ended - built)) s"
exit $status
