#!/usr/bin/env bash
# How long a real bash takes to cat a file of mixed text (plain words, UTF-8 from several
# scripts, colour escapes, long lines that wrap) in Tidewell's terminal view, in xterm and in
# rxvt-unicode, all in one Xvfb session with the same font and window size. The time is taken
# by bash itself around `cat`: the pseudo-terminal holds only a few kilobytes, so cat finishes
# only as fast as the terminal reads and processes its output.
#
#   bench/view/cat-throughput.sh BUILD_DIR [MEGABYTES [ROUNDS]]      (default 100 MB, 3 rounds)
#
# The terminals take turns, round after round, so a busy machine slows them alike; each one's
# median is reported, with the ratios of the others' medians to ours (above 1: we are
# faster). Needs xvfb-run, xterm and rxvt-unicode (scripts/install-deps installs them).
set -euo pipefail

build=${1:?usage: cat-throughput.sh BUILD_DIR [MEGABYTES]}
megabytes=${2:-100}
rounds=${3:-3}
termview=$(realpath "$build/bin/termview")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/mixed.txt" "$megabytes" <<'PY'
import random, sys
random.seed(7)
words = "the quick brown fox jumps over lazy dog terminal output scrollback selection cursor".split()
other = ["café", "naïve", "Straße", "日本語", "中文字", "한국어", "Ελληνικά", "русский", "→", "✓"]
target = int(sys.argv[2]) * 1024 * 1024
out, size, i = [], 0, 0
while size < target:
    parts = []
    for _ in range(random.randint(0, 30)):
        r = random.random()
        if r < 0.08:
            parts.append(random.choice(other))
        elif r < 0.14:
            parts.append("\x1b[%dm%s\x1b[0m" % (random.choice([1, 4, 7, 31, 32, 33, 34, 35, 36]), random.choice(words)))
        else:
            parts.append(random.choice(words))
    line = " ".join(parts)
    if i % 97 == 0:
        line *= 4
    data = (line + "\n").encode()
    out.append(data)
    size += len(data)
    i += 1
open(sys.argv[1], "wb").write(b"".join(out)[:target])
PY

# The command every terminal runs: bash times cat with its own clock and writes the result.
cat > "$work/run.sh" <<RUN
#!/usr/bin/env bash
start=\$EPOCHREALTIME
cat "$work/mixed.txt"
end=\$EPOCHREALTIME
echo "\$start \$end" > "\$1"
RUN

cat > "$work/all.sh" <<ALL
#!/usr/bin/env bash
cd "$work"
for round in \$(seq $rounds); do
    timeout 600 "$termview" --font "DejaVu Sans Mono" --font-size 11 --geometry 1100x700 --exit-on-end \
        -- /bin/bash --norc --noprofile "$work/run.sh" "$work/tidewell.\$round" >/dev/null 2>&1 || true
    timeout 600 xterm -geometry 120x40 -fa "DejaVu Sans Mono" -fs 11 \
        -e /bin/bash --norc --noprofile "$work/run.sh" "$work/xterm.\$round" >/dev/null 2>&1 || true
    timeout 600 urxvt -geometry 120x40 -fn "xft:DejaVu Sans Mono:size=11" \
        -e /bin/bash --norc --noprofile "$work/run.sh" "$work/urxvt.\$round" >/dev/null 2>&1 || true
done
ALL
chmod +x "$work/all.sh"
xvfb-run -a -s "-screen 0 1600x1000x24" "$work/all.sh"

# The median of a terminal's rounds ("failed" when none finished).
seconds() {
    local times
    times=$(cat "$work/$1".* 2>/dev/null | awk '{ printf "%.3f\n", $2 - $1 }' | sort -n)
    if [[ -z $times ]]; then echo failed; return; fi
    awk '{ t[NR] = $1 } END { printf "%.3f", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }' <<<"$times"
}
ours=$(seconds tidewell)
echo "cat of ${megabytes} MB of mixed text, median of ${rounds} rounds, seconds:"
for t in tidewell xterm urxvt; do
    printf '  %-9s %s   (rounds: %s)\n' "$t" "$(seconds "$t")" \
        "$(cat "$work/$t".* 2>/dev/null | awk '{ printf "%.3f ", $2 - $1 }')"
done
for t in xterm urxvt; do
    theirs=$(seconds "$t")
    if [[ $ours != failed && $theirs != failed ]]; then
        printf '  %s / tidewell = %s\n' "$t" "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.2f", a / b }')"
    fi
done
