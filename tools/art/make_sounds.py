#!/usr/bin/python3
"""Synthesises the four sound clips into assets/sounds/ (16-bit PCM mono 44100 Hz WAV).

snd_btn     a soft wooden click (0.09 s)
snd_select  a rising two-note blip (0.16 s)
snd_wrong   a low falling buzz (0.26 s)
snd_clear   a bell arpeggio C-E-G-C with a little sparkle (1.4 s)
Every clip is peak-normalised to -1 dBFS, with short fades so nothing clicks.
Standard library only.
"""
import math
import os
import random
import struct
import wave

RATE = 44100
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "sounds")


def tone(buf, start, dur, f0, f1=None, amp=1.0, decay=8.0, harmonics=((1, 1.0),), attack=0.004):
    f1 = f0 if f1 is None else f1
    n0, n = int(start * RATE), int(dur * RATE)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 + (f1 - f0) * (i / n)
        phase += 2 * math.pi * f / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        v = sum(a * math.sin(k * phase) for k, a in harmonics)
        if n0 + i < len(buf):
            buf[n0 + i] += amp * env * v


def finish(buf, name):
    fade = int(0.01 * RATE)
    for i in range(min(fade, len(buf))):
        buf[-1 - i] *= i / fade
    peak = max(abs(x) for x in buf) or 1.0
    g = 10 ** (-1 / 20) / peak
    with wave.open(os.path.join(OUT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(x * g * 32767))) for x in buf))


def main():
    os.makedirs(OUT, exist_ok=True)
    b = [0.0] * int(0.09 * RATE)
    tone(b, 0, 0.09, 1200, 700, decay=55, harmonics=((1, 1.0), (2, 0.25)), attack=0.001)
    finish(b, "snd_btn")

    b = [0.0] * int(0.16 * RATE)
    tone(b, 0.0, 0.08, 784, decay=30, harmonics=((1, 1.0), (2, 0.2)))
    tone(b, 0.06, 0.10, 1175, decay=28, harmonics=((1, 1.0), (2, 0.2)))
    finish(b, "snd_select")

    b = [0.0] * int(0.26 * RATE)
    tone(b, 0, 0.26, 220, 150, decay=9, harmonics=((1, 1.0), (3, 0.3), (5, 0.12)))
    finish(b, "snd_wrong")

    b = [0.0] * int(1.4 * RATE)
    bell = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.06))
    for i, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        tone(b, i * 0.11, 1.4 - i * 0.11, f, amp=0.8 if i < 3 else 1.0, decay=3.2, harmonics=bell)
    rnd = random.Random(3)
    for _ in range(6):
        tone(b, 0.45 + rnd.random() * 0.5, 0.25, rnd.choice((2093, 2349, 2637, 3136)), amp=0.12,
             decay=14)
    finish(b, "snd_clear")
    print("sounds written to", OUT)


if __name__ == "__main__":
    main()
