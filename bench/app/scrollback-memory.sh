#!/usr/bin/env bash
# Memory of full scrollbacks: TABS tabs (default 20), each of at least 200 columns, each
# printing LINES lines (default 20000, the longest scrollback the settings allow) of 200
# columns whose every character is coloured, a new foreground every few characters and a
# background now and then. Reports the app's resident size with every tab full, and the
# bytes that come to per line held.
#   bench/app/scrollback-memory.sh [TABS] [LINES]
set -euo pipefail
tabs=${1:-20}
lines=${2:-20000}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${TIDEWELL_BIN:-$root/build/bin/tidewell}
. "$root/bench/app/app-session.sh"

start_xvfb 120 2600x1400x24
mkdir -p "$work/home/.config/Tidewell"
printf '{ "terminal.scrollbackLines": %d }\n' "$lines" >"$work/home/.config/Tidewell/defaults.json"
python3 - "$work/lines.txt" "$lines" <<'PY'
import random, sys
random.seed(5)
with open(sys.argv[1], "w") as f:
    for n in range(int(sys.argv[2])):
        line, col = [], 0
        while col < 200:
            run = min(random.randint(1, 8), 200 - col)
            sgr = "38;5;%d" % random.randrange(256)
            if random.random() < 0.2:
                sgr += ";48;5;%d" % random.randrange(256)
            line.append("\x1b[%sm%s" % (sgr, "".join(random.choice("abcdefghijklmnopqrstuvwxyz0123456789 ") for _ in range(run))))
            col += run
        f.write("".join(line) + "\x1b[0m\n")
PY
start_app
xdotool windowsize --sync "$window" 2500 1300 >/dev/null 2>&1 || true
sleep 1

rss() { awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status"; }
before=$(rss)
# Each tab prints the lines right after it opens, while it is the one shown, and says its size.
for tab in $(seq "$tabs"); do
    if [ "$tab" -gt 1 ]; then
        xdotool key ctrl+shift+t
        sleep 1.5
    fi
    xdotool type "stty size >$work/size-$tab; cat $work/lines.txt; echo >$work/done-$tab"
    xdotool key Return
    until [ -e "$work/done-$tab" ]; do sleep 0.2; done
done
sleep 5
read -r rows columns <"$work/size-1"
[ "$columns" -ge 200 ] || echo "warning: the tabs have only $columns columns, so the lines wrap" >&2
after=$(rss)
awk -v t="$tabs" -v l="$lines" -v c="$columns" -v b="$before" -v a="$after" \
    'BEGIN { printf "tabs %d of %d columns, %d coloured lines each: rss %.1f MiB (%.1f MiB with one empty tab), %.0f bytes per line held\n", t, c, l, a / 1024, b / 1024, (a - b) * 1024 / (t * l) }'
