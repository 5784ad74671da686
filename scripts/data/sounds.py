"""Background music (ABC -> MIDI with abc2midi) and the three key sounds (sox)."""

import glob
import os
import subprocess

from common import BuildError

# Every sound: 44.1 kHz, 16-bit PCM, mono. sox -R makes the noise generator
# repeatable, so a second build writes the same bytes.
SOX_OUTPUT = ["-r", "44100", "-b", "16", "-c", "1"]

# name -> (sox options before the output file, effects after it)
SOUNDS = {
    # A 40 ms tick: a burst of noise with a bright tone, cut off steeply.
    "right/click.wav": ([], "synth 0.04 whitenoise sine mix 2600 gain -6 highpass 1200 "
                            "fade l 0 0.04 0.036 gain -n -3"),
    # A 200 ms low buzz whose pitch falls, heard as a short "wa".
    "wrong/wa.wav": ([], "synth 0.2 sawtooth 170-105 square mix 172-107 lowpass 900 "
                         "fade t 0.01 0.2 0.07 gain -n -4"),
    # A 0.9 s rising C-E-G chime: three plucked notes on three channels, each
    # started a little later, then mixed down to one.
    "else/stop.wav": (["-c", "3"], "synth 0.9 pluck C6 pluck E6 pluck G6 delay 0 0.12 0.24 "
                                   "remix - trim 0 0.9 fade t 0 0.9 0.2 gain -n -3"),
}


def run(cmd):
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        raise BuildError(f"{' '.join(cmd)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def produce(path, tmp, make, magic):
    """Run make() to write tmp, check its first bytes, then move it to path.

    A failed step removes tmp, so no half-made file is left in the folder.
    """
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        make()
        with open(tmp, "rb") as f:
            if f.read(len(magic)) != magic:
                raise BuildError(f"{path}: does not start with {magic!r}")
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


def build_sounds(music_dir):
    written = []
    for name, (input_opts, effects) in SOUNDS.items():
        path = os.path.join(music_dir, name)
        tmp = path + ".tmp.wav"  # sox picks the format from the extension
        produce(path, tmp, lambda: run(["sox", "-R", *input_opts, "-r", "44100", "-n",
                                        *SOX_OUTPUT, tmp, *effects.split()]), b"RIFF")
        written.append(name)
    return written


def build_music(src_dir, music_dir):
    """One MIDI file per data/music-src/NAME.abc, named NAME.mid."""
    written = []
    for src in sorted(glob.glob(os.path.join(src_dir, "*.abc"))):
        name = os.path.splitext(os.path.basename(src))[0] + ".mid"
        path = os.path.join(music_dir, name)
        tmp = path + ".tmp"

        def make():
            # abc2midi reports mistakes in the tune on stdout and still exits 0.
            # Warnings count too: they flag bars of the wrong length, which in
            # a hand-written tune means a typing slip.
            output = run(["abc2midi", src, "-o", tmp])
            if "Error" in output or "Warning" in output:
                raise BuildError(f"abc2midi {src}:\n{output}")

        produce(path, tmp, make, b"MThd")
        written.append(name)
    if len(written) < 3:
        raise BuildError(f"{src_dir}: expected at least 3 tunes, found {len(written)}")
    return written
