#!/usr/bin/env python3
"""aaxhost rendering long inputs that are cut, or grow, while they are read.

Makes a stereo 48 kHz input of each kind asked for (60 minutes by default) in a temporary folder:
an AU and a WAVE whose headers state no size (AU's "unknown", sox's WAVE marker, as sox writes
them to a pipe; written sparse), an MP3 stream with no Xing or Info frame (a streaming encoder's,
made by ffmpeg and repeated to the length), and an Ogg Vorbis stream (encoded by ffmpeg). Each is
rendered through the bundle with the master bypass on, over an existing output, three ways:

- cut: once the render has written a tenth of its output, the input is cut to half its length.
  The render must fail (exit 3) saying the file was cut while it was read, and leave the old
  output as it was.
- grown: once the render has written a tenth of its output, the input grows by half its length.
  The render must succeed with the frames the input held when it was opened.
- short: the input is cut to half before the render starts. The render must succeed with the
  frames the half holds.

Prints each run's outcome, wall time and peak resident memory. The files are deleted afterwards,
however the run ends. Needs ffmpeg for the MP3 and Ogg inputs. Not run by the tests.

    bench/render_cut_files.py [--minutes 60] [--kinds au,wav,mp3,ogg] [--aaxhost PATH]
                              [--bundle PATH] [--dir FOLDER]
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from render_long_files import peak_of

RATE = 48000
CHANNELS = 2
OLD_OUTPUT = b"the old output\n"


def make_au(path, frames):
    """16-bit big-endian AU, its size AU's "unknown" (sox and ffmpeg to a pipe); sparse."""
    with open(path, "wb") as out:
        out.write(b".snd" + struct.pack(">IIIII", 24, 0xFFFFFFFF, 3, RATE, CHANNELS))
        out.truncate(24 + frames * CHANNELS * 2)
    return frames


def make_wav(path, frames):
    """16-bit WAVE, its sizes sox's marker writing to a pipe (0x7ffff000 data bytes); sparse."""
    marker = 0x7FFFF000
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 36 + marker) + b"WAVEfmt " +
                  struct.pack("<IHHIIHH", 16, 1, CHANNELS, RATE, RATE * CHANNELS * 2, CHANNELS * 2, 16) +
                  b"data" + struct.pack("<I", marker))
        out.truncate(44 + frames * CHANNELS * 2)
    return frames


def noise(seconds):
    return ["-f", "lavfi", "-i", f"anoisesrc=d={seconds}:c=pink:r={RATE}:a=0.3", "-ac", str(CHANNELS)]


def make_mp3(path, frames, folder):
    """A constant bit rate MP3 stream with no Xing or Info frame: a minute encoded, repeated."""
    piece = os.path.join(folder, "piece.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + noise(60) +
                   ["-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0", "-id3v2_version", "0",
                    "-f", "mp3", piece], check=True)
    with open(piece, "rb") as source:
        data = source.read()
    os.remove(piece)
    # 192 kbit/s at 48 kHz: frames of 576 bytes, never padded, of 1152 samples.
    start = data.index(b"\xff\xfb")
    data = data[start:start + (len(data) - start) // 576 * 576]
    per_piece = len(data) // 576
    wanted = -(-frames // 1152)
    with open(path, "wb") as out:
        left = wanted
        while left > 0:
            n = min(left, per_piece)
            out.write(data[:n * 576])
            left -= n
    return wanted * 1152


def last_granule(path):
    """The granule position of the last Ogg page of the file: its frames."""
    size = os.path.getsize(path)
    with open(path, "rb") as source:
        source.seek(max(0, size - 65536))
        tail = source.read()
    at = tail.rindex(b"OggS")
    return struct.unpack("<q", tail[at + 6:at + 14])[0]


def make_ogg(path, frames, folder):
    seconds = frames / RATE
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + noise(seconds) + ["-c:a", "libvorbis", "-q:a", "2", path],
                   check=True)
    return last_granule(path)


def written(folder, keep):
    """The bytes of the largest file in the folder but those in `keep`: the output being written."""
    sizes = [os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder) if name not in keep]
    return max(sizes, default=0)


def run(args, source, target, folder, frames, change):
    """Renders `source` to `target`; `change(source)` once a tenth of the output is written.
    The exit status, the frames rendered (or the error), peak MiB and wall time."""
    with open(target, "wb") as old:
        old.write(OLD_OUTPUT)
    keep = set(os.listdir(folder))
    start = time.monotonic()
    with tempfile.TemporaryFile() as printed:
        process = subprocess.Popen([args.aaxhost, "render", args.bundle, source, target, "--set", "Master Bypass=on"],
                                   stdout=printed, stderr=subprocess.STDOUT)
        peak = 0
        changed = change is None
        tenth = frames * CHANNELS * 4 // 10
        while process.poll() is None:
            peak = max(peak, peak_of(process.pid))
            if not changed and written(folder, keep) >= tenth:
                change(source)
                changed = True
            time.sleep(0.005)
        seconds = time.monotonic() - start
        printed.seek(0)
        text = printed.read().decode(errors="replace")
    rendered = re.search(r"rendered: (\d+) frames", text)
    error = [line for line in text.splitlines() if line.startswith("error")]
    with open(target, "rb") as output:
        kept = output.read(len(OLD_OUTPUT) + 1) == OLD_OUTPUT
    return process.returncode, int(rendered.group(1)) if rendered else None, error, kept, peak / 1024.0, seconds


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=60, help="length of each input (default 60)")
    parser.add_argument("--kinds", default="au,wav,mp3,ogg", help="inputs to make (default au,wav,mp3,ogg)")
    parser.add_argument("--aaxhost", default=os.path.join(root, "build/release/standin/aaxhost/tool/aaxhost"))
    parser.add_argument("--bundle", default=os.path.join(root, "build/release/bundles/Vellicor.aaxplugin"))
    parser.add_argument("--dir", default=None, help="where the temporary folder goes (default: the system's)")
    args = parser.parse_args()
    for path in (args.aaxhost, args.bundle):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build the release tree first")
    kinds = [kind for kind in args.kinds.split(",") if kind]
    if any(kind in ("mp3", "ogg") for kind in kinds) and not shutil.which("ffmpeg"):
        sys.exit("ffmpeg is not installed: it makes the MP3 and Ogg inputs (or pass --kinds au,wav)")
    frames = int(args.minutes * 60 * RATE)

    folder = tempfile.mkdtemp(prefix="aaxhost-cut-", dir=args.dir)
    failures = 0
    try:
        print(f"{'input':<6} {'run':<6} {'exit':>4}  {'expected':<34} {'got':<44} {'peak MiB':>8} {'time s':>7}")
        for kind in kinds:
            source = os.path.join(folder, f"in.{kind}")
            target = os.path.join(folder, "out.wav")
            makers = {"au": lambda: make_au(source, frames), "wav": lambda: make_wav(source, frames),
                      "mp3": lambda: make_mp3(source, frames, folder), "ogg": lambda: make_ogg(source, frames, folder)}
            held = makers[kind]()
            size = os.path.getsize(source)
            with open(source, "rb") as original:
                head = original.read(1 << 20)

            def cut(path):
                os.truncate(path, size // 2)

            def grow(path):
                with open(path, "ab") as more:
                    more.write(head)

            # In this order, so that the input need not be made again: grown (then cut back to its
            # length), cut while read, then short (the input the cut left, or cut now).
            for name, change in (("grown", grow), ("cut", cut), ("short", None)):
                if name == "short" and os.path.getsize(source) > size // 2:
                    cut(source)
                code, rendered, error, kept, peak, seconds = run(args, source, target, folder, held, change)
                if name == "cut":
                    good = code == 3 and kept and any("cut short while it was read" in line for line in error)
                    expected = "exit 3, cut while read, old kept"
                    reason = error[-1].replace("error: ", "").replace(source, "IN") if error else ""
                    got = (reason[:44] if error else f"rendered {rendered}") + ("" if kept else " (old output lost)")
                else:
                    want = held if name == "grown" else None
                    good = code == 0 and rendered is not None and (want is None or rendered == want)
                    expected = f"{want} frames" if want is not None else "what the half holds"
                    got = f"{rendered} frames" if rendered is not None else (error[-1][:44] if error else "?")
                failures += not good
                print(f"{kind:<6} {name:<6} {code:>4}  {expected:<34} {got:<44} {peak:>8.1f} {seconds:>7.2f}"
                      f"{'' if good else '  WRONG'}")
                if name == "grown":
                    os.truncate(source, size)
                if os.path.exists(target):
                    os.remove(target)
            os.remove(source)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
