#!/usr/bin/env bash
# The whole application built with AddressSanitizer and UndefinedBehaviorSanitizer, driven as a
# person drives it: real keys and clicks (xdotool) on a private X display with a window manager
# (tests/support/with-x11-session). One tab runs a command and a server listens on a loopback
# port, so the panels have rows. With each panel, sheet and window open in turn (nothing, the
# command inspector, Tasks and Ports, the command palette, the session tunnel sheet, the
# profile and SSH profile sheets, the About window, a detached tab) the skin, the font size and
# a setting are changed in the settings window, the thing is closed again and a line is typed
# into the shell, which must run it. Then a tab is detached and put back, tabs are closed while
# the inspector and Tasks and Ports show them, and the application is quit with each panel
# open, one start each. It ends by printing every sanitizer report (none = clean), the steps
# that did not take effect, and the crashes. Every wait has a limit: a quit that does not happen
# is a missed step, after which the app is ended (TERM, then KILL), so the drive always ends.
#   bench/app/sanitizer-drive.sh [TIDEWELL_BIN]
# TIDEWELL_BIN is the sanitizer build's app, by default build-asan/bin/tidewell, made with
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer" \
#     -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
#   cmake --build build-asan --target tidewell
# The places clicked are those of a fresh home on the 1280x800 screen the session gives; a
# step whose effect does not show is reported, so a moved control is noticed.
# Environment: DRIVE_LEAKS=1 also reports leaks at each exit.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
app=$(realpath "${1:-$root/build-asan/bin/tidewell}")
[ -x "$app" ] || { echo "sanitizer-drive: no app at $app" >&2; exit 2; }
if [ -z "${SANITIZER_DRIVE_DISPLAY:-}" ]; then
    SANITIZER_DRIVE_DISPLAY=1 exec "$root/tests/support/with-x11-session" "$0" "$app"
fi

. "$root/bench/app/app-session.sh"
reports=$work/reports
mkdir -p "$reports"
leaks=${DRIVE_LEAKS:-0}
export ASAN_OPTIONS="halt_on_error=0:detect_leaks=$leaks:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0:log_path=$reports/ubsan"
export QT_QPA_PLATFORM=xcb
misses=()
crashes=()

say() { printf '== %s\n' "$*"; }
missed() { misses+=("$*"); printf '   did not take effect: %s\n' "$*"; }
# Polls a condition for up to $1 seconds. The condition is a command run anew each time: a
# "$(...)" among its words would be read once, before the first poll.
until_true() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
gone() { ! alive; }
crashed_yet() {
    alive && return 1
    wait "$app_pid"
    crashes+=("during '$1': the app ended with status $?")
    printf '   the app ended during %s\n' "$1"
    return 0
}
skin_is() { grep -q "\"$1\"" "$XDG_CONFIG_HOME/Tidewell/defaults.json" 2>/dev/null; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }
# A click at x,y of a window, once the pointer rests there, as a person's does.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.3
    xdotool click "${4:-1}"
    sleep 0.5
}
main_click() { click_in "$window" "$@"; }
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
window_shown() { [ -n "$(visible_window "$1")" ]; }
window_gone() { ! window_shown "$1"; }
wait_window() { until_true 20 window_shown "$1"; }
wait_window_gone() { until_true 20 window_gone "$1"; }
focus_main() { xdotool windowactivate --sync "$window" 2>/dev/null; sleep 0.3; }
# The names of the app's visible windows other than the main one, for a report.
other_windows() {
    local other names=()
    for other in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$other" = "$window" ] || names+=("'$(xdotool getwindowname "$other" 2>/dev/null)'")
    done
    echo "${names[*]:-none}"
}
# A window that should have shown: a miss names the windows that showed instead (a menu entry
# that moved opens something else), and Escape closes them so that none holds the app.
expect_window() {
    wait_window "$1" && return 0
    missed "$2 showed the window '$1' (open instead: $(other_windows))"
    dismiss_others
    return 1
}
dismiss_others() {
    local other
    for other in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$other" = "$window" ] && continue
        xdotool windowactivate --sync "$other" 2>/dev/null && key Escape
    done
}
# A detached tab's panel: the app's window besides the main and the settings windows.
panel_window() {
    local other
    for other in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$other" = "$window" ] || [ "$(xdotool getwindowname "$other" 2>/dev/null)" = Settings ] || {
            echo "$other"
            return
        }
    done
}
panel_shown() { [ -n "$(panel_window)" ]; }
panel_gone() { ! panel_shown; }
expect_panel() {
    until_true 20 panel_shown && return 0
    missed "the row menu's first entry (Detach Tab) showed a panel (open instead: $(other_windows))"
    dismiss_others
    return 1
}

# Ends an app that did not quit when asked: TERM, then KILL when TERM is not obeyed within five
# seconds, each reported; what the app left open is named first.
end_app() {
    alive || return 0
    printf '   ending the app with TERM (%s; open: %s)\n' "$1" "$(other_windows)"
    kill -TERM "$app_pid" 2>/dev/null
    until_true 5 gone && return 0
    missed "the app ended on TERM ($1)"
    printf '   TERM not obeyed within 5 s: ending the app with KILL (%s)\n' "$1"
    kill -KILL "$app_pid" 2>/dev/null
    until_true 5 gone
}
# Ctrl+Shift+Q from the main window: the app must end by itself with status 0 within 30 s.
# When it does not, the quit is a missed step and the app is ended.
quit_app() {
    local status
    focus_main
    key ctrl+shift+q
    if ! until_true 30 gone; then
        missed "Ctrl+Shift+Q quit the app $1 (open: $(other_windows))"
        end_app "$1"
        gone && wait "$app_pid"
        return
    fi
    wait "$app_pid"
    status=$?
    [ "$status" -eq 0 ] || crashes+=("quitting $1: status $status")
}
# Starts the app; false (a crash) when no window came within a minute, after ending it.
started() {
    start_app && return 0
    crashes+=("starting $1: no window within a minute")
    end_app "starting $1"
    return 1
}

# The selected tab's shell runs what is typed: no keystroke is lost.
typed=0
type_check() {
    typed=$((typed + 1))
    xdotool type --delay 20 "echo typed-$typed >> $work/typed"
    xdotool key Return
    until_true 15 grep -qx "typed-$typed" "$work/typed" || missed "keys typed after $1 reached the shell"
}

# The app's visible windows, its open menus and questions among them.
app_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort; }
# The first window of the app that is not in the list $1 (from app_windows), once it shows;
# false when none came within 20 seconds.
new_window() {
    local other
    for _ in $(seq 200); do
        other=$(comm -13 <(echo "$1") <(app_windows) | head -1)
        [ -n "$other" ] && echo "$other" && return 0
        sleep 0.1
    done
    return 1
}
# A menu opened with a click at x,y of the main window (button $3, 1 by default); false, and a
# miss, when no menu shows, so that no key meant for the menu reaches the terminal.
open_menu_at() {
    local before
    before=$(app_windows)
    main_click "$1" "$2" "${3:-1}"
    new_window "$before" >/dev/null && return 0
    missed "a click at $1,$2 opened a menu"
    return 1
}
# A tab whose shell runs (every live tab) asks "Close this tab?" before it closes; the answer is
# its Close Tab button, left of the default, Cancel. $1: the app's windows before the close was
# asked for, $2: how it was asked for.
answer_close_question() {
    local question
    if ! question=$(new_window "$1"); then
        missed "$2 asked whether to close the tab"
        return 1
    fi
    xdotool windowactivate --sync "$question" 2>/dev/null
    key Left space
    until_true 10 bash -c "! xdotool search --onlyvisible --pid $app_pid 2>/dev/null | grep -qx $question" ||
        missed "Close Tab answered the question after $2 (open: $(other_windows))"
}
# The menu bar's menu at x (File 20, Tab 55, Help 93), its entry number $2 chosen by keys.
menu_entry() {
    open_menu_at "$1" 9 || return
    for _ in $(seq "$2"); do xdotool key Down; done
    key Return
}

# The settings window, opened with Ctrl+, from the main window, which then comes forward again
# (a sheet holds the main window and its keys, so the settings are opened before it).
open_settings() {
    focus_main
    xdotool key --clearmodifiers ctrl+comma
    # A sanitized app on a loaded machine builds the window slowly the first time: it gets three
    # minutes, and a slow one is named, so that a slow window is told from a lost key.
    local asked=$SECONDS
    if until_true 180 window_shown Settings; then
        [ $((SECONDS - asked)) -le 20 ] || printf '   the settings window took %d s to show (%s)\n' $((SECONDS - asked)) "$1"
    else
        missed "Ctrl+, opened the settings window ($1; open: $(other_windows))"
    fi
    sleep 1
    focus_main
}
# Clicks on the settings window's pages: the skin tile at x,y, the font size one step up with
# the keys, the tab list hidden and shown again; then Escape.
change_settings() {
    local tile_x=$1 tile_y=$2 skin=$3 settings
    settings=$(visible_window Settings)
    [ -n "$settings" ] || return
    xdotool windowactivate --sync "$settings" 2>/dev/null
    sleep 0.5
    click_in "$settings" 124 141
    click_in "$settings" "$tile_x" "$tile_y"
    until_true 10 skin_is "$skin" || missed "the skin $skin chosen ($4)"
    click_in "$settings" 124 203
    click_in "$settings" 603 292
    xdotool key Right Right
    sleep 0.5
    click_in "$settings" 124 320
    click_in "$settings" 596 111
    click_in "$settings" 596 111
    # A detached tab's panel stays above other windows, over the right of the settings window,
    # and takes the clicks that land there: the settings window comes forward for its Escape.
    xdotool windowactivate --sync "$settings" 2>/dev/null
    sleep 0.3
    xdotool key Escape
    wait_window_gone Settings || missed "Escape closed the settings window ($4)"
}

# The things that can be open while the settings change: how each opens and closes. The
# sidebar's sections sit below the tab rows, 39 points lower for each tab after the first. The
# tab at its prompt is the one detached; put back, it comes last in the list (its row's y is
# prompt_row).
below_tabs=0
prompt_row=132
open_thing() {
    case $1 in
    nothing) ;;
    inspector) key ctrl+shift+f ;;
    tasks) main_click 141 82 ;;
    palette) key ctrl+shift+p ;;
    tunnel)
        menu_entry 55 7
        expect_window "New Session Tunnel" "the Tab menu's entry 7"
        ;;
    profile-sheet | ssh-sheet)
        # The section opens with a click on its header; its add button is the first line.
        local header=$(($(section_header "$1") + below_tabs))
        main_click 109 "$header"
        sleep 1
        main_click 63 $((header + 27))
        expect_window "$(sheet_title "$1")" "the add button of the section under the header at $header"
        ;;
    about)
        menu_entry 93 2
        expect_window "About Tidewell" "the Help menu's entry 2"
        ;;
    detached)
        open_menu_at 109 "$prompt_row" 3 && key Down Return
        expect_panel
        ;;
    esac
    sleep 1.5
}
# The sheets' window titles, and where the headers of the sections that open the last two sit
# while every section is closed (the drive closes each again).
sheet_title() {
    case $1 in
    tunnel) echo "New Session Tunnel" ;;
    profile-sheet) echo "Local Profile" ;;
    ssh-sheet) echo "SSH Profile" ;;
    esac
}
section_header() {
    case $1 in
    profile-sheet) echo 458 ;;
    ssh-sheet) echo 495 ;;
    esac
}
close_thing() {
    focus_main
    case $1 in
    nothing) ;;
    inspector) key ctrl+shift+f ;;
    tasks) main_click 141 82 ;;
    palette) key Escape ;;
    tunnel | profile-sheet | ssh-sheet)
        local sheet
        sheet=$(visible_window "$(sheet_title "$1")")
        if [ -n "$sheet" ]; then
            # The sheet gets the keys as a click on it would give them.
            xdotool windowactivate --sync "$sheet" 2>/dev/null
            key Escape
            wait_window_gone "$(sheet_title "$1")" || missed "Escape closed the sheet $(sheet_title "$1")"
        fi
        if [ "$1" != tunnel ]; then
            focus_main
            main_click 109 $(($(section_header "$1") + below_tabs))
        fi
        ;;
    about) xdotool windowactivate --sync "$(visible_window 'About Tidewell')" 2>/dev/null && key Escape ;;
    detached)
        local panel
        panel=$(panel_window)
        [ -n "$panel" ] && click_in "$panel" 506 21
        until_true 20 panel_gone || missed "the panel's button put the tab back"
        prompt_row=$((132 + below_tabs))
        ;;
    esac
    sleep 1
    focus_main
}
# The skin tiles taken in turn: name, then x,y in the settings window.
skins=("midnight 342 421" "linen 342 291" "ember 690 421" "mist 516 161" "carbon 516 551" "sky 516 291"
    "abyss 690 551" "sand 863 291" "seaSalt 342 161")
things=(nothing inspector tasks palette tunnel profile-sheet ssh-sheet about detached)

python3 -m http.server --bind 127.0.0.1 0 >/dev/null 2>&1 &
pids+=($!)

# The second tab's shell: the parent of its `sleep 3600`, a child of the app.
second_shell=0
find_second_shell() {
    local sleeper parent
    for sleeper in $(pgrep -x sleep); do
        parent=$(ps -o ppid= -p "$sleeper" | tr -d ' ')
        [ "$(ps -o ppid= -p "$parent" 2>/dev/null | tr -d ' ')" = "$app_pid" ] && second_shell=$parent && return 0
    done
    return 1
}

if started "the drive"; then
    # A second tab runs a command for the whole drive; the first stays at its prompt.
    key ctrl+shift+t
    sleep 2
    xdotool type --delay 20 "sleep 3600"
    xdotool key Return
    until_true 10 find_second_shell || missed "the second tab ran sleep 3600"
    key alt+1
fi
below_tabs=39

say "panels, sheets and windows, each with the settings changed while it is open"
index=0
for thing in "${things[@]}"; do
    alive || break
    say "$thing"
    read -r skin x y <<<"${skins[$((index % ${#skins[@]}))]}"
    index=$((index + 1))
    open_settings "$thing"
    open_thing "$thing"
    crashed_yet "opening $thing" && break
    change_settings "$x" "$y" "$skin" "$thing open"
    crashed_yet "the settings changed with $thing open" && break
    close_thing "$thing"
    crashed_yet "closing $thing" && break
    type_check "$thing was closed"
done

if alive; then
    say "a tab detached and put back, tabs closed while the panels show them"
    open_thing detached
    close_thing detached
    type_check "a tab was put back"
    key ctrl+shift+f
    main_click 141 82
    key ctrl+shift+t
    sleep 2
    shown=$(app_windows)
    key ctrl+shift+w
    answer_close_question "$shown" "Ctrl+Shift+W"
    # The tab that ran `sleep`, first since the other was put back, is closed from its row's
    # menu once the command is interrupted.
    key alt+1
    key ctrl+c
    sleep 1
    if open_menu_at 109 132 3; then
        shown=$(app_windows)
        key Down Down Return
        answer_close_question "$shown" "the row menu's second entry (Close Tab)"
    fi
    # Its shell ends with it; anything else the keys chose (the menu's other entry, another
    # question) is named and closed.
    if ! until_true 10 bash -c "! kill -0 $second_shell 2>/dev/null"; then
        missed "the row menu's second entry (Close Tab) closed the tab (open: $(other_windows))"
        dismiss_others
    fi
    crashed_yet "closing tabs with the inspector and Tasks and Ports open" || type_check "tabs were closed"
    alive && quit_app "after the drive"
fi

say "quitting with each open"
below_tabs=0
prompt_row=132
for thing in "${things[@]}"; do
    [ "$thing" = nothing ] && continue
    say "quit with $thing open"
    rm -rf "$work/home"
    started "to quit with $thing open" || continue
    open_thing "$thing"
    crashed_yet "opening $thing" && continue
    quit_app "with $thing open"
done

count=0
for report in "$reports"/*; do
    [ -f "$report" ] || continue
    count=$((count + 1))
    echo "==== sanitizer report $(basename "$report")"
    cat "$report"
done
echo "==== steps that did not take effect: ${#misses[@]}"
for miss in "${misses[@]}"; do echo "  $miss"; done
echo "==== crashes: ${#crashes[@]}"
for crash in "${crashes[@]}"; do echo "  $crash"; done
if [ "$count" -eq 0 ] && [ "${#crashes[@]}" -eq 0 ]; then
    echo "sanitizer reports: none (clean)"
else
    echo "sanitizer reports: $count"
fi
[ "$count" -eq 0 ] && [ "${#crashes[@]}" -eq 0 ] && [ "${#misses[@]}" -eq 0 ]
