#!/usr/bin/env python3
"""Writes the click that scripts sound for feedback: 30 ms of a 2 kHz tone that
dies away quickly, mono 16-bit at 44100 Hz.

    tools/make_click_sound.py resources/Audio/click.wav
"""
import math
import struct
import sys
import wave

RATE = 44100
SECONDS = 0.03
PITCH = 2000.0
DECAY = 150.0  # per second


def main(path):
    frames = int(RATE * SECONDS)
    samples = (0.5 * math.sin(2 * math.pi * PITCH * n / RATE) * math.exp(-DECAY * n / RATE) for n in range(frames))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


if __name__ == "__main__":
    main(sys.argv[1])
