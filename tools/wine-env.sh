# Sourced by the test and demo scripts: a private Wine prefix, one persistent
# wineserver and a virtual X display for dialogs.
: "${PLUMA_WINEPREFIX:=$PWD/build/wineprefix}"
export WINEPREFIX="$PLUMA_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Starts a virtual display on a number that no other display holds (the
# server picks it and reports it when it accepts connections) and exports
# DISPLAY; false when none came up in time.
wine_env_start_display() {
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    tries=0
    while [ ! -s "$display_file" ] && [ "$tries" -lt 100 ] && kill -0 "$XVFB_PID" 2>/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    number=$(head -n 1 "$display_file")
    rm -f "$display_file"
    if [ -z "$number" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
        echo "wine-env: the virtual display did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}

wine_env_start() {
    XVFB_PID=
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
    if [ -z "${PLUMA_NO_XVFB:-}" ] && command -v Xvfb >/dev/null 2>&1 && wine_env_start_display; then
        export PLUMA_REQUIRE_DISPLAY=1
    fi
    # Keep the server: without it every wine call pays for a new one.
    wineserver -p 2>/dev/null || true
    # Start the prefix's own services and, with a display, its desktop now,
    # detached from our pipes: a process of the prefix started by a captured
    # test inherits that test's output and holds it open until it ends, and
    # the test runner waits for that.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    [ -z "${XVFB_PID:-}" ] || wine_env_start_desktop
}

# A desktop started just after the last process of the prefix ended may be
# closed with the old one's users: started again until one stays.
wine_env_start_desktop() {
    tries=0
    while [ "$tries" -lt 5 ]; do
        wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
        desktop_pid=$!
        sleep 2
        state=$(ps -o stat= -p "$desktop_pid" 2>/dev/null || true)
        case $state in "" | Z*) tries=$((tries + 1)) ;; *) return 0 ;; esac
    done
    echo "wine-env: the desktop did not stay; a dialog test will start it" >&2
}

wine_env_stop() {
    wineserver -k 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
