# SPDX-License-Identifier: GPL-3.0-or-later
"""Disc images shaped to make a run follow them in memory or time.

Each is an ISO 9660 image written field by field: the largest directory
the image layer accepts (8 MiB of the shortest records a disc can hold),
one of 600,000 records and one of 99 MB that it refuses, a list in 64
sections over one sparse 4 GiB extent, 4,000 root records alternating
between two overlapping directories of 6 MiB, and a disc of 50,000
directories walked with -r.  Every run must end within 5 s, under an
address-space limit of 64 MiB (prlimit --as), which counts the libraries
mapped as well as what the run allocates.
"""

import os
import shutil
import struct

BLOCK = 2048
ROOT = 18
IS_DIR, MORE = 0x02, 0x80

MAX_SECONDS = 5.0
MAX_KIB = 64 * 1024


def both(v):
    return struct.pack("<I", v) + struct.pack(">I", v)


def record(name, lsn, size, flags=0):
    n = name.encode("latin-1")
    length = (33 + len(n) + 1) & ~1
    r = bytearray(length)
    r[0] = length
    r[2:10] = both(lsn)
    r[10:18] = both(size)
    r[18:25] = bytes([95, 6, 15, 12, 30, 44, 0])
    r[25] = flags
    r[28], r[31] = 1, 1
    r[32] = len(n)
    r[33:33 + len(n)] = n
    return bytes(r)


class Image:
    """The volume descriptor in block 16, the set terminator in 17, the
    rest as the case puts it; written sparse where nothing was put."""

    def __init__(self, blocks):
        self.blocks = blocks
        self.parts = {}  # block -> bytes starting there

    def put(self, lsn, data):
        self.parts[lsn] = bytes(data)

    def directory(self, lsn, parent, records, repeat_last_block=0):
        """Packs "." and ".." then `records` at `lsn`; the last block is
        copied into the `repeat_last_block` blocks after it.  Returns the
        directory's size in bytes."""
        out = bytearray()
        for r in [record("\0", lsn, BLOCK, IS_DIR), record("\1", parent, BLOCK, IS_DIR)] + records:
            if len(out) % BLOCK + len(r) > BLOCK:
                out += bytes(BLOCK - len(out) % BLOCK)
            out += r
        out += bytes(-len(out) % BLOCK)
        last = out[-BLOCK:]
        out += last * repeat_last_block
        out[10:18] = both(len(out))
        self.put(lsn, out)
        return len(out)

    def write(self, path, root_size):
        pvd = bytearray(BLOCK)
        pvd[0] = 1
        pvd[1:6] = b"CD001"
        pvd[6] = 1
        pvd[80:88] = both(self.blocks)
        pvd[156:190] = record("\0", ROOT, root_size, IS_DIR)
        end = bytearray(BLOCK)
        end[0] = 255
        end[1:6] = b"CD001"
        end[6] = 1
        self.put(16, pvd)
        self.put(17, end)
        with open(path, "wb") as f:
            for lsn in sorted(self.parts):
                f.seek(lsn * BLOCK)
                f.write(self.parts[lsn])
            f.truncate(self.blocks * BLOCK)


def big_directory(path, blocks):
    """One directory BIG of `blocks` blocks, full of one-letter records
    (60 to a block) beside its FILES.BBS."""
    img = Image(40 + blocks + 2)
    lst = 40 + blocks
    img.put(lst, b"A                Any of them\r\n")
    first = [record("FILES.BBS;1", lst, 30)] + [record(chr(65 + i % 26), lst, 1) for i in range(55)]
    # The first block, then a block of 60 records repeated to the end.
    head = Image(0)
    size0 = head.directory(40, ROOT, first)
    filler = Image(0)
    filler.directory(41, 40, [record(chr(48 + i % 10), lst, 1) for i in range(58)],
                     repeat_last_block=blocks - 2)
    data = bytearray(head.parts[40]) + filler.parts[41]
    data[10:18] = both(blocks * BLOCK)
    img.put(40, data)
    assert size0 == BLOCK and len(data) == blocks * BLOCK
    root = img.directory(ROOT, ROOT, [record("BIG", 40, blocks * BLOCK, IS_DIR)])
    img.write(path, root)


def sections(path):
    img = Image(64)
    secs = [record("FILES.BBS;1", 100, 0xFFFFF800, MORE) for _ in range(63)]
    secs.append(record("FILES.BBS;1", 100, 0xFFFFF800))
    img.directory(20, ROOT, secs)
    img.put(30, b"A.ZIP            A file\r\n")
    img.directory(24, ROOT, [record("FILES.BBS;1", 30, 25)])
    root = img.directory(ROOT, ROOT, [record("SPARSE", 20, 2 * BLOCK, IS_DIR),
                                      record("GOOD", 24, BLOCK, IS_DIR)])
    img.blocks = 100 + 0x200000
    img.write(path, root)


def alternating(path):
    a, blocks = 100, 6 * 1024 * 1024 // BLOCK
    img = Image(a + blocks + 4)
    lst = a + blocks + 2
    img.put(lst, b"A.ZIP            A file\r\n")
    da = Image(0)
    da.directory(a, ROOT, [record("FILES.BBS;1", lst, 25)])
    db = Image(0)
    db.directory(a + 1, ROOT, [record("FILES.BBS;1", lst, 25)])
    img.put(a, da.parts[a])
    img.put(a + 1, db.parts[a + 1])
    recs = [record("D%04d" % i, a + i % 2, blocks * BLOCK, IS_DIR) for i in range(4000)]
    root = img.directory(ROOT, ROOT, recs)
    img.write(path, root)


def many_directories(path, dirs=50000):
    first = 2000
    img = Image(first + dirs + 1)
    lst = first + dirs
    img.put(lst, b"A.ZIP            A file\r\n")
    for i in range(dirs):
        img.directory(first + i, ROOT, [record("FILES.BBS;1", lst, 25)])
    root = img.directory(ROOT, ROOT, [record("D%05d" % i, first + i, BLOCK, IS_DIR)
                                      for i in range(dirs)])
    img.write(path, root)


CASES = [
    ("the largest directory taken, 8 MiB of records",
     lambda p: big_directory(p, 8 * 1024 * 1024 // BLOCK - 1), []),
    ("one directory of 600,000 records, refused", lambda p: big_directory(p, 10000), []),
    ("a directory of 99 MB, refused", lambda p: big_directory(p, 445500 // 9), []),
    ("a list in 64 sections over one sparse 4 GiB extent", sections, []),
    ("4,000 records between two overlapping 6 MiB directories", alternating, []),
    ("50,000 directories of a block, with -r", many_directories, ["-r"]),
]


def rows(scratch, binary, spawn, check):
    """Makes each image in `scratch`, converts it once with `binary`
    (through `spawn`, which gives wall time, peak KiB and exit status) and
    checks it against the bounds with `check(ok, text)`."""
    prlimit = shutil.which("prlimit")
    if not prlimit:
        print("\nhostile images: skipped, prlimit (util-linux) is not installed")
        return
    print("\nhostile images (one run each, within %.0f s, address space limited "
          "to %d MiB):" % (MAX_SECONDS, MAX_KIB // 1024))
    for name, make, options in CASES:
        image = os.path.join(scratch, "hostile.iso")
        out = os.path.join(scratch, "hostile-out")
        os.makedirs(out, exist_ok=True)
        make(image)
        wall, rss, code = spawn([prlimit, "--as=%d" % (MAX_KIB * 1024), binary, "-q"] +
                                options + [image, out + "/", "17"],
                                os.path.join(scratch, "hostile.screen"))
        apparent = os.path.getsize(image)
        print("  %-58s %6.2f s %6.1f MiB  exit %d  (%d MB image)"
              % (name, wall, rss / 1024, code, apparent // 1000000))
        check(wall <= MAX_SECONDS and code in (0, 2),
              "%s: %.2f s, %.1f MiB resident, exit %d (<= %.0f s, exit 0 or 2 "
              "within %d MiB of address space)"
              % (name, wall, rss / 1024, code, MAX_SECONDS, MAX_KIB // 1024))
        os.unlink(image)
        for f in os.listdir(out):
            os.unlink(os.path.join(out, f))
        os.rmdir(out)
