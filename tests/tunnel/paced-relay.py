# A slow link between a tab and its shell: run as the tab's shell with a rate in bytes a second
# and a command, it runs the command on a pseudo-terminal of its own, passes on what the tab
# types at that rate and what the command writes at once. Its own terminal is raw, as ssh keeps
# it, so every key (the interrupt too) reaches the command's terminal as a byte; what the tab
# types beyond the rate waits in the tab's terminal and in the application.
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time
import tty

RATE = int(sys.argv[1])
TICK = 0.05

pid, inner = pty.fork()
if pid == 0:
    os.execvp(sys.argv[2], sys.argv[2:])


def copy_size(*_):
    fcntl.ioctl(inner, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))


copy_size()
signal.signal(signal.SIGWINCH, copy_size)
saved = termios.tcgetattr(0)
# Without a flush: what the tab typed before the relay ran goes on to the shell.
tty.setraw(0, termios.TCSANOW)
allowance = 0.0
last = time.monotonic()
pending = b""
try:
    while True:
        now = time.monotonic()
        # At most one tick's worth is passed on at a time: nothing is read ahead of the pace.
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
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else 0)
