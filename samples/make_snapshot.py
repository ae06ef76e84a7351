"""Writes samples/sample.vsf.gz anew from samples/sample.bin.

    python3 make_snapshot.py <snapshot.vsf.gz> <sample.bin> <output.vsf.gz>

The snapshot given is the one VICE 3.10 (x64sc) wrote with an earlier
sample in its RAM (tests/fixtures/vice/3.10-x64sc.vsf.gz). VICE wrote it in
the monitor session that loaded the sample, with no instruction run between,
and changed no RAM byte: its RAM, the 65536 bytes at offset $d1, is the
sample as loaded, and nothing else in the file depends on it. The sample's
bytes take the RAM's place, and the result is compressed with `gzip -9 -n`,
as the file was first.
"""

import gzip
import subprocess
import sys

RAM_OFFSET = 0xD1
RAM_SIZE = 0x10000
# The module C64MEM: its 16-byte name, version and size (22 bytes), then the
# CPU port's data and direction, EXROM and GAME, then the RAM.


def main(args):
    if len(args) != 3:
        print("usage: make_snapshot.py <snapshot.vsf.gz> <sample.bin> <output.vsf.gz>")
        return 1
    with open(args[0], "rb") as f:
        snapshot = bytearray(gzip.decompress(f.read()))
    with open(args[1], "rb") as f:
        sample = f.read()
    if len(sample) != RAM_SIZE or snapshot[RAM_OFFSET - 26:RAM_OFFSET - 19] != b"C64MEM\0":
        print("make_snapshot: not a 64 KiB dump and an x64sc snapshot with RAM at $d1")
        return 1
    snapshot[RAM_OFFSET:RAM_OFFSET + RAM_SIZE] = sample
    packed = subprocess.run(["gzip", "-9", "-n", "-c"], input=bytes(snapshot),
                            stdout=subprocess.PIPE, check=True).stdout
    with open(args[2], "wb") as f:
        f.write(packed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
