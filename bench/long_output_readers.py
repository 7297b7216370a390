#!/usr/bin/env python3
"""What sox, ffmpeg and aaxhost itself read back from aaxhost's long outputs.

For each length asked (in seconds of 48 kHz stereo; by default 60, 5700 and 11200, whose 32-bit
float outputs are under 2 GiB, between 2 and 4 GiB and past 4 GiB), makes two 16-bit inputs in a
temporary folder, sparse but for marks of known samples spread over them: one whose header
states its length exactly, one with the size sox leaves when it writes a WAVE to a pipe
(0x7ffff000), whose length the tool takes from the file's size, and the same audio as FLAC
written by ffmpeg to a pipe (its STREAMINFO total left 0), whose length the tool knows only
once it has read it to its end, so that its output's header states sizes that mean "to the
end" where the output cannot seek. Each renders
through the bundle with the master bypass on, to a file and to standard output. The file is then
read by sox, by ffmpeg and by the tool (rendered again, from the file), and ffprobe tells the
length its header gives; the stream on standard output goes at once to sox and to ffmpeg, each
reading from a pipe, and to a file that the tool then reads. Every decode is checked for its
length and its marks. The header printed is the output's as the readers met it (for standard
output, as it was written first). The files are deleted afterwards, however the run ends. It
needs about 13 GB of free space for the longest length. Not run by the tests.

    bench/long_output_readers.py [--seconds 60,5700,11200] [--aaxhost PATH] [--bundle PATH] [--dir FOLDER]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

from aaxhost_paths import add_tool_arguments, check_tool_paths

RATE = 48000
CHANNELS = 2
MARK_FRAMES = 64
MARKS = 16
TO_THE_END = (1 << 63) - 1
SOX_PIPE_DATA = 0x7ffff000


def mark_positions(frames):
    """Frames where marks start: spread over the file, the last right at its end."""
    step = max(frames // MARKS, MARK_FRAMES)
    positions = list(range(step // 2, frames - MARK_FRAMES, step))
    return positions + [frames - MARK_FRAMES]


def mark_sample(position, frame, channel):
    return ((position // 7 + frame * 131 + channel * 977) % 60000) - 30000


def make_input(path, frames, kind):
    """A 16-bit stereo WAVE, its data sparse but for the marks, or that audio as FLAC from a pipe."""
    if kind == "flac-pipe":
        wave = path + ".wav"
        make_input(wave, frames, "stated")
        with open(path, "wb") as out:
            encode = subprocess.Popen(["ffmpeg", "-v", "error", "-i", wave, "-f", "flac", "-"], stdout=subprocess.PIPE)
            shutil.copyfileobj(encode.stdout, out, 1 << 20)
            if encode.wait() != 0:
                sys.exit("ffmpeg could not make the FLAC input")
        os.remove(wave)
        return
    data = frames * CHANNELS * 2
    size = data if kind == "stated" else SOX_PIPE_DATA
    header = (b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE" + b"fmt " +
              struct.pack("<IHHIIHH", 16, 1, CHANNELS, RATE, RATE * CHANNELS * 2, CHANNELS * 2, 16) +
              b"data" + struct.pack("<I", size))
    with open(path, "wb") as out:
        out.write(header)
        for position in mark_positions(frames):
            out.seek(len(header) + position * CHANNELS * 2)
            out.write(struct.pack("<%dh" % (MARK_FRAMES * CHANNELS),
                                  *[mark_sample(position, f, c) for f in range(MARK_FRAMES) for c in range(CHANNELS)]))
        out.truncate(len(header) + data)


class Decode:
    """Counts the bytes of a decode to 32-bit float and checks the marks in it."""

    def __init__(self, frames):
        self.bytes = 0
        self.wanted = {}
        for position in mark_positions(frames):
            expected = struct.pack("<%df" % (MARK_FRAMES * CHANNELS),
                                   *[mark_sample(position, f, c) / 32768.0
                                     for f in range(MARK_FRAMES) for c in range(CHANNELS)])
            self.wanted[position * CHANNELS * 4] = (expected, bytearray())

    def take(self, chunk):
        start, end = self.bytes, self.bytes + len(chunk)
        for offset, (expected, got) in self.wanted.items():
            if offset < end and offset + len(expected) > start and len(got) < len(expected):
                lo = max(offset, start) - start
                hi = min(offset + len(expected), end) - start
                got += chunk[lo:hi]
        self.bytes = end

    def marks(self):
        return sum(1 for expected, got in self.wanted.values() if bytes(got) == expected)


def drain(stream, decode):
    while True:
        chunk = stream.read(1 << 20)
        if not chunk:
            return
        decode.take(chunk)


def header_kind(head, frames):
    """What the output's first bytes state."""
    if len(head) < 94:
        return "none"
    if head[:4] == b"RIFF":
        data = struct.unpack_from("<I", head, 90)[0]
        return "RIFF exact" if data == frames * CHANNELS * 4 else "RIFF, data %#x" % data
    if head[:4] == b"RF64" and head[12:16] == b"ds64":
        data, count = struct.unpack_from("<QQ", head, 28)
        if data == TO_THE_END:
            return "RF64 to the end"
        exact = data == frames * CHANNELS * 4 and count == frames
        return "RF64 exact" if exact else "RF64, data %d, frames %d" % (data, count)
    return "other: %r" % head[:16]


def warning_of(text):
    lines = [line for line in text.splitlines() if line.strip() and not line.startswith("Guessed Channel Layout")]
    return lines[0][:70] if lines else ""


def reader_commands(source):
    """sox and ffmpeg decoding `source` (a path, or None for their standard input) to float."""
    sox = ["sox", "-V2", "-t", "wav", source or "-", "-t", "f32", "-"]
    ffmpeg = ["ffmpeg"] + (["-nostdin"] if source else []) + ["-v", "warning", "-f", "wav", "-i", source or "-",
                                                             "-f", "f32le", "-"]
    return [("sox", sox), ("ffmpeg", ffmpeg)]


def run_readers(commands, frames, feed=None):
    """Runs the decoders at once, `feed` (a function given their standard inputs) writing to
    them; each one's frames, marks and first warning or error."""
    results = []
    processes = []
    for name, command in commands:
        process = subprocess.Popen(command, stdin=subprocess.PIPE if feed else subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        decode = Decode(frames)
        reader = threading.Thread(target=drain, args=(process.stdout, decode))
        reader.start()
        errors = []
        err = threading.Thread(target=lambda p=process, e=errors: e.append(p.stderr.read().decode(errors="replace")))
        err.start()
        processes.append((name, process, decode, reader, err, errors))
    if feed:
        feed([p.stdin for _, p, *_ in processes])
    for name, process, decode, reader, err, errors in processes:
        process.wait()
        reader.join()
        err.join()
        results.append((name, process.returncode, decode.bytes // (CHANNELS * 4), decode.marks(),
                        warning_of(errors[0] if errors else "")))
    return results


def probe(path):
    """The length ffprobe finds in the file's header, without decoding it."""
    printed = subprocess.run(["ffprobe", "-v", "warning", "-show_entries", "stream=duration_ts", "-of", "csv=p=0",
                              path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    stated = printed.stdout.strip()
    return ("ffprobe", printed.returncode, int(stated) if stated.isdigit() else -1, None, warning_of(printed.stderr))


def read_with_tool(args, path, frames):
    """The tool's own read-back: the file rendered again (bypassed) to a pipe, checked."""
    process = subprocess.Popen([args.aaxhost, "render", args.bundle, path, "-", "--set", "Master Bypass=on"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    decode = Decode(frames)
    skip = [94]

    def take(chunk):
        if skip[0]:
            cut = min(skip[0], len(chunk))
            skip[0] -= cut
            chunk = chunk[cut:]
        decode.take(chunk)

    errors = []
    err = threading.Thread(target=lambda: errors.append(process.stderr.read().decode(errors="replace")))
    err.start()
    while True:
        chunk = process.stdout.read(1 << 20)
        if not chunk:
            break
        take(chunk)
    process.wait()
    err.join()
    text = errors[0] if errors else ""
    error = next((line for line in text.splitlines() if line.startswith("error")), "")
    return ("aaxhost", process.returncode, decode.bytes // (CHANNELS * 4), decode.marks(), error[:70])


def render_to_file(args, source, target):
    start = time.monotonic()
    printed = subprocess.run([args.aaxhost, "render", args.bundle, source, target, "--set", "Master Bypass=on"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return printed.returncode, time.monotonic() - start


def render_to_pipe(args, source, saved, frames):
    """The render on standard output, its stream going at once to sox, ffmpeg and `saved`."""
    process = subprocess.Popen([args.aaxhost, "render", args.bundle, source, "-", "--set", "Master Bypass=on"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    head = bytearray()
    start = time.monotonic()

    def feed(sinks):
        live = list(sinks)
        with open(saved, "wb") as out:
            while True:
                chunk = process.stdout.read(1 << 20)
                if not chunk:
                    break
                if len(head) < 94:
                    head.extend(chunk[:94 - len(head)])
                out.write(chunk)
                for sink in list(live):
                    try:
                        sink.write(chunk)
                    except (BrokenPipeError, OSError):
                        live.remove(sink)
        for sink in live:
            try:
                sink.close()
            except OSError:
                pass

    results = run_readers(reader_commands(None), frames, feed)
    process.wait()
    return process.returncode, time.monotonic() - start, bytes(head), results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", default="60,5700,11200", help="lengths of the inputs (default 60,5700,11200)")
    add_tool_arguments(parser)
    args = parser.parse_args()
    check_tool_paths(args)
    for tool in ("sox", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")

    folder = tempfile.mkdtemp(prefix="aaxhost-outputs-", dir=args.dir)
    print(f"{'output':>18} {'input':<9} {'to':<5} {'header':<16} {'exit':>4} {'s':>5}  "
          f"{'reader':<8} {'exit':>4} {'frames':>11} {'marks':>6}  first warning or error")
    failures = 0
    try:
        for seconds in [int(s) for s in args.seconds.split(",") if s]:
            frames = seconds * RATE
            size = f"{seconds} s, {frames * CHANNELS * 4 / 2**30:.2f} GiB"
            for kind in ("stated", "sox-pipe", "flac-pipe"):
                source = os.path.join(folder, f"in-{kind}")
                make_input(source, frames, kind)
                target = os.path.join(folder, "out.wav")
                rows = []
                code, took = render_to_file(args, source, target)
                with open(target, "rb") if os.path.exists(target) else open(os.devnull, "rb") as out:
                    head = out.read(94)
                results = (run_readers(reader_commands(target), frames) + [probe(target)] +
                           [read_with_tool(args, target, frames)])
                rows.append(("file", header_kind(head, frames), code, took, results))
                os.remove(target)
                code, took, head, results = render_to_pipe(args, source, target, frames)
                results.append(read_with_tool(args, target, frames))
                rows.append(("pipe", header_kind(head, frames), code, took, results))
                os.remove(target)
                os.remove(source)
                for to, header, code, took, results in rows:
                    for i, (reader, rcode, got, marks, warning) in enumerate(results):
                        count = len(mark_positions(frames))
                        whole = rcode == 0 and got == frames and marks in (None, count)
                        failures += 0 if whole and code == 0 else 1
                        lead = (f"{size:>18} {kind:<9} {to:<5} {header:<16} {code:>4} {took:>5.0f}" if i == 0
                                else " " * 64)
                        shown = "-" if marks is None else f"{marks}/{count}"
                        print(f"{lead}  {reader:<8} {rcode:>4} {got:>11} {shown:>6}  {warning}", flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"expected: every reader exits 0 with every frame and every mark; {failures} reads fall short")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
