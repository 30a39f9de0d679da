#!/usr/bin/env bash
# Captures what the real ssh client prints when a connection fails, against a loopback sshd
# started here with a temporary host key and authorized key. Writes, per case, the merged
# output as <case>.txt and the exit status as <case>.status into the given folder.
#
#   wrong-key          the server refuses the offered key
#   refused-port       nothing listens on the port
#   host-key-changed   known_hosts holds another key for the server
#   remote-closed      the server ends the session after login (the remote shell first
#                      prints a "Permission denied" of its own, which must not count as an issue)
#   server-timeout     a relay in the path stops forwarding after login; keep-alives give up
#   banner-timeout     the relay is stopped before the connection; the banner never comes
#
# Usage: capture-ssh-failures.sh OUTPUT-FOLDER
# The stored copies in fixtures/ssh-output were made with it; tests run it again.
set -euo pipefail

out=${1:?usage: $0 OUTPUT-FOLDER}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tidewell-sshd.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits (up to a minute) until a TCP connection to the port succeeds.
wait_for_port() {
    for _ in $(seq 600); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "capture: nothing listens on port $1" >&2
    return 1
}

# Waits (up to a minute) until the file holds the text.
wait_for_text() {
    for _ in $(seq 600); do
        if grep -qF -- "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "capture: '$2' never appeared in $1" >&2
    return 1
}

# Waits (up to a minute) for a background process and records its exit status.
wait_for_exit() {
    local pid=$1 name=$2
    for _ in $(seq 600); do
        if ! kill -0 "$pid" 2>/dev/null; then
            local status=0
            wait "$pid" || status=$?
            echo "$status" > "$out/$name.status"
            return 0
        fi
        sleep 0.1
    done
    echo "capture: $name did not end" >&2
    return 1
}

ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/other_host_key"
ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/client_key"
ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/wrong_key"
cp "$work/client_key.pub" "$work/authorized_keys"

port=$(free_port)
cat > "$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
PermitRootLogin yes
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
EOF
# sshd run by root wants its privilege separation folder.
if [[ $(id -u) -eq 0 ]]; then mkdir -p /run/sshd; fi
/usr/sbin/sshd -D -e -f "$work/sshd_config" 2> "$work/sshd.log" &
pids+=($!)
wait_for_port "$port"
echo "$port" > "$out/sshd.port"

user=$(id -un)
known="$work/known_hosts"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$known"

client() {
    ssh -F none -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=yes \
        -o "UserKnownHostsFile=\"$known\"" -o GlobalKnownHostsFile=/dev/null "$@"
}

# The connect timeout of every case but the banner one: generous, for a loaded machine.
patient="-oConnectTimeout=60"

# Runs a client to its end in the foreground.
capture() {
    local name=$1
    shift
    local status=0
    client "$@" < /dev/null > "$out/$name.txt" 2>&1 || status=$?
    echo "$status" > "$out/$name.status"
}

capture wrong-key "$patient" -i "$work/wrong_key" -p "$port" "$user@127.0.0.1" true
capture refused-port "$patient" -i "$work/client_key" -p "$(free_port)" "$user@127.0.0.1" true

# Kept beside the outputs: the path ssh names in its warning stays valid for a repair.
changed="$out/host-key-changed.known_hosts"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/other_host_key.pub")" > "$changed"
status=0
ssh -F none -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=yes \
    -o "UserKnownHostsFile=\"$changed\"" -o GlobalKnownHostsFile=/dev/null "$patient" \
    -i "$work/client_key" -p "$port" "$user@127.0.0.1" true < /dev/null > "$out/host-key-changed.txt" 2>&1 || status=$?
echo "$status" > "$out/host-key-changed.status"

# The remote shell prints its own "Permission denied", waits for a line, then ends its
# session's sshd process, so the client sees the remote side close the connection.
mkfifo "$work/remote-input"
client -tt "$patient" -i "$work/client_key" -p "$port" "$user@127.0.0.1" \
    'echo "cat: /etc/shadow-copy: Permission denied"; read line; kill -9 $PPID' \
    < "$work/remote-input" > "$out/remote-closed.txt" 2>&1 &
session=$!
exec 4> "$work/remote-input"
wait_for_text "$out/remote-closed.txt" "Permission denied"
echo go >&4
wait_for_exit "$session" remote-closed
exec 4>&-

# A relay between client and server that the capture can stop.
relay_port=$(free_port)
python3 - "$relay_port" "$port" <<'EOF' &
import socket, sys, threading
listen_port, target_port = int(sys.argv[1]), int(sys.argv[2])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", listen_port))
server.listen(8)
def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    upstream = socket.create_connection(("127.0.0.1", target_port))
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
EOF
relay=$!
pids+=($relay)
wait_for_port "$relay_port"
echo "[127.0.0.1]:$relay_port $(cut -d' ' -f1,2 "$work/host_key.pub")" >> "$known"

client -tt "$patient" -o ServerAliveInterval=2 -o ServerAliveCountMax=2 -i "$work/client_key" -p "$relay_port" \
    "$user@127.0.0.1" 'echo session-ready; exec sleep 600' < /dev/null > "$out/server-timeout.txt" 2>&1 &
session=$!
wait_for_text "$out/server-timeout.txt" "session-ready"
kill -STOP "$relay"
wait_for_exit "$session" server-timeout

# The relay is still stopped: the kernel accepts the connection, but no banner ever comes.
capture banner-timeout -o ConnectTimeout=2 -i "$work/client_key" -p "$relay_port" "$user@127.0.0.1" true
