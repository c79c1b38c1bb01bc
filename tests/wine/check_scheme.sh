#!/bin/sh
# The orvanta: scheme's registration, checked as Windows uses it: the keys imported into the
# private prefix, the stand-in installed where they say the program is, then a link opened
# with "start" as a browser or another program would. The stand-in must be started with the
# link, unchanged, as its one argument.
set -eu
export WINEPREFIX="$1"
registration=$2
standin=$3
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wine=${ORVANTA_WINE:-wine}

installed="$WINEPREFIX/drive_c/Program Files/Orvanta"
mkdir -p "$installed"
cp "$standin" "$installed/orvanta-desktop.exe"
# Nothing of an earlier run's import may stand in for this one's.
"$wine" reg delete 'HKLM\Software\Classes\orvanta' /f >/dev/null 2>&1 || true
"$wine" regedit /S "$("$wine" winepath -w "$registration")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ORVANTA_STANDIN_LOG=$("$wine" winepath -w "$work/opened.log")
export ORVANTA_STANDIN_LOG

failed=0
for link in 'orvanta://projeler/42' 'orvanta://projeler/42?tab=notları#son'; do
    rm -f "$work/opened.log"
    "$wine" start "$link" || echo "start failed for $link"
    for _ in $(seq 100); do
        [ -s "$work/opened.log" ] && break
        sleep 0.1
    done
    expected="[\"$link\"]"
    got=$(cat "$work/opened.log" 2>/dev/null || echo "(nothing: the program was not started)")
    if [ "$got" = "$expected" ]; then
        echo "ok: $link started the installed program with $got"
    else
        echo "FAILED: $link: expected $expected, got $got"
        failed=1
    fi
done
exit $failed
