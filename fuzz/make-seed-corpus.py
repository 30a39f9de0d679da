#!/usr/bin/env python3
"""Writes the seed inputs of the stream-format fuzz targets from the fixtures the tests use
(recordings of real programs, shell transcripts, OpenSSH config trees, ssh outputs), framed
as each target reads its input. The other seeds are files of their own: the store files
(written by the stores' own encoders), feeds, frames, texts with secrets and command lines.
Rewrites the files it makes and leaves every other corpus file alone."""
import base64
import json
import pathlib
import shutil

root = pathlib.Path(__file__).resolve().parent.parent
corpus = root / "fuzz" / "corpus"
nonce = b"8f14e45fceea167a5a36dedd4bea2543"


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def transcript(name):
    records = []
    for line in (root / "tests/session/fixtures" / f"{name}.transcript").read_bytes().split(b"\n"):
        fields = line.split(b" ")
        if fields[0] == b"in" and len(fields) == 3:
            records.append(("in", base64.b64decode(fields[2]), fields[1] == b"1"))
        elif fields[0] == b"out" and len(fields) == 2:
            records.append(("out", base64.b64decode(fields[1]).replace(nonce, b"@N@"), True))
    return records


# Sixel pictures from img2sixel and chafa: a header (background, cut) and the payload; the
# engine gets them whole, as a program writes them.
for six in sorted((root / "tests/terminal/images").glob("*.six")):
    data = six.read_bytes()
    payload = data[data.index(b"q") + 1:].removesuffix(b"\x1b\\")
    write("sixel", six.stem, bytes([0x0E]) + payload)
    write("engine", "sixel-" + six.stem, bytes([79, 23, 7]) + b"text\r\n" + data + b"more text\r\n\x1b[2J")

# Kitty graphics from chafa: the APC bodies, one per NUL-separated line.
for kitty in sorted((root / "tests/terminal/images").glob("*.kitty")):
    bodies = [part.rstrip(b"\n").removesuffix(b"\x1b\\") for part in kitty.read_bytes().split(b"\x1b_")[1:]]
    write("kitty_graphics", kitty.stem, b"\0".join(bodies))

# Inline picture files: PNG and JPEG whole with sizes, and PNG in parts.
pictures = root / "tests/terminal/images"
png = base64.b64encode((pictures / "quadrants.png").read_bytes())
jpeg = base64.b64encode((pictures / "quadrants.jpg").read_bytes())
write("inline_images", "whole", b"\0".join([
    b"File=inline=1;size=324:" + png,
    b"File=inline=1;width=5;height=50%;preserveAspectRatio=0:" + jpeg,
    b"File=inline=0;name=" + base64.b64encode(b"a.png") + b":" + png]))
write("inline_images", "parts", b"\0".join(
    [b"MultipartFile=inline=1;width=30px"] + [b"FilePart=" + png[i:i + 64] for i in range(0, len(png), 64)]
    + [b"FileEnd"]))

# The engine: a header (columns, rows, how reads are cut) and a program's recorded output.
for raw in sorted((root / "tests/terminal/recordings").glob("*.raw")):
    columns, rows = (int(v) for v in (raw.with_suffix(".size").read_text().split()))
    data = raw.read_bytes()
    write("engine", raw.stem, bytes([(columns - 1) % 128, (rows - 1) % 64, 7]) + data)
    # The same output with the window resized twice on the way.
    third = len(data) // 3
    resized = data[:third] + b"\xfe\x2f\x0b" + data[third:2 * third] + b"\xfe\x77\x28" + data[2 * third:]
    write("engine", raw.stem + "-resized", bytes([(columns - 1) % 128, (rows - 1) % 64, 11]) + resized)

# Shell sessions: the output alone for the report parser; typed keys and output records for
# the session (header bit 0: typed, bit 1: echo on, the rest: length up to 63).
for name in ("bash", "bash-typed", "zsh", "fish"):
    records = transcript(name)
    write("shell_integration", name, b"\x05" + b"".join(data for kind, data, _ in records if kind == "out"))
    framed = bytearray()
    for kind, data, echo in records:
        for start in range(0, len(data), 63):
            piece = data[start:start + 63]
            framed.append((len(piece) << 2) | (2 if echo else 0) | (1 if kind == "in" else 0))
            framed += piece
    write("session_stream", name, bytes(framed))

# OpenSSH configuration trees: every file as one text.
for path in sorted((root / "tests/ssh/import/fixtures/openssh").rglob("*")):
    if path.is_file():
        relative = path.relative_to(root / "tests/ssh/import/fixtures/openssh")
        write("openssh_config", "-".join(relative.parts).replace(" ", "_"), path.read_bytes())

# ssh's own output before a session is up, then a typed line, its echo and a prompt report
# (header bit 0: typed, the rest: length up to 127).
def framed_readiness(steps):
    out = bytearray()
    for flagged, data in steps:
        for start in range(0, max(len(data), 1), 127):
            piece = data[start:start + 127]
            out.append((len(piece) << 1) | (1 if flagged else 0))
            out += piece
    return bytes(out)

for path in sorted((root / "tests/ssh/import/fixtures/ssh-output").glob("*.txt")):
    write("ssh_readiness", path.stem, framed_readiness([(False, path.read_bytes())]))
    # The same output for the failure classification (header bit 0 would mean "session up").
    write("ssh_output", path.stem, framed_readiness([(False, path.read_bytes())]))
write("ssh_output", "banner-then-session", framed_readiness([
    (False, b"Welcome to db1\r\nUnauthorized access is prohibited\r\n"),
    (True, b"Last login: today\r\nops@db1:~$ Connection to db1 closed by remote host.\r\n"),
]))
# The launcher's strings once the terminal is raw (a flagged record), then the shell's reports.
write("ssh_readiness", "launch-then-prompt", framed_readiness([
    (False, b"Enter passphrase for key '/k': "),
    (True, b"\x00"),
    (False, b"\x1b]777;Tidewell;launch\x07\x1b]777;Tidewell;login=/bin/bash\x07"),
    (False, b"\x1b]777;Tidewell;@N@;end=0\x07\x1b]777;Tidewell;@N@;context=2f,,0,,\x07$ "),
    (False, b"Password: "),
    (False, b"xyz\r\n\x1b]777;Tidewell;@N@;end=0\x07\x1b]777;Tidewell;@N@;context=2f,,0,,\x07$ "),
]))

# lsof's field output as captured on a real machine (the scanner's test fixtures).
for path in sorted((root / "tests/sidebar/fixtures/lsof").glob("*.txt")):
    write("lsof_output", path.stem, path.read_bytes())

# Route probe output captured from real runs: a header (bits 0-1 the probe kind, bit 2 an exit
# status follows in bits 3-7), then the output; each capture once pasted and once run.
route_fixtures = root / "tests/ssh/route/fixtures"
route_manifest = json.loads((route_fixtures / "manifest.json").read_text())
route_kinds = {"dns": 0, "nc": 1, "config": 2, "verbose": 3}
for name, capture in sorted(route_manifest["captures"].items()):
    kind = route_kinds[name.split("-")[0]]
    output = (route_fixtures / f"{name}.txt").read_bytes()
    write("route_probe_output", f"{name}-pasted", bytes([kind]) + output)
    write("route_probe_output", f"{name}-run", bytes([kind | 4 | (min(capture["exitStatus"], 31) << 3)]) + output)
write("route_probe_output", "backticks", bytes([3]) + b"echo ````four```` `x`\nssh: connect to host gw.example port 22: Connection refused\n")
# What "ssh -W" prints for a probe run from a jump host, as captured against a loopback sshd.
for name, answer in (("from-hop-refused", b"Connection refused"), ("from-hop-unresolved", b"Name or service not known")):
    write("route_probe_output", name, bytes([1 | 4 | (31 << 3)])
          + b'Authenticated to 127.0.0.1 ([127.0.0.1]:2200) using "publickey".\nchannel 0: open failed: connect failed: '
          + answer + b"\nstdio forwarding failed\n")
