#!/usr/bin/env python3
"""Throughput of the tunnel helper on one channel, in MB/s of payload (1 MB = 10^6 bytes).

  target -> stdout: a loopback TCP server sends SIZE bytes, the helper turns them into "data"
                    frames on its standard output, read here until the channel's "close".
  stdin -> target:  "data" frames for SIZE bytes are written to the helper's standard input,
                    and a loopback TCP sink counts the bytes that arrive.

Usage: bench/tunnel-helper/throughput.py [HELPER] [--megabytes N]
HELPER defaults to build/SessionTunnelHelpers/tidewell-tunnel-linux-<arch>. Not run by `make test`.
"""
import argparse
import base64
import json
import os
import platform
import socket
import subprocess
import threading
import time

TOKEN = "0123456789abcdef0123456789abcdef"
CHUNK = 12288


def frame(kind, channel=None, data=None):
    value = {"v": 1, "token": TOKEN, "type": kind}
    if channel is not None:
        value["channel"] = channel
    if data is not None:
        value["data"] = data
    return (json.dumps(value, separators=(",", ":")) + "\n").encode()


def listener():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    return server, server.getsockname()[1]


def start_helper(path, port):
    helper = subprocess.Popen([path, "127.0.0.1", str(port), TOKEN],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    ready = helper.stdout.readline()
    assert b'"ready"' in ready, ready
    return helper


def stop_helper(helper):
    helper.stdin.write(frame("shutdown"))
    helper.stdin.close()
    helper.stdout.read()
    assert helper.wait() == 0


def target_to_stdout(path, size):
    server, port = listener()
    block = os.urandom(1 << 20)

    def serve():
        connection, _ = server.accept()
        left = size
        while left > 0:
            sent = connection.send(block[:min(left, len(block))])
            left -= sent
        connection.close()

    threading.Thread(target=serve, daemon=True).start()
    helper = start_helper(path, port)
    start = time.perf_counter()
    helper.stdin.write(frame("open", 1))
    # Only collect while the clock runs; the frames are counted afterwards.
    output = bytearray()
    fd = helper.stdout.fileno()
    while b'"type":"close"' not in output[-200:]:
        chunk = os.read(fd, 1 << 20)
        assert chunk, "output ended early"
        output += chunk
    elapsed = time.perf_counter() - start
    received = 0
    for line in bytes(output).split(b"\n"):
        marker = line.find(b'"data":"')
        if marker >= 0:
            encoded = line[marker + 8:line.rindex(b'"')]
            received += len(encoded) // 4 * 3 - encoded[-2:].count(b"=")
    assert received == size, (received, size)
    stop_helper(helper)
    return size / elapsed / 1e6


def stdin_to_target(path, size):
    server, port = listener()
    arrived = threading.Event()
    finished = {}

    def sink():
        connection, _ = server.accept()
        total = 0
        while total < size:
            data = connection.recv(1 << 20)
            if not data:
                break
            total += len(data)
        finished["bytes"] = total
        finished["at"] = time.perf_counter()
        arrived.set()

    threading.Thread(target=sink, daemon=True).start()
    helper = start_helper(path, port)
    payload = base64.b64encode(os.urandom(CHUNK)).decode()
    line = frame("data", 1, payload)
    frames, rest = divmod(size, CHUNK)
    batch = line * 256
    start = time.perf_counter()
    helper.stdin.write(frame("open", 1))
    for _ in range(frames // 256):
        helper.stdin.write(batch)
    helper.stdin.write(line * (frames % 256))
    if rest:
        helper.stdin.write(frame("data", 1, base64.b64encode(os.urandom(rest)).decode()))
    assert arrived.wait(120), "the sink did not get everything"
    assert finished["bytes"] == size, finished
    stop_helper(helper)
    return size / (finished["at"] - start) / 1e6


def main():
    arch = {"x86_64": "amd64", "aarch64": "arm64"}.get(platform.machine(), platform.machine())
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "SessionTunnelHelpers",
                           "tidewell-tunnel-linux-" + arch)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("helper", nargs="?", default=default)
    parser.add_argument("--megabytes", type=int, default=100)
    arguments = parser.parse_args()
    size = arguments.megabytes * 1000 * 1000
    print(f"helper: {arguments.helper}")
    print(f"target -> stdout: {target_to_stdout(arguments.helper, size):8.1f} MB/s of payload")
    print(f"stdin -> target:  {stdin_to_target(arguments.helper, size):8.1f} MB/s of payload")


if __name__ == "__main__":
    main()
