#!/usr/bin/env python3
"""Checks a recording of the sound server's sink: exactly one burst of sound
(loud stretches, ended by 200 ms of quiet) that holds the whole tone, its
sounding time and its pitch (zero crossings) as expected, as the Linux
player's tests measure them. Wine feeds the sound server in short periods: on
a busy machine the output can pause and go on; such a pause inside the burst is
reported and not counted, while sound lost or at a wrong pitch fails.
Usage: heard_tone.py RECORDING.wav HZ MS"""
import struct
import sys
import wave

LOUD = 1500


def bursts(path, hz):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"{path}: not 16-bit mono")
        rate = w.getframerate()
        frames = w.readframes(w.getnframes())
    s = struct.unpack(f"<{len(frames) // 2}h", frames)
    period = int(rate / hz)  # a quiet stretch longer than the tone's period is a pause
    out, i = [], 0
    while i < len(s):
        while i < len(s) and abs(s[i]) < LOUD:
            i += 1
        if i >= len(s):
            break
        first = last = i
        crossings = paused = 0
        while i < len(s):
            if abs(s[i]) >= LOUD:
                if i - last > period:
                    paused += i - last - 1
                last = i
            elif i - last > rate // 5:
                break
            if i > first and (s[i - 1] < 0) != (s[i] < 0):
                crossings += 1
            i += 1
        sounding = last - first + 1 - paused
        out.append({"start": first * 1000 // rate, "sounding": sounding * 1000 // rate,
                    "paused": paused * 1000 // rate, "hz": crossings / 2 / (sounding / rate)})
    return out


def main():
    path, hz, ms = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
    found = bursts(path, hz)
    seen = " ".join(f"[{b['sounding']} ms from {b['start']}, {b['hz']:.1f} Hz"
                    + (f", paused {b['paused']} ms" if b["paused"] else "") + "]" for b in found)
    print(f"heard: {seen or 'nothing'}")
    if len(found) != 1:
        sys.exit(f"expected one burst of {ms} ms at {hz:g} Hz")
    if abs(found[0]["sounding"] - ms) > 40 or abs(found[0]["hz"] - hz) > 20:
        sys.exit(f"expected {ms} ms at {hz:g} Hz")


if __name__ == "__main__":
    main()
