#!/usr/bin/env python3
"""The other program: changes a run's file again and again until it is
stopped (SIGTERM) or its time is up.

  neighbour.py rewrite DUMP A B       save A, then B, over DUMP, in turn, as
                                      stdio saves a file: truncate, then
                                      4 KiB writes
  neighbour.py shrink DUMP A          cut DUMP to 8 KiB, then write A back
                                      over it in 4 KiB pieces, in turn
  neighbour.py truncate-output OUT    cut OUT to 0 bytes, again and again

Between two changes it rests for a random time of up to 2 ms (about one
run's time), so that some runs meet a change and some do not. It prints
"ready" once it has begun, and the number of changes it made when it is
stopped.
"""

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
