#!/usr/bin/env bash
# Soak test of the whole app: starts build/bin/tidewell in a throw-away home on an X display
# (DISPLAY, or a private Xvfb) and keeps it busy for SECONDS seconds: TABS tabs each run a
# flood in a loop (`yes`, random bytes from /dev/urandom, htop, coloured lines, long
# listings), the window is resized every RESIZE_EVERY seconds, and every CHURN_EVERY seconds
# the oldest tab's shell is hung up and the tab closed, and a new one opened with the next
# flood. Every SAMPLE_EVERY
# seconds it prints the app's resident memory, open descriptors, threads and shells, and it
# stops at once when the app ends (a crash is reported with its status or signal). At the
# end it compares the second quarter of the run with the last one: resident memory and
# descriptors must stay flat once the scrollbacks are full.
#   bench/app/soak.sh [SECONDS] [TABS]
# Environment: SAMPLE_EVERY (10), RESIZE_EVERY (20), CHURN_EVERY (30), SOAK_CSV (a file that
# gets the samples as CSV), SOAK_SHOTS (a folder that gets a screenshot after each tab change),
# TIDEWELL_BIN (the app).
set -uo pipefail
seconds=${1:-1800}
tabs=${2:-6}
sample_every=${SAMPLE_EVERY:-10}
resize_every=${RESIZE_EVERY:-20}
churn_every=${CHURN_EVERY:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${TIDEWELL_BIN:-$root/build/bin/tidewell}
. "$root/bench/app/app-session.sh"
csv=${SOAK_CSV:-$work/samples.csv}

[ -n "${DISPLAY:-}" ] || start_xvfb 70
start_app

# The floods, one per tab in turn. Each runs until it is interrupted; the random bytes are
# followed by a reset (RIS), as a user would type `reset` after catting a binary file.
floods=(
    "while :; do timeout 3 yes 'soak line with some words in it'; sleep 2; done"
    "while :; do head -c 300000 /dev/urandom; printf '\\033c'; sleep 2; done </dev/null"
    "while :; do timeout 15 htop; sleep 1; done"
    "while :; do for i in \$(seq 1 3000); do printf '\\033[3%dm%06d colour\\033[0m\\n' \$((i % 8)) \$i; done; sleep 2; done"
    "while :; do ls -laR /usr/share/doc 2>/dev/null | head -20000; sleep 3; done"
    "while :; do seq -f '%0120g' 1 20000; sleep 2; done"
)
next_flood=0
start_flood() {
    xdotool type --delay 2 "${floods[$next_flood]}"
    xdotool key Return
    next_flood=$(((next_flood + 1) % ${#floods[@]}))
}
open_tab() {
    xdotool key ctrl+shift+t
    sleep 1.5
    start_flood
}
# The first tab: its shell (the app's oldest child) is hung up with its flood, as when a
# remote side goes away, then the tab is selected and closed; nothing runs in it any more,
# so the close key asks nothing.
close_first_tab() {
    local shell
    shell=$(pgrep -o -P "$app_pid") || return
    kill -HUP -- "-$shell" 2>/dev/null || kill -HUP "$shell"
    for _ in $(seq 50); do kill -0 "$shell" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$shell" 2>/dev/null || true
    xdotool key alt+1
    sleep 0.5
    xdotool key ctrl+shift+w
    sleep 1
}
sizes=("1500x950" "900x600" "1200x700" "1000x900")
next_size=0

start_flood
for _ in $(seq 2 "$tabs"); do open_tab; done

rss() { awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status" 2>/dev/null; }
fds() { ls "/proc/$app_pid/fd" 2>/dev/null | wc -l; }
threads() { awk '/^Threads/ {print $2}' "/proc/$app_pid/status" 2>/dev/null; }
shells() { pgrep -c -P "$app_pid" || true; }
echo "seconds,rss_kib,fds,threads,shells" >"$csv"
printf '%8s %10s %6s %8s %7s\n' seconds "rss MiB" fds threads shells
begin=$(date +%s)
last_resize=$begin
last_churn=$begin
crashed=""
while :; do
    now=$(date +%s)
    elapsed=$((now - begin))
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        status=$?
        crashed="the app ended after ${elapsed} s with status $status$([ $status -gt 128 ] && echo " (signal $((status - 128)))")"
        break
    fi
    line="$elapsed,$(rss),$(fds),$(threads),$(shells)"
    echo "$line" >>"$csv"
    echo "$line" | awk -F, '{printf "%8d %10.1f %6d %8d %7d\n", $1, $2 / 1024, $3, $4, $5}'
    [ "$elapsed" -ge "$seconds" ] && break
    if [ $((now - last_resize)) -ge "$resize_every" ]; then
        xdotool windowsize "$window" "${sizes[$next_size]%x*}" "${sizes[$next_size]#*x}"
        next_size=$(((next_size + 1) % ${#sizes[@]}))
        last_resize=$now
    fi
    if [ $((now - last_churn)) -ge "$churn_every" ]; then
        close_first_tab
        open_tab
        last_churn=$(date +%s)
        [ -n "${SOAK_SHOTS:-}" ] && import -window root "$SOAK_SHOTS/soak-$elapsed.png"
    fi
    sleep "$sample_every"
done

if [ -n "$crashed" ]; then
    echo "CRASH: $crashed"
    tail -20 "$work/app.log"
    exit 1
fi
# Flat: the last quarter's mean against the second quarter's (the first fills the scrollbacks).
awk -F, 'NR > 1 { t[NR] = $1; r[NR] = $2; f[NR] = $3; n = NR }
    END {
        q = int((n - 1) / 4); if (q < 1) { print "too short to judge"; exit }
        for (i = 2 + q; i < 2 + 2 * q; i++) { r2 += r[i]; f2 += f[i] }
        for (i = n - q + 1; i <= n; i++) { r4 += r[i]; f4 += f[i] }
        r2 /= q; f2 /= q; r4 /= q; f4 /= q
        printf "resident: second quarter %.1f MiB, last quarter %.1f MiB (%+.1f%%)\n", r2 / 1024, r4 / 1024, 100 * (r4 - r2) / r2
        printf "descriptors: second quarter %.1f, last quarter %.1f\n", f2, f4
    }' "$csv"
