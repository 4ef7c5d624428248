#!/usr/bin/env python3
"""Makes the suite's four plain resources, byte for byte the same on every run.

chamber_ir_48.wav   stereo 48 kHz chamber response: diffuse, decaying, slightly darkening, ~3.4 s
body_48.wav         mono 48 kHz body response: a low pitched thump of ~0.39 s
halvoro_logo.png    logo picture, RGBA
nimikirjoitus_kp.png signature picture, RGBA
"""
import argparse
import math
import os
import random
import struct
import zlib

RATE = 48000


def write_wav(path, channels, rate=RATE):
    frames = len(channels[0])
    data = bytearray()
    for i in range(frames):
        for ch in channels:
            v = max(-1.0, min(1.0, ch[i]))
            data += struct.pack('<h', int(round(v * 32767.0)))
    n = len(channels)
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, n, rate, rate * n * 2, n * 2, 16)
    header += b'data' + struct.pack('<I', len(data))
    with open(path, 'wb') as f:
        f.write(header + data)


def chamber(seed, length_s=3.42, rt60=2.6):
    rng = random.Random(seed)
    n = int(length_s * RATE)
    out = [0.0] * n
    pre = int(0.004 * RATE)
    # Early reflections: a few sparse taps in the first 70 ms.
    for _ in range(18):
        t = pre + int(rng.uniform(0.0, 0.07) * RATE)
        out[t] += rng.choice((-1.0, 1.0)) * rng.uniform(0.25, 0.7) * math.exp(-t / RATE * 20.0)
    # Diffuse tail: noise under an exponential envelope, low-passed harder as it decays, so the
    # room darkens the way a real chamber does.
    lp = 0.0
    k_decay = 6.907755 / rt60
    for i in range(pre, n):
        t = (i - pre) / RATE
        build = min(1.0, t / 0.035)
        env = math.exp(-k_decay * t) * build
        cutoff = 9000.0 * math.exp(-t * 1.1) + 700.0
        a = math.exp(-2.0 * math.pi * cutoff / RATE)
        lp = (1.0 - a) * rng.gauss(0.0, 1.0) + a * lp
        out[i] += 0.35 * env * lp
    tail = int(0.25 * RATE)
    for i in range(n - tail, n):
        out[i] *= 0.5 + 0.5 * math.cos(math.pi * (i - (n - tail)) / tail)
    return out


def body(length_s=0.39):
    n = int(length_s * RATE)
    rng = random.Random(48)
    out = []
    phase = 0.0
    lp = 0.0
    for i in range(n):
        t = i / RATE
        f = 52.0 + 70.0 * math.exp(-t / 0.035)
        phase += 2.0 * math.pi * f / RATE
        tone = math.sin(phase) * math.exp(-t / 0.11)
        click = rng.uniform(-1.0, 1.0) * math.exp(-t / 0.0015)
        lp = 0.3 * click + 0.7 * lp
        fade = 0.5 - 0.5 * math.cos(math.pi * min(1.0, (n - i) / (0.05 * RATE)))
        out.append(0.85 * (tone + 0.25 * lp) * fade)
    return out


def normalise(chans, peak):
    m = max(max(abs(v) for v in c) for c in chans)
    return [[v * peak / m for v in c] for c in chans]


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels[y * width + x])
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def coverage(d, half_width):
    # Anti-aliased edge: full inside, a one-pixel ramp at the border.
    return max(0.0, min(1.0, half_width - d + 0.5))


def logo(path, w=480, h=128):
    px = [(0, 0, 0, 0)] * (w * h)
    cx, cy, r = h / 2, h / 2, h / 2 - 8
    amber = (236, 164, 58)
    cream = (242, 232, 212)
    bars = [(150 + i * 46, 30 + (i % 3) * 10, 22, h - 60 - (i % 3) * 20) for i in range(7)]
    for y in range(h):
        for x in range(w):
            a_ring = coverage(abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r), 5.0)
            a_dot = coverage(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r * 0.32, 0.0) if math.hypot(x + 0.5 - cx, y + 0.5 - cy) < r * 0.32 + 1 else 0.0
            a_bar = 0.0
            for bx, by, bw, bh in bars:
                dx = max(bx - (x + 0.5), 0.0, (x + 0.5) - (bx + bw))
                dy = max(by - (y + 0.5), 0.0, (y + 0.5) - (by + bh))
                if dx < 1.5 and dy < 1.5:
                    a_bar = max(a_bar, coverage(math.hypot(dx, dy), 0.0))
            if a_ring or a_dot:
                a = max(a_ring, a_dot)
                px[y * w + x] = amber + (int(round(255 * a)),)
            elif a_bar:
                px[y * w + x] = cream + (int(round(255 * a_bar)),)
    write_png(path, w, h, px)


def signature(path, w=300, h=90):
    alpha = [0.0] * (w * h)
    steps = 2400
    for s in range(steps):
        u = s / (steps - 1)
        x = 18 + u * (w - 36) + 14 * math.sin(u * 31.0)
        y = h / 2 + 22 * math.sin(u * 13.0) * math.cos(u * 3.1) - 8 * math.sin(u * 47.0) * (1 - u)
        width = 1.2 + 0.9 * math.sin(u * 9.0) ** 2
        for yy in range(int(y - 3), int(y + 4)):
            for xx in range(int(x - 3), int(x + 4)):
                if 0 <= xx < w and 0 <= yy < h:
                    a = coverage(math.hypot(xx + 0.5 - x, yy + 0.5 - y), width)
                    alpha[yy * w + xx] = max(alpha[yy * w + xx], a)
    px = [(244, 238, 226, int(round(255 * a))) if a > 0 else (0, 0, 0, 0) for a in alpha]
    write_png(path, w, h, px)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('out', help='folder for the four plain files')
    out = ap.parse_args().out
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, 'chamber_ir_48.wav'), normalise([chamber(1), chamber(2)], 0.89))
    write_wav(os.path.join(out, 'body_48.wav'), normalise([body()], 0.95))
    logo(os.path.join(out, 'halvoro_logo.png'))
    signature(os.path.join(out, 'nimikirjoitus_kp.png'))


if __name__ == '__main__':
    main()
