# Sourced by the test and demo scripts: a private Wine prefix, one persistent
# wineserver and a virtual X display for dialogs.
: "${PLUMA_WINEPREFIX:=$PWD/build/wineprefix}"
export WINEPREFIX="$PLUMA_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

wine_env_start() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
    # Keep the server: without it every wine call pays for a new one.
    wineserver -p 2>/dev/null || true
    # Start the prefix's own services now, detached from our pipes: a
    # service started by a captured test would hold its output open.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    if [ -z "${PLUMA_NO_XVFB:-}" ] && command -v Xvfb >/dev/null 2>&1; then
        display=":$((90 + $$ % 100))"
        Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY="$display"
        export PLUMA_REQUIRE_DISPLAY=1
        sleep 1
    fi
}

wine_env_stop() {
    wineserver -k 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
