#!/usr/bin/env python3
"""Writes the soundtrack of the sample document: ten seconds of a soft chord
with a thump wherever the ball meets the ground (frames 60 and 180 at 24 fps).

    tools/make_sample_sound.py resources/samples/sample.wav
"""
import math
import struct
import sys
import wave

RATE = 11025
SECONDS = 10
BOUNCES = (2.5, 7.5)
CHORD = (220.0, 277.18, 329.63)


def sample(t):
    pad = sum(math.sin(2 * math.pi * f * t) for f in CHORD) / len(CHORD)
    swell = 0.5 - 0.5 * math.cos(2 * math.pi * t / SECONDS)
    value = 0.18 * pad * swell
    for at in BOUNCES:
        since = t - at
        if 0.0 <= since < 0.4:
            value += 0.6 * math.exp(-since * 12) * math.sin(2 * math.pi * (90 - 60 * since) * since)
    return max(-1.0, min(1.0, value))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_sound.py OUTPUT.wav")
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = (struct.pack("<h", int(sample(i / RATE) * 32767)) for i in range(RATE * SECONDS))
        out.writeframes(b"".join(frames))


if __name__ == "__main__":
    main()
