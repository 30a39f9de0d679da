# The remote end of a session tunnel for hosts without a helper build: run by python3 with the
# target host, the target port and the tunnel's token, on the terminal in raw mode. Started by
# the loader stub, it finds the token as its third argument, which the stub put in place of the
# script's SHA-256 once it had read the token from the terminal: it was never on the command
# line. It reads
# frames (one JSON object per line) on standard input and writes frames on standard output;
# each channel is one TCP connection to the target. Written for every python3 since 3.3.
import base64
import binascii
import json
import socket
import sys
import threading

HOST = sys.argv[1]
PORT = int(sys.argv[2])
TOKEN = sys.argv[3]
READ_SIZE = 12288
stdin = sys.stdin.buffer
stdout = sys.stdout.buffer
channels = {}
channels_lock = threading.Lock()
output_lock = threading.Lock()
saved_tty = globals().get("TIDEWELL_ORIGINAL_TTY")
own_tty = None
if saved_tty is None and stdin.isatty():
    try:
        import termios
        import tty
        own_tty = termios.tcgetattr(0)
        tty.setraw(0)
    except Exception:
        own_tty = None


def send(kind, channel=None, data=None, message=None):
    frame = {"v": 1, "token": TOKEN, "type": kind}
    if channel is not None:
        frame["channel"] = channel
    if data is not None:
        frame["data"] = data
    if message is not None:
        frame["message"] = message
    line = (json.dumps(frame, separators=(",", ":")) + "\n").encode("utf-8")
    with output_lock:
        try:
            stdout.write(line)
            stdout.flush()
        except Exception:
            pass


def close(channel, notice):
    with channels_lock:
        sock = channels.pop(channel, None)
    if sock is not None:
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except Exception:
            pass
        try:
            sock.close()
        except Exception:
            pass
    if notice:
        send("close", channel)


def close_all(notice):
    with channels_lock:
        open_channels = list(channels.keys())
    for channel in open_channels:
        close(channel, notice)


def pump(channel, sock):
    try:
        while True:
            data = sock.recv(READ_SIZE)
            if not data:
                break
            send("data", channel, base64.b64encode(data).decode("ascii"))
    except Exception as error:
        send("close", channel, message=str(error))
    close(channel, True)


def open_channel(channel):
    try:
        sock = socket.create_connection((HOST, PORT), 10)
        sock.settimeout(None)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    except Exception as error:
        send("open_failed", channel, message=str(error))
        return
    with channels_lock:
        channels[channel] = sock
    send("opened", channel)
    thread = threading.Thread(target=pump, args=(channel, sock))
    thread.daemon = True
    thread.start()


def write(channel, data):
    with channels_lock:
        sock = channels.get(channel)
    if sock is None:
        return
    try:
        # A slow target holds this loop, and with it the input: the application pauses in turn.
        sock.sendall(base64.b64decode((data or "").encode("ascii"), validate=True))
    except (binascii.Error, ValueError, UnicodeError, socket.error) as error:
        send("close", channel, message=str(error))
        close(channel, False)


def is_channel(value):
    return isinstance(value, int) and not isinstance(value, bool) and 0 <= value <= 4294967295


def main():
    send("ready")
    for line in iter(stdin.readline, b""):
        line = line.strip()
        if not line:
            continue
        try:
            frame = json.loads(line.decode("utf-8"))
        except Exception:
            frame = None
        if not isinstance(frame, dict):
            # A line of ours that does not read has lost bytes of some channel's payload:
            # every open channel ends with notice rather than going on with a gap.
            if TOKEN.encode("ascii") in line:
                close_all(True)
            continue
        if frame.get("v") != 1 or frame.get("token") != TOKEN:
            continue
        kind = frame.get("type")
        channel = frame.get("channel")
        if kind == "shutdown":
            break
        if kind == "ping":
            send("pong")
        elif kind in ("open", "data", "close") and is_channel(channel):
            if kind == "open":
                open_channel(channel)
            elif kind == "data":
                write(channel, frame.get("data"))
            else:
                close(channel, False)


try:
    main()
finally:
    close_all(False)
    send("stopped")
    restore = own_tty if own_tty is not None else saved_tty
    if restore is not None:
        try:
            import termios
            termios.tcsetattr(0, termios.TCSADRAIN, restore)
        except Exception:
            pass
