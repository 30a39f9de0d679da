#!/usr/bin/env bash
# Asks a real xterm where its cursor stands after each input of the width table and fails on
# every line where it differs from the position the table records. Needs an X display
# (tests/support/with-x11-session). Usage: xterm-check.sh TABLE
set -euo pipefail
table=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs inside xterm: each input on a cleared screen, then the cursor report read back.
cat > "$work/probe" <<'PROBE'
out=$1 table=$2
stty raw -echo
while IFS=$'\t' read -r name input expected; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  printf '\033[H\033[2J%b\033[6n' "$input"
  IFS= read -rsd R reply < /dev/tty
  printf '%s\t%s\t%s\n' "$name" "${reply#*[}" "$expected" >> "$out.part"
done < "$table"
mv "$out.part" "$out"
PROBE

LC_ALL=C.UTF-8 timeout 120 xterm -geometry 20x4 -u8 -fa 'DejaVu Sans Mono' \
  -e bash "$work/probe" "$work/reported" "$table" || echo "xterm-check: xterm ended with status $?" >&2
[[ -s "$work/reported" ]] || { echo "xterm-check: xterm reported nothing" >&2; exit 1; }
awk -F'\t' '$2 != $3 { printf "%s: xterm reports %s, the table says %s\n", $1, $2, $3; bad = 1 } END { exit bad }' \
  "$work/reported"
echo "xterm-check: $(wc -l < "$work/reported") inputs as the table says"
