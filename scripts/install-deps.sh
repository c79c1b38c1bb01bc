#!/usr/bin/env bash
# Installs the Debian packages the project needs: the build's, and with --tests the tests'
# (tests/packages.txt, tests/browser/packages.txt). Does nothing when they are all present
# already.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

lists=("$root/scripts/packages.txt")
if [[ "${1:-}" == "--tests" ]]; then
    lists+=("$root/tests/packages.txt" "$root/tests/browser/packages.txt")
fi

mapfile -t wanted < <(cat "${lists[@]}" 2>/dev/null | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
# What installed packages provide counts as present too (a Node.js package that brings npm
# with it conflicts with Debian's npm).
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | sed -n 's/^ii *//p' |
             tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | sort -u | tr '\n' ' ') "
missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" &&
        [[ "$provided" != *" $package "* ]]; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
