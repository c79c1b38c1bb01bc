#!/usr/bin/env bash
# Builds the shell for Debian 13 (Qt 6.8) with warnings as errors and runs its unit tests
# there, in a Debian 13 chroot made with mmdebstrap from Debian's mirror. The chroot is kept
# as a tarball in the build folder and unpacked again on the next run (about 15 minutes to
# make on a busy two-core machine, 1.9 GB; seconds to unpack). Needs root: it mounts /proc,
# /dev and this checkout into the chroot.
#   scripts/debian13.sh [BUILD_DIR]       (default: build-debian13)
# ORVANTA_DEBIAN_MIRROR names another mirror.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-debian13}")"
mirror="${ORVANTA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
jobs="${ORVANTA_JOBS:-$(nproc)}"

if [[ $(id -u) -ne 0 ]]; then
    echo "scripts/debian13.sh: run it as root (it mounts into a chroot), e.g. with sudo" >&2
    exit 2
fi
if ! command -v mmdebstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap arch-test >&2
fi

# The build's packages, as scripts/packages.txt names them, plus what the chroot needs to
# build and test without network.
mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$root/scripts/packages.txt" | grep -v '^$')
packages+=(ca-certificates ccache xvfb dbus-daemon)
list="$(IFS=,; echo "${packages[*]}")"

mkdir -p "$build"
tarball="$build/trixie.tar"
stamp="$build/trixie.packages"
# A tarball made for another package list is made again.
if [[ ! -s "$tarball" || "$(cat "$stamp" 2>/dev/null)" != "$list" ]]; then
    rm -f "$tarball"
    mmdebstrap --variant=apt --include="$list" trixie "$tarball.part" "$mirror" >&2
    mv "$tarball.part" "$tarball"
    printf '%s' "$list" > "$stamp"
fi

chroot_dir="$build/root"
source_dir="$chroot_dir/src"
cleanup() {
    for mounted in "$source_dir" "$chroot_dir/dev" "$chroot_dir/proc"; do
        if mountpoint -q "$mounted"; then umount -l "$mounted"; fi
    done
}
trap cleanup EXIT
cleanup
rm -rf "$chroot_dir"
mkdir -p "$chroot_dir"
tar -xf "$tarball" -C "$chroot_dir"
mkdir -p "$source_dir"
mount --bind "$root" "$source_dir"
mount -t proc proc "$chroot_dir/proc"
mount --rbind /dev "$chroot_dir/dev"

# The build folder inside the checkout is the chroot's own, beside this machine's builds.
chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash -euo pipefail -c "
        cd /src
        cmake -S . -B build-in-debian13 -DCMAKE_BUILD_TYPE=Release -DORVANTA_WERROR=ON
        cmake --build build-in-debian13 -j$jobs
        ctest --test-dir build-in-debian13 --output-on-failure -L unit
    "
