#!/usr/bin/env python3
"""Checks a recording of the sound server's sink: the bursts of sound (loud
stretches, each ended by 200 ms of quiet) must be the expected ones, in order,
each of its sounding time and pitch (zero crossings), as the Linux player's
tests measure them; * for the time takes any length. Wine feeds the sound
server in short periods: on a busy machine the output can pause and go on; such
a pause inside a burst is reported and not counted, while sound lost or at a
wrong pitch fails. A click (a few samples of sound, under 20 ms: Wine's stream
giving up a last scrap some time after a stop) is reported and not counted.
Usage: heard_tone.py RECORDING.wav HZ:MS|HZ:* ..."""
import struct
import sys
import wave

LOUD = 1500
CLICK_MS = 20


def bursts(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"{path}: not 16-bit mono")
        rate = w.getframerate()
        frames = w.readframes(w.getnframes())
    s = struct.unpack(f"<{len(frames) // 2}h", frames)
    out, i = [], 0
    while i < len(s):
        while i < len(s) and abs(s[i]) < LOUD:
            i += 1
        if i >= len(s):
            break
        first = last = i
        while i < len(s):
            if abs(s[i]) >= LOUD:
                last = i
            elif i - last > rate // 5:
                break
            i += 1
        # Where the output paused, the sink mixed digital silence (a run of
        # exact zeros; the tones never hold two); the sound goes on after it.
        kept, paused, j = [], 0, first
        while j <= last:
            k = j
            while k <= last and s[k] == 0:
                k += 1
            if k - j >= 2:
                paused += k - j
            else:
                kept.extend(s[j:max(k, j + 1)])
            j = max(k, j + 1)
        crossings = sum((a < 0) != (b < 0) for a, b in zip(kept, kept[1:]))
        out.append({"start": first * 1000 // rate, "sounding": len(kept) * 1000 // rate,
                    "paused": paused * 1000 // rate, "hz": crossings / 2 / (len(kept) / rate)})
    return out


def main():
    path = sys.argv[1]
    expected = [(float(hz), None if ms == "*" else int(ms)) for hz, ms in (e.split(":") for e in sys.argv[2:])]
    heard = bursts(path)
    found = [b for b in heard if b["sounding"] >= CLICK_MS]
    seen = " ".join(f"[{b['sounding']} ms from {b['start']}, {b['hz']:.1f} Hz"
                    + (f", paused {b['paused']} ms" if b["paused"] else "") + "]" for b in found)
    clicks = " ".join(f"{b['start']} ms" for b in heard if b["sounding"] < CLICK_MS)
    print(f"heard: {seen or 'nothing'}" + (f"; clicks at {clicks}" if clicks else ""))
    wanted = " ".join(f"[{'any length' if ms is None else f'{ms} ms'}, {hz:g} Hz]" for hz, ms in expected)
    fits = len(found) == len(expected) and all(
        (ms is None or abs(b["sounding"] - ms) <= 40) and abs(b["hz"] - hz) <= 20
        for b, (hz, ms) in zip(found, expected))
    if not fits:
        sys.exit(f"expected: {wanted}")


if __name__ == "__main__":
    main()
