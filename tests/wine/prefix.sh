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

# Links only the Unix side can make (Wine 8.0 makes none): C:\orvanta-unix-links\shown\image.png
# leads to ..\secret\key.txt, C:\orvanta-unix-links\linked to the folder secret.
make_unix_links() {
    links="$WINEPREFIX/drive_c/orvanta-unix-links"
    rm -rf "$links"
    mkdir -p "$links/secret" "$links/shown"
    printf secret >"$links/secret/key.txt"
    ln -s ../secret/key.txt "$links/shown/image.png"
    ln -s secret "$links/linked"
}

case "$action" in
start)
    if [ -f "$WINEPREFIX/system.reg" ]; then
        echo "Wine prefix $WINEPREFIX: kept from an earlier run"
    else
        started=$(date +%s.%N)
        "$wine" wineboot --init
        "$wineserver" --wait
        ended=$(date +%s.%N)
        echo "Wine prefix $WINEPREFIX: made in $(awk "BEGIN { printf \"%.1f\", $ended - $started }") s"
    fi
    make_unix_links
    ;;
stop)
    "$wineserver" --kill 2>/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
