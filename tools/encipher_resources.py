#!/usr/bin/env python3
"""Enciphers resource files the way the engine's decoder deciphers them.

Byte p of a file is XORed with byte (p mod 32) of SHA-256(K || LE32(p div 32)), where K is
SHA-256 of the resource key text. The same routine enciphers and deciphers.
"""
import argparse
import hashlib
import os
import struct


def cipher(data, key):
    k = hashlib.sha256(key.encode('ascii')).digest()
    out = bytearray(data)
    for block in range(0, (len(out) + 31) // 32):
        h = hashlib.sha256(k + struct.pack('<I', block)).digest()
        base = block * 32
        for j in range(min(32, len(out) - base)):
            out[base + j] ^= h[j]
    return bytes(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--key', required=True)
    ap.add_argument('--out', required=True, help='output folder')
    ap.add_argument('pairs', nargs='+', help='input=outputname pairs')
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for pair in a.pairs:
        src, name = pair.split('=', 1)
        with open(src, 'rb') as f:
            data = f.read()
        with open(os.path.join(a.out, name), 'wb') as f:
            f.write(cipher(data, a.key))


if __name__ == '__main__':
    main()
