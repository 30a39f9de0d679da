# A slow link: it passes on what comes in on its standard input at a fixed rate (bytes a
# second), and what comes back at once, either
#   paced-relay.py RATE COMMAND...        to a command it runs on a pseudo-terminal of its own
#                                         (run as a tab's shell: the tab types, the command reads)
#   paced-relay.py RATE --tcp HOST PORT   to a TCP connection (as ssh's ProxyCommand)
# Nothing is read ahead of the pace, so what is sent beyond the rate waits in the sender: in the
# tab's terminal and the application, or in ssh. Run as a shell, its own terminal is raw, as
# ssh keeps it, so every key (the interrupt too) reaches the command's terminal as a byte.
import fcntl
import os
import pty
import select
import signal
import socket
import sys
import termios
import time
import tty

RATE = int(sys.argv[1])
TICK = 0.05

if sys.argv[2] == "--tcp":
    connection = socket.create_connection((sys.argv[3], int(sys.argv[4])))
    inner = connection.fileno()
    pid = None
else:
    pid, inner = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[2], sys.argv[2:])

    def copy_size(*_):
        fcntl.ioctl(inner, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))

    copy_size()
    signal.signal(signal.SIGWINCH, copy_size)

saved = termios.tcgetattr(0) if os.isatty(0) else None
if saved:
    # Without a flush: what the tab typed before the relay ran goes on to the command.
    tty.setraw(0, termios.TCSANOW)
allowance = 0.0
last = time.monotonic()
pending = b""
try:
    while True:
        now = time.monotonic()
        # At most one tick's worth is passed on at a time.
        allowance = min(allowance + (now - last) * RATE, RATE * TICK)
        last = now
        readable = [inner] + ([0] if not pending and allowance >= 1 else [])
        ready, writable, _ = select.select(readable, [inner] if pending else [], [], TICK)
        if inner in ready:
            try:
                output = os.read(inner, 65536)
            except OSError:
                break
            if not output:
                break
            os.write(1, output)
        if 0 in ready:
            typed = os.read(0, int(allowance))
            if not typed:
                break
            allowance -= len(typed)
            pending = typed
        if pending and inner in writable:
            pending = pending[os.write(inner, pending):]
finally:
    if saved:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
if pid:
    os.waitpid(pid, 0)
