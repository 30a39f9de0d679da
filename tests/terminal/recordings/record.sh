#!/usr/bin/env bash
# Records real programs as fixtures for the engine's replay tests.
#
#   tests/terminal/recordings/record.sh [NAME...]     (default: every recording)
#
# Each recording runs one program in a pane of a detached tmux server with its own socket
# (`tmux -L tidewell-rec-NAME -f /dev/null`, status line off, so the pane is exactly the size
# asked for). Inside the pane the program runs under `script`, which sits between the pane and
# the program and logs every byte the program wrote to its terminal. The program runs with
# TERM=xterm-256color and COLORTERM=truecolor, as it would in Tidewell, not with tmux's own TERM.
# The program is driven with `tmux send-keys`; once its output has settled the pane is captured
# with `tmux capture-pane -p`. For every NAME this writes, beside this script:
#
#   NAME.raw            the bytes the program wrote, exactly (script's "Script started" header
#                       line is cut off; nothing after the capture is kept)
#   NAME.expected.txt   what tmux showed in the pane for those bytes, one line per row,
#                       trailing blanks trimmed
#   NAME.size           "COLS ROWS" of the pane
#
# Determinism: the expected text is tmux's rendering of exactly the bytes in NAME.raw. Before
# the capture the log and the pane must stay unchanged for SETTLE_SECONDS, and after the
# capture the log must still be the same size; otherwise the capture is taken again. Programs
# with clocks are slowed so that no refresh falls into that window: htop refreshes every 10 s
# (-d 100) and top every 60 s (-d 60). Their clocks, uptime, load and memory figures show the
# moment of recording: a new recording changes them, which is harmless because NAME.expected.txt
# always comes from the same bytes. htop and top watch only their own process (-p), so no
# other process of the recording machine ends up in a fixture. Everything runs in a temporary
# HOME with TZ=UTC and LANG=C.UTF-8; bash reads only the rc file written here.
#
# Needs: tmux, script (util-linux), bash, vim, less, htop, top (procps).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
SETTLE_SECONDS=${SETTLE_SECONDS:-1.0}
TIMEOUT_SECONDS=${TIMEOUT_SECONDS:-30}

work=$(mktemp -d)
trap 'for s in "$work"/*/socket-name; do [[ -f $s ]] && tmux -L "$(cat "$s")" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT

# --- pane control -------------------------------------------------------------------------

name= cols= rows= dir= sock=

tm() { tmux -L "$sock" "$@"; }

log_size() { stat -c %s "$dir/log" 2>/dev/null || echo 0; }

# Starts the pane for recording $1 at $2 x $3 running the launcher "$dir/run" (written by the
# caller), and waits until the program has written something.
start_pane() {
  name=$1 cols=$2 rows=$3
  dir=$work/$name
  sock=tidewell-rec-$name
  echo "$sock" >"$dir/socket-name"
  env -i HOME="$dir/home" PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC \
    tmux -u -L "$sock" -f /dev/null start-server \; \
      set -g status off \; \
      new-session -d -x "$cols" -y "$rows" -c "$dir/home" \
        "script -q -f -E auto -T '$dir/timing' --log-out '$dir/log' -c '$dir/run'"
  local size
  size=$(tm display -p '#{pane_width} #{pane_height}')
  [[ $size == "$cols $rows" ]] || { echo "record: pane is $size, wanted $cols $rows" >&2; exit 1; }
  wait_until '[[ $(log_size) -gt 0 ]]'
}

wait_until() {
  local deadline=$((SECONDS + TIMEOUT_SECONDS))
  until eval "$1"; do
    if ((SECONDS >= deadline)); then
      echo "record: $name: timed out waiting for: $1; the pane shows:" >&2
      tm capture-pane -p >&2 || true
      exit 1
    fi
    sleep 0.1
  done
}

# Waits until the pane shows TEXT (a fixed string).
wait_for() { wait_until "tm capture-pane -p | grep -qF -- $(printf %q "$1")"; }

# Waits until neither the log nor the pane has changed for SETTLE_SECONDS.
settle() {
  local deadline=$((SECONDS + TIMEOUT_SECONDS)) size screen stable_since now
  size=$(log_size) screen=$(tm capture-pane -p) stable_since=$(date +%s.%N)
  while :; do
    sleep 0.1
    now=$(date +%s.%N)
    if [[ $(log_size) != "$size" || $(tm capture-pane -p) != "$screen" ]]; then
      size=$(log_size) screen=$(tm capture-pane -p) stable_since=$now
    elif awk -v a="$now" -v b="$stable_since" -v s="$SETTLE_SECONDS" 'BEGIN{exit !(a - b >= s)}'; then
      return 0
    fi
    ((SECONDS < deadline)) || { echo "record: $name: output never settled" >&2; exit 1; }
  done
}

keys() { tm send-keys "$@"; }

# Types a command line into the shell and waits until it has run and the prompt is back.
run_line() {
  keys -l "$1"
  keys Enter
  settle
}

# Captures the pane and the bytes that produced it, then ends the program with QUIT_KEYS.
finish() {
  local quit_keys=("$@") before after screen try
  for try in 1 2 3 4 5; do
    settle
    before=$(log_size)
    screen=$(tm capture-pane -p)
    cp "$dir/log" "$dir/log.copy"
    after=$(log_size)
    [[ $before == "$after" && $(stat -c %s "$dir/log.copy") == "$before" ]] && break
    [[ $try == 5 ]] && { echo "record: $name: output kept changing during the capture" >&2; exit 1; }
  done

  # script writes one header line ("Script started on ...") before the program's output; the
  # timing log counts the program's bytes, which must be exactly what follows that line.
  local header program_bytes
  header=$(head -n 1 "$dir/log.copy")
  [[ $header == "Script started on "* ]] || { echo "record: $name: unexpected log header" >&2; exit 1; }
  tail -c +$((${#header} + 2)) "$dir/log.copy" >"$here/$name.raw"
  program_bytes=$(awk '{ n += $2 } END { print n + 0 }' "$dir/timing")
  [[ $(stat -c %s "$here/$name.raw") == "$program_bytes" ]] \
    || { echo "record: $name: log holds $(stat -c %s "$here/$name.raw") bytes, timing says $program_bytes" >&2; exit 1; }

  printf '%s\n' "$screen" >"$here/$name.expected.txt"
  # capture-pane drops trailing empty rows from a command substitution; put them back so the
  # file has exactly one line per row.
  local lines
  lines=$(wc -l <"$here/$name.expected.txt")
  while ((lines < rows)); do echo >>"$here/$name.expected.txt"; lines=$((lines + 1)); done
  echo "$cols $rows" >"$here/$name.size"

  ((${#quit_keys[@]})) && keys "${quit_keys[@]}"
  tm kill-server 2>/dev/null || true
  echo "record: $name: $(stat -c %s "$here/$name.raw") bytes, $cols x $rows"
}

# Prepares the recording's folder with a home and writes the launcher from standard input.
prepare() {
  dir=$work/$1
  mkdir -p "$dir/home"
  {
    echo '#!/bin/sh'
    echo 'unset TMUX TMUX_PANE'
    echo 'export TERM=xterm-256color COLORTERM=truecolor'
    cat
  } >"$dir/run"
  chmod +x "$dir/run"
}

# --- the recordings -----------------------------------------------------------------------

record_bash() {
  prepare bash <<'EOF'
exec bash --noprofile --rcfile "$HOME/.bashrc" -i
EOF
  cat >"$dir/home/.bashrc" <<'EOF'
PS1='\[\e[1;32m\]demo\[\e[0m\]:\[\e[1;34m\]\w\[\e[0m\]$ '
HISTFILE=/dev/null
EOF
  mkdir -p "$dir/home/project/src" "$dir/home/project/docs"
  : >"$dir/home/project/README.md"
  printf '#!/bin/sh\n' >"$dir/home/project/build.sh"
  chmod +x "$dir/home/project/build.sh"
  ln -s README.md "$dir/home/project/link-to-readme"

  start_pane bash 100 30
  wait_for 'demo:~$'
  settle
  run_line 'cd project && ls --color=always -F'
  run_line "printf '\\e[31mred\\e[0m \\e[1;32mbold green\\e[0m \\e[3;4mitalic underline\\e[0m \\e[7mreverse\\e[0m \\e[38;5;208mcolour 208\\e[0m \\e[38;2;40;160;240mtrue colour\\e[0m\\n'"
  run_line "printf 'col1\\tcol2\\tcol3\\nprogress 10%%\\rprogress 100%%\\nerase me\\b\\b\\b\\e[K!\\n'"
  run_line 'echo "wide: 日本語テキスト ✓ 🙂 café"'
  run_line "printf 'x%.0s' {1..250}; echo '<end of a long line>'"
  run_line 'echo this command line is typed long enough that readline has to wrap it at the right edge of the pane'
  run_line 'seq 1 12'
  run_line "printf '\\e[1mbold\\e[22m normal \\e[2mfaint\\e[0m \\e[9mstrike\\e[0m \\e[53moverline\\e[0m\\n'"
  keys -l 'echo unfinished input'
  settle
  finish C-u C-d
}

make_c_file() {
  {
    echo '/* A file for the editor recording. */'
    echo '#include <stdio.h>'
    echo
    for i in $(seq 1 60); do
      printf 'static int value_%02d(int x)\n{\n\treturn x * %d + %d; /* ünïcode ✓ */\n}\n\n' "$i" "$i" $((i % 7))
    done
    printf 'const char *long_line = "%s";\n' "$(printf 'abcdefghij%.0s' {1..14})"
    echo 'int main(void) { printf("%d\n", value_01(2)); return 0; }'
  } >"$1"
}

record_vim() {
  local rec=$1 cols=$2 rows=$3
  prepare "$rec" <<'EOF'
exec vim --clean -n "$HOME/sample.c"
EOF
  make_c_file "$dir/home/sample.c"
  start_pane "$rec" "$cols" "$rows"
  wait_for 'sample.c'
  settle
  keys G; settle                         # to the end: the long line wraps
  keys gg; settle
  keys 20j; settle                       # scrolls one line at a time past the bottom
  keys C-d; settle                       # half a page
  keys C-e C-e C-e; settle               # scroll without moving the cursor
  keys -l '/value_1'; keys Enter; settle # the search wraps around to the next match below
  keys o; settle
  keys -l 'inserted line: tab	and wide 日本 and ✓'; settle
  keys Escape; settle
  keys -l ':set number'; keys Enter; settle
  finish Escape ':qa!' Enter
}

record_less() {
  prepare less <<'EOF'
export LESSHISTFILE=- LESS=
exec less "$HOME/notes.txt"
EOF
  {
    for i in $(seq 1 200); do
      case $((i % 17)) in
        0) printf 'line %03d: %s\n' "$i" "$(printf 'a long line that wraps %.0s' {1..6})" ;;
        5) printf 'line %03d:\ttabbed\tcolumns\there\n' "$i" ;;
        9) printf 'line %03d: b\bbo\bol\bld\bd and u\b_n\b_d\b_e\b_r\b_ overstrike\n' "$i" ;;
        *) printf 'line %03d: plain text with a marker %s\n' "$i" "$((i * 7 % 13))" ;;
      esac
    done
  } >"$dir/home/notes.txt"
  start_pane less 100 30
  wait_for 'line 001'
  settle
  keys Space; settle
  keys Space; settle
  keys b; settle
  keys j j j; settle
  keys -l '/marker 5'; keys Enter; settle
  finish q
}

record_htop() {
  prepare htop <<'EOF'
exec htop -d 100 -p $$
EOF
  start_pane htop 100 30
  wait_for 'F10Quit'
  settle
  finish q
}

record_top() {
  prepare top <<'EOF'
exec top -d 60 -p $$
EOF
  start_pane top 100 30
  wait_for 'PID'
  settle
  finish q
}

all=(bash vim vim-80x24 less htop top)
(($#)) || set -- "${all[@]}"
for rec in "$@"; do
  case $rec in
    bash) record_bash ;;
    vim) record_vim vim 100 30 ;;
    vim-80x24) record_vim vim-80x24 80 24 ;;
    less) record_less ;;
    htop) record_htop ;;
    top) record_top ;;
    *) echo "record: unknown recording $rec (known: ${all[*]})" >&2; exit 2 ;;
  esac
done
