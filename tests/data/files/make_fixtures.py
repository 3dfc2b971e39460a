#!/usr/bin/env python3
"""Writes the damaged and valid fixtures of the file tests (run from this folder).

db_valid.bin      a complete results database with known values (see snapshot() below)
db_overlong.bin   db_valid.bin followed by 128 bytes written by other means
db_truncated.bin  the first 5000 bytes of db_valid.bin
db_garbage.bin    9142 seeded random bytes (the body count is no body count)
ou_body99.bin     two revolution records, the first of body 99, the second of body 1, then
                  12 bytes of a cut-off third record
cm_words.txt      a command file with words where line 2 and line 3 hold numbers
cm_short.txt      a command file that ends after the third item of line 2
"""
import random
import struct


def snapshot():
    out = bytearray()
    out += struct.pack('<7h', 3, 1, -1, 11, 7, 0, 1)  # star2 savecond dispcond test subtest 0 nstars
    reals = [12345.0, 50.0, 50.0, 10.0, 20.0, 300000.0, 0.0, 1e-5, 1e-5, 1200.0, 1200.0]
    reals += [0.0] * 7 + [1.0]  # reserved, zoom
    out += struct.pack('<19d', *reals)
    for b in range(11):
        slots = [(b + 1) * 1000 + s + 0.5 for s in range(58)]
        for s in (6, 17, 28):
            slots[s] = 0.0
        slots[51] = float(b % 2)  # lastkind
        if b == 1:  # the counts of the run's planet (nstars 1) are counts a run writes
            slots[39] = 0.0  # firstrev
            slots[40] = (b + 1) * 1000 + 40.0  # tcntlast
            slots[50] = (b + 1) * 1000 + 50.0  # endc
        out += struct.pack('<58d', *slots)
        for k in range(11):
            base = b * 100 + k
            out += struct.pack('<4d', base + 0.125, base + 0.25, base + 0.375, base + 0.625)
    assert len(out) == 9142
    return bytes(out)


def record(pl, seed):
    r = bytearray()
    r += struct.pack('<hdi', pl, 1000.0 * seed, seed)
    r += bytes(8)
    r += struct.pack('<ffhf', 50.0, 0.0, 3, 0.0)
    r += struct.pack('<d', 50000.0 * seed)
    r += struct.pack('<18d', *[seed * 100.0 + k for k in range(18)])
    assert len(r) == 188
    return bytes(r)


def main():
    valid = snapshot()
    open('db_valid.bin', 'wb').write(valid)
    open('db_overlong.bin', 'wb').write(valid + bytes((k * 7 + 3) & 0xFF for k in range(128)))
    open('db_truncated.bin', 'wb').write(valid[:5000])
    rng = random.Random(20240611)
    garbage = bytearray(rng.getrandbits(8) for _ in range(9142))
    garbage[12:14] = struct.pack('<h', 4711)
    open('db_garbage.bin', 'wb').write(bytes(garbage))
    open('ou_body99.bin', 'wb').write(record(99, 1) + record(1, 2) + record(1, 3)[:12])
    open('cm_words.txt', 'wb').write(b'3,14\r\n0,zero,1000,50,0\r\n-1,two,0,1,0\r\n4\r\n')
    open('cm_short.txt', 'wb').write(b'3,14\r\n0,0,1000\r\n')


if __name__ == '__main__':
    main()
