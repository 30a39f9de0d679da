#!/usr/bin/env bash
# Idle cost and memory of the whole app: starts build/bin/tidewell in a throw-away home on an
# X display (DISPLAY, or a private Xvfb), opens TABS tabs, lets them settle, then reports over
# SECONDS seconds the CPU time used, the wake-ups (voluntary context switches of all threads)
# and the resident size. With LINES > 0 each tab first prints that many 100-character lines.
# With HIDDEN_OUTPUT=1 the first tab prints the date ten times a second while the last tab is
# shown (TABS >= 2). With UNFOCUSED=1 another window has the focus while it is measured.
# With CAT_MB=n the first tab first cats n MB of 200-character lines, and the time bash takes
# for it is reported: the whole app's output path (session, snapshots, engine, view) keeps cat
# waiting once the pseudo-terminal's few kilobytes are full. With BLINK=0 the cursor does not
# blink, so nothing at all is left for idle tabs to do.
#   bench/app/idle-cost.sh [TABS] [SECONDS] [LINES]
set -euo pipefail
tabs=${1:-1}
seconds=${2:-60}
lines=${3:-0}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${TIDEWELL_BIN:-$root/build/bin/tidewell}
. "$root/bench/app/app-session.sh"

[ -n "${DISPLAY:-}" ] || start_xvfb 70
if [ "${BLINK:-1}" = 0 ]; then
    mkdir -p "$work/home/.config/Tidewell"
    echo '{"terminal.cursorBlink": false}' >"$work/home/.config/Tidewell/defaults.json"
fi
start_app
# Each tab prints its lines right after it opens, while it is the one shown.
print_lines() {
    if [ "$lines" -gt 0 ]; then
        xdotool type "seq -f '%0100g' $lines; clear -x"
        xdotool key Return
        sleep 2
    fi
}
print_lines
if [ "${CAT_MB:-0}" -gt 0 ]; then
    seq -f '%0200g' $((CAT_MB * 1000000 / 201)) >"$work/lines.txt"
    xdotool type "{ time cat $work/lines.txt; } 2>$work/cat-time; clear"
    xdotool key Return
    until grep -q real "$work/cat-time" 2>/dev/null; do sleep 0.2; done
    awk -v mb="$CAT_MB" '/^real/ { split($2, t, /[ms]/); s = t[1] * 60 + t[2]; printf "cat %d MB: %.2f s, %.0f MB/s\n", mb, s, mb / s }' "$work/cat-time"
fi
if [ "${HIDDEN_OUTPUT:-0}" = 1 ]; then
    xdotool type 'while :; do date; sleep 0.1; done'
    xdotool key Return
fi
for _ in $(seq 2 "$tabs"); do
    xdotool key ctrl+shift+t
    sleep 1.5
    print_lines
done
if [ "${UNFOCUSED:-0}" = 1 ]; then
    xmessage -geometry 200x80+1300+850 other >/dev/null 2>&1 &
    pids+=($!)
    other=$(xdotool search --sync --name '^xmessage$' | head -1)
    xdotool windowfocus --sync "$other"
fi
sleep 5

ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
# Per thread, so a pooled thread that ends meanwhile does not take its count away.
switches() { for t in /proc/"$app_pid"/task/*; do echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"; done | sort; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); switches >"$work/w0"
sleep "$seconds"
t1=$(ticks); switches >"$work/w1"
shells=$(pgrep -c -P "$app_pid" || true)
w=$(join "$work/w0" "$work/w1" | awk '{s += $3 - $2} END {print s}')
awk -v t=$((t1 - t0)) -v w="$w" -v sh="$shells" -v s="$seconds" -v hz="$hz" -v n="$tabs" -v r="$(rss)" -v l="$lines" -v ho="${HIDDEN_OUTPUT:-0}" -v uf="${UNFOCUSED:-0}" -v bl="${BLINK:-1}" \
    'BEGIN { printf "tabs %d (shells %d) lines %d hidden output %d unfocused %d blink %d: cpu %.2f%% wakeups %.1f/s rss %.1f MiB\n", n, sh, l, ho, uf, bl, 100 * t / hz / s, w / s, r / 1024 }'
