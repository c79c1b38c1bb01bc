#!/usr/bin/env bash
# Builds and tests the shell for Debian 13 (Qt 6.8), in a Debian 13 chroot made with
# mmdebstrap from Debian's mirror: the build with warnings as errors, the unit tests, the
# browser tests, and the Debian package (built, checked with lintian, installed and
# removed). The browser tests are all of them (X and Wayland) on a machine of 8 cores or
# more, where they run beside this machine's own without crowding them; on a smaller one,
# the modules that depend most on the engine (ORVANTA_DEBIAN13_BROWSER=all or engine
# chooses). The chroot is made once and kept as a tarball in a
# cache folder (about a minute to make on a 15-core machine with a near mirror, 2.1 GB;
# seconds to unpack); a new package list makes it again. Needs root: it mounts /proc, /dev,
# /sys and this checkout into the chroot, which runs in a network namespace of its own with
# only a loopback device, so its tests share no port, display or bus with the machine's.
#
#   scripts/debian13.sh                    build and run the tests above
#   scripts/debian13.sh --run 'COMMAND'    run COMMAND in the chroot, in /src (this checkout)
#   scripts/debian13.sh --browser REGEX    the build, then the browser tests matching REGEX
#
# The chroot's build folder is build-in-debian13/ in this checkout; the chroot itself is
# unpacked into /var/tmp/orvanta-debian13/<checkout> (ORVANTA_DEBIAN13_ROOT names another).
# ORVANTA_DEBIAN13_CACHE names the tarball's folder (default /var/cache/orvanta-debian13),
# ORVANTA_DEBIAN_MIRROR another mirror, ORVANTA_JOBS the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The chroot lives outside the checkout, so that nothing walking the checkout meets the
# chroot's own mounts (the checkout again, /proc); one folder per checkout.
checkout_key="$(printf '%s' "$root" | sha256sum | cut -c1-12)"
chroot_dir="$(realpath -m "${ORVANTA_DEBIAN13_ROOT:-/var/tmp/orvanta-debian13/$checkout_key}")"
cache="$(realpath -m "${ORVANTA_DEBIAN13_CACHE:-/var/cache/orvanta-debian13}")"
mirror="${ORVANTA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
jobs="${ORVANTA_JOBS:-$(nproc)}"

# The browser modules that depend most on the engine, and the Debian package's own test.
engine_modules='startup|engine|engine_version|navigation|page_channel|page_resources|habits|sandbox'
mode=ci
suite="${ORVANTA_DEBIAN13_BROWSER:-}"
if [[ -z "$suite" ]]; then
    if (($(nproc) >= 8)); then suite=all; else suite=engine; fi
fi
case "$suite" in
    all) browser_tests='browser\.'
         browser_label="all browser tests" ;;
    engine) browser_tests="browser\\.($engine_modules)\$"
         browser_label="the engine's browser modules" ;;
    *) echo "ORVANTA_DEBIAN13_BROWSER is all or engine, not $suite" >&2; exit 2 ;;
esac
command=""
case "${1:-}" in
    "") ;;
    --run) mode=run; command="${2:?--run takes a command}" ;;
    --browser) mode=browser; engine_modules="${2:?--browser takes a regular expression}" ;;
    *) echo "usage: scripts/debian13.sh [--run COMMAND | --browser REGEX]" >&2; exit 2 ;;
esac

if [[ $(id -u) -ne 0 ]]; then
    echo "scripts/debian13.sh: run it as root (it mounts into a chroot), e.g. with sudo" >&2
    exit 2
fi
if ! command -v mmdebstrap >/dev/null || ! command -v unshare >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get update >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        mmdebstrap arch-test util-linux iproute2 >&2
fi

# The build's and the tests' packages, as the lists name them, plus what the chroot needs
# to build and test without network (useradd for the sandbox tests' ordinary user, umount).
mapfile -t packages < <(cat "$root/scripts/packages.txt" "$root/tests/packages.txt" \
        "$root/tests/browser/packages.txt" | sed -e 's/#.*//' -e 's/[[:space:]]//g' |
    grep -v '^$' | grep -v -x -e wine -e wine64 -e g++-mingw-w64-x86-64-posix -e googletest \
        -e binutils-mingw-w64-x86-64 -e g++-mingw-w64-x86-64 -e clang -e 'libclang-rt-.*' \
        -e nodejs -e npm)
packages+=(ca-certificates passwd mount)
list="$(IFS=,; echo "${packages[*]}")"

# One tarball per package list, so that checkouts of different lists do not make each
# other's again; one maker at a time, a second run waits and then finds the tarball made.
mkdir -p "$cache"
tarball="$cache/trixie-$(printf '%s' "$list" | sha256sum | cut -c1-12).tar"
(
    flock 9
    if [[ ! -s "$tarball" ]]; then
        rm -f "$tarball.part"
        started=$SECONDS
        mmdebstrap --variant=apt --format=tar --include="$list" trixie "$tarball.part" "$mirror" >&2
        mv "$tarball.part" "$tarball"
        echo "debian13: chroot made in $((SECONDS - started)) s" >&2
    fi
) 9>"$cache/lock"

# One run at a time per chroot: a second run from the same checkout waits for the first.
mkdir -p "$(dirname "$chroot_dir")"
exec 8>"$chroot_dir.lock"
flock 8

source_dir="$chroot_dir/src"
cleanup() {
    for mounted in "$source_dir" "$chroot_dir/sys" "$chroot_dir/dev" "$chroot_dir/proc"; do
        if mountpoint -q "$mounted"; then umount -R -l "$mounted"; fi
    done
}
trap cleanup EXIT
cleanup
if mountpoint -q "$source_dir"; then
    echo "debian13: $source_dir is still mounted; not unpacking over it" >&2
    exit 1
fi
started=$SECONDS
rm -rf --one-file-system "$chroot_dir"
mkdir -p "$chroot_dir"
tar -xf "$tarball" -C "$chroot_dir"
echo "debian13: chroot unpacked in $((SECONDS - started)) s" >&2
mkdir -p "$source_dir"
mount --bind "$root" "$source_dir"
mount -t proc proc "$chroot_dir/proc"
mount --rbind /dev "$chroot_dir/dev"
mount --make-rslave "$chroot_dir/dev"
mount --rbind /sys "$chroot_dir/sys"
mount --make-rslave "$chroot_dir/sys"

# Each part says how long it took, for the CI run's account.
build_steps="
    cd /src
    part=\$SECONDS
    cmake -S . -B build-in-debian13 -DCMAKE_BUILD_TYPE=Release -DORVANTA_WERROR=ON
    cmake --build build-in-debian13 -j$jobs
    echo \"debian13: built in \$((SECONDS - part)) s\" >&2
"
case "$mode" in
    run) steps="cd /src; $command" ;;
    browser) steps="$build_steps
        ctest --test-dir build-in-debian13 --output-on-failure -R 'browser\\.($engine_modules)\$'" ;;
    ci) steps="$build_steps
        status=0
        part=\$SECONDS
        ctest --test-dir build-in-debian13 --output-on-failure -L unit || status=1
        echo \"debian13: unit tests in \$((SECONDS - part)) s\" >&2
        part=\$SECONDS
        ctest --test-dir build-in-debian13 --output-on-failure -R '^packaging\\.linux\$' || status=1
        echo \"debian13: package built, checked, installed and removed in \$((SECONDS - part)) s\" >&2
        part=\$SECONDS
        # -FS: the package made above is the one the desktop entry's test starts
        ctest --test-dir build-in-debian13 --output-on-failure -FS orvanta_deb -R '^$browser_tests' || status=1
        echo \"debian13: $browser_label in \$((SECONDS - part)) s\" >&2
        exit \$status" ;;
esac

# A network namespace of its own: loopback only, so the chroot's servers, displays and
# buses (abstract sockets included) never meet the machine's. And a mount namespace whose
# root is the chroot's (pivot_root rather than chroot): the kernel refuses user namespaces to
# a chrooted process, and the engine's sandbox, which the tests run as an ordinary user, is
# made of them.
unshare --net --mount --fork bash -euo pipefail -c '
    ip link set lo up
    mount --make-rprivate /
    mount --rbind "$1" "$1"
    cd "$1"
    mkdir -p .host
    pivot_root . .host
    umount -l /.host
    rmdir /.host
    cd /
    exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 CI="${CI:-}" bash -euo pipefail -c "$2"
' debian13 "$chroot_dir" "$steps"
