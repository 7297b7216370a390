#!/usr/bin/env python3
"""aaxhost rendering pipe-written inputs that hold more than 4 GiB of audio, at full size.

Makes sparse files (they cost almost no disk) of 32-bit float stereo at 48 kHz under the headers
that writers to a pipe leave, whose 32-bit sizes cannot state their data: sox's WAVE sizes over
537,600,000 frames (4,300,800,000 bytes of audio, 11,200 s), ffmpeg's all-ones WAVE sizes and AU's
own "unknown" (big-endian samples) over 550,000,000. Each holds a tone in its first and its last
second, silence between. Each is rendered through the bundle with the master bypass on into an
output in the temporary folder (about 4.4 GB, one at a time), and the run's exit, the frames it
reports, whether the output's last second is the input's, its peak resident memory and its wall
time are printed. Every frame is expected. The files are deleted afterwards, however the run
ends. Not run by the tests.

    bench/pipe_inputs_past_4gib.py [--aaxhost PATH] [--bundle PATH] [--dir FOLDER]
"""

import argparse
import math
import os
import re
import shutil
import struct
import tempfile

from aaxhost_paths import add_tool_arguments, check_tool_paths
from render_long_files import measure_printed

RATE = 48000
BLOCK = 8  # float stereo


def tone(frames, offset, big_endian):
    """`frames` frames of a tone from frame `offset` on, as the file stores them."""
    order = ">" if big_endian else "<"
    samples = []
    for i in range(offset, offset + frames):
        samples += [0.25 * math.sin(0.01 * i), 0.25 * math.sin(0.02 * i)]
    return struct.pack(f"{order}{len(samples)}f", *samples)


def wave_header(riff, data):
    return (b"RIFF" + struct.pack("<I", riff) + b"WAVE" + b"fmt " +
            struct.pack("<IHHIIHH", 16, 3, 2, RATE, RATE * BLOCK, BLOCK, 32) + b"data" + struct.pack("<I", data))


def au_header():
    return b".snd" + struct.pack(">IIIII", 24, 0xFFFFFFFF, 6, RATE, 2)


def make_sparse(path, header, frames, big_endian):
    """The header, a second of tone, silence, then the last second of tone; the input's last
    second as stored."""
    last = tone(RATE, frames - RATE, big_endian)
    with open(path, "wb") as out:
        out.write(header)
        out.write(tone(RATE, 0, big_endian))
        out.seek(len(header) + (frames - RATE) * BLOCK)
        out.write(last)
    return last


def output_tail(path, count):
    """The last `count` bytes of the output, as little-endian floats."""
    with open(path, "rb") as output:
        output.seek(-count, os.SEEK_END)
        return output.read(count)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_tool_arguments(parser)
    args = parser.parse_args()
    check_tool_paths(args)
    cases = [
        ("sox.wav", wave_header(0x7FFFF024, 0x7FFFF000), 537600000, False),
        ("ffmpeg.wav", wave_header(0xFFFFFFFF, 0xFFFFFFFF), 550000000, False),
        ("unknown.au", au_header(), 550000000, True),
    ]
    folder = tempfile.mkdtemp(prefix="aaxhost-pipe-4gib-", dir=args.dir)
    rows = []
    try:
        for name, header, frames, big_endian in cases:
            source = os.path.join(folder, name)
            last = make_sparse(source, header, frames, big_endian)
            if big_endian:
                last = struct.pack(f"<{len(last) // 4}f", *struct.unpack(f">{len(last) // 4}f", last))
            target = os.path.join(folder, "out.wav")
            code, peak, seconds, printed = measure_printed(
                [args.aaxhost, "render", args.bundle, source, target, "--set", "Master Bypass=on"])
            error = "\n".join(line for line in printed.splitlines() if line.startswith("error"))
            rendered = re.search(r"rendered: (\d+) frames", printed)
            count = int(rendered.group(1)) if rendered else -1
            tail = os.path.exists(target) and output_tail(target, len(last)) == last
            rows.append((name, frames, code, count, tail, peak, seconds, error))
            if os.path.exists(target):
                os.remove(target)
            os.remove(source)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"{'file':<11} {'frames':>10}  {'exit':>4}  {'rendered':>10}  {'last s':>6}  {'peak MiB':>9}  {'time s':>7}")
    for name, frames, code, count, tail, peak, seconds, error in rows:
        print(f"{name:<11} {frames:>10}  {code:>4}  {count:>10}  {'same' if tail else 'NOT':>6}  {peak:>9.1f}  "
              f"{seconds:>7.1f}")
        if code != 0 and error:
            print(f"{'':>13}{error.splitlines()[-1]}")
    whole = all(code == 0 and count == frames and tail for _, frames, code, count, tail, *_ in rows)
    print("every frame rendered" if whole else "NOT every frame rendered")


if __name__ == "__main__":
    main()
