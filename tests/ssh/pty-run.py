#!/usr/bin/env python3
"""Runs a command on a new pseudo-terminal (250 columns, 50 rows).

Standard input is written to the terminal and the terminal's output goes to standard output,
byte for byte, so a test drives a real interactive shell through a pipe. Exits with the
command's exit status once the command has ended and its output is drained.

Usage: pty-run.py COMMAND [ARGUMENT...]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios

pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])

fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
stdin = sys.stdin.fileno()
stdout = sys.stdout.fileno()
os.set_blocking(master, False)
reading_input = True
pending = b""
while True:
    sources = [master] + ([stdin] if reading_input and not pending else [])
    ready, writable, _ = select.select(sources, [master] if pending else [], [])
    if stdin in ready:
        data = os.read(stdin, 65536)
        if data:
            pending += data
        else:
            reading_input = False
    if master in writable and pending:
        try:
            pending = pending[os.write(master, pending):]
        except BlockingIOError:
            pass
    if master in ready:
        try:
            data = os.read(master, 65536)
        except BlockingIOError:
            continue
        except OSError:
            data = b""
        if not data:
            break
        os.write(stdout, data)

_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
