#!/usr/bin/env bash
# How long the whole app takes to end when it is asked to quit while it still reads a large
# estate of saved SSH profiles: starts build/bin/tidewell in a throw-away home (on DISPLAY, or a
# private Xvfb) over a settings file of PROFILES profiles and a setting of the user's own, sends
# TERM DELAY seconds after its window shows (0: at once), and prints the milliseconds from the
# signal to the app's end, RUNS times, then checks that the settings file still holds every
# profile. Run it beside a load (stress-ng --cpu N) to see a busy machine.
#   bench/app/profiles-quit.sh [PROFILES] [RUNS] [DELAY]
set -euo pipefail
profiles=${1:-50000}
runs=${2:-5}
delay=${3:-0}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${TIDEWELL_BIN:-$root/build/bin/tidewell}
. "$root/bench/app/app-session.sh"

[ -n "${DISPLAY:-}" ] || start_xvfb 70
mkdir -p "$work/home/.config/Tidewell" "$work/run"
chmod 700 "$work/run"
settings=$work/home/.config/Tidewell/defaults.json
python3 - "$profiles" >"$work/defaults.json" <<'PY'
import json, sys, uuid
count = int(sys.argv[1])
profiles = [{"id": str(uuid.uuid4()).upper(), "name": "fleet-%d" % i, "host": "fleet-%d.example.test" % i,
             "user": "deploy", "port": 22, "groupName": "rack-%d" % (i % 40), "tags": ["fleet"],
             "identityFiles": [], "jumpHosts": [], "portForwards": [], "extraOptions": [], "startupCommands": []}
            for i in range(count)]
print(json.dumps({"ssh.connectionProfiles.v1": json.dumps(profiles, separators=(",", ":")),
                  "terminal.fontSize": 15}, indent=4))
PY
printf 'PS1="\\$ "\n' >"$work/home/.bashrc"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config \
    XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache SHELL=/bin/bash
now() { date +%s%N; }
times=()
for run in $(seq "$runs"); do
    cp "$work/defaults.json" "$settings"
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    for _ in $(seq 600); do
        [ -n "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -1)" ] && break
        sleep 0.05
    done
    sleep "$delay"
    start=$(now)
    kill -TERM "$app_pid"
    wait "$app_pid" || true
    ms=$((($(now) - start) / 1000000))
    times+=("$ms")
    kept=$(python3 -c 'import json,sys; f=json.load(open(sys.argv[1])); print(len(json.loads(f["ssh.connectionProfiles.v1"])), f.get("terminal.fontSize"))' "$settings")
    echo "run $run: quit took $ms ms; the settings file holds $kept (profiles, font size)"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "quit: median %d ms, min %d ms, max %d ms over %d runs\n", a[int((NR + 1) / 2)], a[1], a[NR], NR }'
