#!/usr/bin/env python3
"""The other program: changes a run's file again and again until it is
stopped (SIGTERM) or its time is up.

  neighbour.py rewrite DUMP A B       save A, then B, over DUMP, in turn, as
                                      stdio saves a file: truncate, then
                                      4 KiB writes
  neighbour.py shrink DUMP A          cut DUMP to 8 KiB, then write A back
                                      over it in 4 KiB pieces, in turn
  neighbour.py truncate-output OUT    cut OUT to 0 bytes, again and again
  neighbour.py replace DUMP A B       write A, then B, to a new file and rename
                                      it over DUMP, in turn, as editors and
                                      emulators save
  neighbour.py chmod DUMP             make DUMP read-only, then writable, in turn
  neighbour.py flip DUMP AT COUNT     invert COUNT bytes of DUMP from offset AT
                                      through a shared mapping and back, over
                                      and over for 2 ms, in turn with rests

Between two changes it rests for a random time of up to 2 ms (about one
run's time), so that some runs meet a change and some do not. It prints
"ready" once it has begun, and the number of changes it made when it is
stopped.
"""

import mmap
import os
import random
import signal
import sys
import time

PIECE = 4096
REST = 0.002  # seconds, at most, between two changes
TIME_LIMIT = 600  # seconds: a neighbour left behind ends by itself


def save(path, data):
    with open(path, "wb") as f:
        for at in range(0, len(data), PIECE):
            f.write(data[at:at + PIECE])
            f.flush()


def write_back(path, data):
    with open(path, "r+b") as f:
        for at in range(0, len(data), PIECE):
            f.write(data[at:at + PIECE])
            f.flush()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    mode, target = argv[1], argv[2]
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    if mode == "rewrite":
        contents = [read(argv[3]), read(argv[4])]

        def change(n):
            save(target, contents[n % 2])
    elif mode == "shrink":
        content = read(argv[3])

        def change(n):
            if n % 2 == 0:
                os.truncate(target, 8192)
            else:
                write_back(target, content)
    elif mode == "truncate-output":
        def change(_):
            try:
                os.truncate(target, 0)
            except FileNotFoundError:
                pass
    elif mode == "replace":
        contents = [read(argv[3]), read(argv[4])]

        def change(n):
            save(target + ".new", contents[n % 2])
            os.rename(target + ".new", target)
    elif mode == "chmod":
        def change(n):
            os.chmod(target, 0o444 if n % 2 == 0 else 0o644)
    elif mode == "flip":
        at, count = int(argv[3]), int(argv[4])
        with open(target, "r+b") as f:
            mapped = mmap.mmap(f.fileno(), 0)

        invert = bytes(255 - b for b in range(256))

        def change(_):
            # Flips and flips back for a run's time, so that drawing meets
            # both states and a check after the drawing sees the first.
            until = time.monotonic() + REST
            while time.monotonic() < until:
                for _ in range(2):
                    mapped[at:at + count] = mapped[at:at + count].translate(invert)
    else:
        sys.exit("unknown mode %r" % mode)

    rest = random.Random(os.getpid())
    print("ready", flush=True)
    deadline = time.monotonic() + TIME_LIMIT
    changes = 0
    while not stopping and time.monotonic() < deadline:
        change(changes)
        changes += 1
        time.sleep(rest.uniform(0, REST))
    print(changes, flush=True)


if __name__ == "__main__":
    main(sys.argv)
