# Sourced by the whole-app benchmark scripts: a throw-away folder ($work), removed at exit
# together with every process whose id is added to $pids, a private X display, and the app
# started in a throw-away home inside $work.

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # What has not obeyed TERM after five seconds is killed, so the script always ends.
    for _ in $(seq 50); do
        local left=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
        [ "$left" -eq 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private Xvfb on a display picked at random from the hundred that begin at $1, with a screen
# of $2 (default 1600x1000x24); returns once the server answers (after five seconds at the most).
start_xvfb() {
    export DISPLAY=:$(($1 + RANDOM % 100))
    Xvfb "$DISPLAY" -screen 0 "${2:-1600x1000x24}" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# Starts "$app" with a fresh home, runtime folder and XDG folders under $work, bash with a plain
# prompt (so nothing but the app itself ticks) and its output in $work/app.log; sets app_pid and
# window (empty when no window showed within a minute), and gives the window the focus once it
# has settled.
start_app() {
    mkdir -p "$work/home" "$work/run"
    chmod 700 "$work/run"
    printf 'PS1="\\$ "\n' >"$work/home/.bashrc"
    export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config \
        XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache SHELL=/bin/bash
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=""
    for _ in $(seq 600); do
        # No window yet is an answer too, also for the scripts that stop at a failed command.
        window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || return 1
    sleep 3
    # Keys go through XTEST to the focused window: events sent to a window are ignored by Qt.
    xdotool windowfocus --sync "$window"
    # Keys sent before the window has the focus go elsewhere: they wait until it has it.
    for _ in $(seq 200); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
}
