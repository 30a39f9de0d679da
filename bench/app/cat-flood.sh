#!/usr/bin/env bash
# Whole-app output throughput: how long bash takes to `cat` files of MEGABYTES of text (lines
# of words, some coloured) in a visible Tidewell tab, in alacritty, and into a bare
# pseudo-terminal whose reader only counts the bytes (the most any terminal could reach).
# Everything runs in one private Xvfb session, the terminals taking turns round after round
# so a busy machine slows them alike; each one's median is reported.
#
#   bench/app/cat-flood.sh [MEGABYTES...]        (default: 50 200; ROUNDS=3)
#
# TIDEWELL_BIN is the app (default build/bin/tidewell); to set builds side by side, give
# several as NAME=PATH words (TIDEWELL_BIN="before=/tmp/old after=build/bin/tidewell").
#
# For each Tidewell build the CPU time of its GUI thread (the main thread) during the cat is
# reported too: unlike the wall time it hardly depends on what else the machine runs. So is
# that of its output thread and of its pty reader, which show where the rest of the work goes.
# So is each build's speed as a share of the bare pseudo-terminal's in the same round, whose
# median moves far less from run to run than either speed alone.
#
# Needs xvfb, xdotool and alacritty (installed for benchmarks only; see scripts/install-deps).
set -euo pipefail
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 200)
rounds=${ROUNDS:-3}
root=$(cd "$(dirname "$0")/../.." && pwd)
apps=(${TIDEWELL_BIN:-tidewell=$root/build/bin/tidewell})
. "$root/bench/app/app-session.sh"
start_xvfb 170

for mb in "${sizes[@]}"; do
    python3 - "$work/text-$mb.txt" "$mb" <<'PY'
import random, sys
random.seed(11)
words = "the quick brown fox jumps over lazy dog terminal output scrollback selection cursor build passed".split()
target = int(sys.argv[2]) * 1000 * 1000
block, size = [], 0
while size < 4 * 1000 * 1000:
    parts = []
    for _ in range(random.randint(4, 24)):
        w = random.choice(words)
        parts.append("\x1b[%dm%s\x1b[0m" % (random.choice([1, 31, 32, 34]), w) if random.random() < 0.05 else w)
    line = (" ".join(parts) + "\n").encode()
    block.append(line)
    size += len(line)
data = b"".join(block)
with open(sys.argv[1], "wb") as f:
    for _ in range(target // len(data)):
        f.write(data)
    f.write(data[: target % len(data)])
PY
done

# bash times cat with its own clock and writes "start end" to the file named by $2.
cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
start=$EPOCHREALTIME
cat "$1"
end=$EPOCHREALTIME
echo "$start $end" >"$2.tmp" && mv "$2.tmp" "$2"
RUN
chmod +x "$work/run.sh"

wait_for() { for _ in $(seq 6000); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }

# Each Tidewell build in a throw-away home with a plain prompt: one window, one tab, the
# commands typed into it.
declare -A windows app_pids
for entry in "${apps[@]}"; do
    name=${entry%%=*}
    [[ $entry == *=* ]] || name=tidewell
    home=$work/home-$name
    mkdir -p "$home/rt"
    chmod 700 "$home/rt"
    printf 'PS1="\\$ "\n' >"$home/.bashrc"
    HOME=$home XDG_RUNTIME_DIR=$home/rt XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache SHELL=/bin/bash "${entry#*=}" >"$work/app-$name.log" 2>&1 &
    pids+=($!)
    app_pids[$name]=$!
    windows[$name]=$(xdotool search --sync --onlyvisible --pid "$!" 2>/dev/null | head -1)
    xdotool windowsize --sync "${windows[$name]}" 1100 700 >/dev/null 2>&1 || true
done
sleep 3

tidewell_round() {
    xdotool windowactivate --sync "${windows[$1]}" 2>/dev/null || xdotool windowfocus --sync "${windows[$1]}"
    sleep 0.5
    local pid=${app_pids[$1]} before
    before=$(thread_ticks "$pid")
    xdotool type "$work/run.sh $2 $3; clear"
    xdotool key Return
    wait_for "$3"
    sleep 1
    join <(echo "$before") <(thread_ticks "$pid") | awk '{ print $1, $3 - $2 }' >"$work/cpu-${3##*/}"
}
# CPU ticks of the GUI thread ("gui"), the output threads ("output") and the pty readers
# ("reader"), a line each.
thread_ticks() {
    for t in /proc/"$1"/task/*; do
        case $(cat "$t/comm" 2>/dev/null) in
        "terminal output") kind=output ;;
        "pty reader") kind=reader ;;
        *) [ "${t##*/}" = "$1" ] && kind=gui || continue ;;
        esac
        echo "$kind $(awk '{ print $14 + $15 }' "$t/stat")"
    done | awk '{ t[$1] += $2 } END { print "gui", t["gui"] + 0; print "output", t["output"] + 0; print "reader", t["reader"] + 0 }' | sort
}
alacritty_round() {
    timeout 900 alacritty -o 'window.dimensions.columns=120' -o 'window.dimensions.lines=40' \
        -e "$work/run.sh" "$1" "$2" >/dev/null 2>&1 || true
}
pty_round() {
    python3 - "$work/run.sh" "$1" "$2" <<'PY'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
total = 0
while True:
    try:
        chunk = os.read(fd, 1 << 16)
    except OSError:
        break
    if not chunk:
        break
    total += len(chunk)
os.waitpid(pid, 0)
PY
}

seconds() { awk '{ printf "%.3f\n", $2 - $1 }' "$@" | sort -n | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
for mb in "${sizes[@]}"; do
    for round in $(seq "$rounds"); do
        for name in "${!windows[@]}"; do
            tidewell_round "$name" "$work/text-$mb.txt" "$work/$name-$mb.$round"
        done
        alacritty_round "$work/text-$mb.txt" "$work/alacritty-$mb.$round"
        pty_round "$work/text-$mb.txt" "$work/pty-$mb.$round"
    done
    echo "cat of $mb MB (1 MB = 10^6 bytes), median of $rounds rounds:"
    for t in "${!windows[@]}" alacritty pty; do
        s=$(seconds "$work/$t-$mb".*)
        printf '  %-10s %7.2f s  %7.1f MB/s   (rounds: %s)\n' "$t" "$s" "$(awk -v m="$mb" -v s="$s" 'BEGIN { print m / s }')" \
            "$(awk '{ printf "%.2f ", $2 - $1 }' "$work/$t-$mb".*)"
    done
    for name in "${!windows[@]}"; do
        for kind in gui output reader; do
            printf '  %s %s thread CPU: %s s (median)\n' "$name" "$kind" \
                "$(awk -v k="$kind" '$1 == k { print $2 }' "$work/cpu-$name-$mb".* | sort -n | awk -v hz="$(getconf CLK_TCK)" '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / hz }')"
        done
        printf '  %s is %.2fx alacritty\n' "$name" \
            "$(awk -v a="$(seconds "$work"/alacritty-"$mb".*)" -v b="$(seconds "$work/$name-$mb".*)" 'BEGIN { print a / b }')"
        # The bare pty's own speed swings from round to round with the machine; the app against
        # the pty of the same round is the steadier figure.
        ratios=$(for round in $(seq "$rounds"); do
            awk '{ printf "%.4f\n", $2 - $1 }' "$work/pty-$mb.$round" "$work/$name-$mb.$round" | paste -sd' ' | awk '{ printf "%.1f\n", 100 * $1 / $2 }'
        done)
        printf '  %s reads %s %% of the bare pty (median of the rounds; rounds: %s)\n' "$name" \
            "$(sort -n <<<"$ratios" | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }')" \
            "$(paste -sd' ' <<<"$ratios")"
    done
done
