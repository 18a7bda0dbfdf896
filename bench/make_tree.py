#!/usr/bin/env python3
"""Makes a synthetic CD-ROM tree for the benchmark.

The tree looks like a shareware disc as a board's sysop meets it: up to a
few thousand directories in the root, each with a CR LF FILES.BBS that
names its files in upper case in columns 0-11 and describes them in words
from column 17.  About half the directories are spelt in lower case on
disk, as a disc mounted by Linux often reports them, so every lookup there
has to ignore case.  The files are sparse: they have realistic sizes and
dates but take no disk space.

    make_tree.py ROOT LINES [--dirs N] [--seed S]

Only the standard library is used, so it runs on a plain Debian machine.
"""

import argparse
import os
import random

EXTENSIONS = ["ZIP", "ZIP", "ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "DOC"]

WORDS = """
a an the of for and with to in on by from your all new fast small full
utility program viewer editor player game shareware demo version release
update patch driver fonts clipart icons sound music modem terminal bbs door
archive compression disk directory file manager backup restore copy sort
search text hex graphics image picture printer screen saver menu shell
windows dos os/2 386 vga svga ega cga soundblaster adlib midi mod voc wav
database spreadsheet calculator calendar address book phone dialer fax
virus scanner cleaner checker tool kit library source code pascal basic
assembler compiler debugger tutorial guide reference manual help docs
registered free public domain cheat trainer levels maps episode adventure
arcade puzzle strategy chess cards board simulation flight space war
supports includes requires many features easy use menus mouse keyboard
""".split()


def description(rng, length):
    """Words up to `length` characters; 10 to 200 as on real discs."""
    out = []
    size = 0
    while True:
        word = rng.choice(WORDS)
        if rng.random() < 0.15:
            word = word.capitalize()
        grow = len(word) + (1 if out else 0)
        if size + grow > length:
            break
        out.append(word)
        size += grow
    text = " ".join(out)
    return text if text else rng.choice(WORDS)


def file_names(rng, count, plain):
    """`count` distinct 8.3 names in upper case; `plain` keeps to the
    letters an ISO 9660 name may hold."""
    names = set()
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_" + ("" if plain else "-")
    while len(names) < count:
        stem = "".join(rng.choice(letters) for _ in range(rng.randint(3, 8)))
        names.add(stem + "." + rng.choice(EXTENSIONS))
    return sorted(names, key=lambda n: rng.random())


def dir_names(count):
    """Distinct directory names of at most 8 characters."""
    stems = ["UTIL", "GAME", "GFX", "SND", "COMM", "BBS", "PROG", "TEXT",
             "WIN", "DOS", "EDU", "BIZ", "HAM", "MISC", "VIR", "DISK"]
    return ["%s%04d" % (stems[i % len(stems)], i) for i in range(count)]


def make_file(path, size, mtime):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.ftruncate(fd, size)
        os.utime(fd, (mtime, mtime))
    finally:
        os.close(fd)


def make_dir(root, name, count, lower, rng, offline, for_image):
    """One CD-ROM directory of `count` FILES.BBS lines; returns the count.

    In a lower-case directory the directory, its files and its FILES.BBS
    are spelt in lower case on disk while FILES.BBS names them in upper
    case.  A share `offline` of the lines name files the disc lacks.  A
    tree `for_image` gets ISO 9660 names and empty files, since an image
    holds every byte of its files."""
    disk_name = name.lower() if lower else name
    path = os.path.join(root, disk_name)
    os.mkdir(path)
    lines = []
    for fname in file_names(rng, count, for_image):
        if rng.random() >= offline:
            size = 0 if for_image else int(10 ** rng.uniform(2, 6.7))  # to 5 MB
            mtime = rng.uniform(631152000, 946684800)  # the 1990s
            make_file(os.path.join(path, fname.lower() if lower else fname),
                      size, mtime)
        desc = description(rng, rng.randint(10, 200))
        lines.append("%-17s%s\r\n" % (fname, desc))
    bbs = "files.bbs" if lower else "FILES.BBS"
    with open(os.path.join(path, bbs), "w", encoding="latin-1", newline="") as f:
        f.writelines(lines)
    return count


def make_tree(root, lines, dirs, seed=1, lower_share=0.5, offline=0.01,
              sizes=None, for_image=False):
    """Fills `root` (which must exist) with `dirs` directories holding about
    `lines` FILES.BBS lines in all; directory sizes vary around the mean
    unless `sizes` gives each one.  Returns the exact number of lines."""
    rng = random.Random(seed)
    if sizes is None:
        weights = [rng.uniform(0.5, 1.5) for _ in range(dirs)]
        scale = lines / sum(weights)
        sizes = [max(1, int(w * scale)) for w in weights]
        for i in range(max(0, lines - sum(sizes))):
            sizes[i % dirs] += 1
    total = 0
    for i, name in enumerate(dir_names(len(sizes))):
        total += make_dir(root, name, sizes[i], rng.random() < lower_share, rng,
                          offline, for_image)
    # A disc's root holds a few files too; the walk passes over them.
    for extra in ("README.TXT", "INDEX.TXT", "AUTORUN.INF"):
        make_file(os.path.join(root, extra), 2048, 788918400)
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("lines", type=int)
    parser.add_argument("--dirs", type=int, default=0,
                        help="root directories (default: lines/500, 1 to 2000)")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    dirs = args.dirs or max(1, min(2000, args.lines // 500))
    os.makedirs(args.root, exist_ok=True)
    total = make_tree(args.root, args.lines, dirs, args.seed)
    print("%d lines in %d directories under %s" % (total, dirs, args.root))


if __name__ == "__main__":
    main()
