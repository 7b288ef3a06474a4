#!/bin/sh
# Runs the Windows build's tests under wine, with the wine prefix in the build tree and no
# network for wine's own downloads (WINEDLLOVERRIDES). One wineserver is kept for the whole
# run, so that each test program costs one start of wine and no more.
#   wine.sh PREFIX start         make the prefix when missing, start the kept wineserver
#   wine.sh PREFIX stop          end the wineserver and every program under it
#   wine.sh PREFIX run PROGRAM [ARGUMENTS]
set -e
WINEPREFIX=$1
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
WINE=/usr/lib/wine/wine64
SERVER=/usr/lib/wine/wineserver64
case $2 in
start)
    mkdir -p "$WINEPREFIX"
    # The server stays until "stop"; it runs apart from this script's output, so that the
    # test runner does not wait for it.
    setsid "$SERVER" -p </dev/null >/dev/null 2>&1 &
    # wineboot makes the prefix when it is missing and starts wine's own services, which
    # then stay with the server: started here, they hold no test's output open.
    "$WINE" wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    "$SERVER" -k 2>/dev/null || true
    ;;
run)
    shift 2
    exec "$WINE" "$@"
    ;;
*)
    echo "usage: wine.sh PREFIX start|stop|run PROGRAM [ARGUMENTS]" >&2
    exit 2
    ;;
esac
