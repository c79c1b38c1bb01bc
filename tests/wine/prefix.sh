#!/bin/sh
# The tests' private Wine prefix: "start" makes it on first use (and says how long that
# took), "stop" ends its wineserver and every program still running in it.
set -eu
action=$1
export WINEPREFIX="$2"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=${ORVANTA_WINE:-wine}
wineserver=${ORVANTA_WINESERVER:-wineserver}

case "$action" in
start)
    if [ -f "$WINEPREFIX/system.reg" ]; then
        echo "Wine prefix $WINEPREFIX: kept from an earlier run"
        exit 0
    fi
    started=$(date +%s.%N)
    "$wine" wineboot --init
    "$wineserver" --wait
    ended=$(date +%s.%N)
    echo "Wine prefix $WINEPREFIX: made in $(awk "BEGIN { printf \"%.1f\", $ended - $started }") s"
    ;;
stop)
    "$wineserver" --kill 2>/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
