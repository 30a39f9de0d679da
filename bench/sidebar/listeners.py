#!/usr/bin/env python3
"""Opens N TCP sockets listening on 127.0.0.1 (ports chosen by the system), prints "ready"
and holds them until its standard input closes: the fixture of the port-scan benchmark."""
import socket
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 500
sockets = []
for _ in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    sockets.append(s)
print("ready", flush=True)
sys.stdin.read()
