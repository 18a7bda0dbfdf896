#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes synthetic CD-ROM trees for the benchmark.

A flat tree looks like a shareware disc as a board's sysop meets it: up to
a few thousand directories in the root, each with a CR LF FILES.BBS that
names its files in upper case in columns 0-11 and describes them in words
from column 17.  About half the directories are spelt in lower case on
disk, as a disc mounted by Linux often reports them, so every lookup there
has to ignore case.  The files are sparse: they have realistic sizes and
dates but take no disk space.

A nested tree is the shape of a whole disc: a dozen top-level directories
and below them about 600 directories at depths 1 to 5, lists at every
depth, intermediate directories without one, 20 to 50 files a list.

Directories are filled by a pool of processes, each from a seed of its
own, so a tree is the same whatever the number of workers.

    make_tree.py ROOT LINES [--dirs N] [--seed S]
    make_tree.py ROOT --nested DIRS [--seed S]

Only the standard library is used, so it runs on a plain Debian machine.
"""

import argparse
import multiprocessing
import os
import random
from dataclasses import dataclass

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

# Subject names a disc's directories carry at every level; the same leaf
# name recurs under many parents, as GAMES or MISC do on real discs.
SUBJECTS = ["GAMES", "MISC", "UTILS", "GRAPHICS", "SOUND", "COMM", "BBS",
            "PROGRAM", "TEXT", "WINDOWS", "DOS", "EDUCATE", "BUSINESS",
            "HAMRADIO", "VIRUS", "DISK", "ARCADE", "PUZZLE", "DEMOS", "FONTS",
            "PASCAL", "ASM", "CLIPART", "MODEM", "DOORS", "PRINTER", "MUSIC",
            "MEDICAL", "SCIENCE", "OS2"]

# Shares of a nested tree's directories at depths 1 to 5.
DEPTH_SHARES = [0.022, 0.150, 0.333, 0.317, 0.178]


@dataclass
class Dir:
    """One directory to make: its path below the root as spelt on disk,
    the number of FILES.BBS lines (0: no FILES.BBS), whether its files are
    spelt in lower case on disk, and the seed of its contents."""
    rel: str
    lines: int
    lower: bool
    seed: str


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
    """Distinct directory names of at most 8 characters, so that a plain
    ISO 9660 image, which keeps 8, keeps them distinct too."""
    stems = ["UTIL", "GAME", "GFX", "SND", "COMM", "BBS", "PROG", "TEXT",
             "WIN", "DOS", "EDU", "BIZ", "HAM", "MISC", "VIR", "DISK"]
    if count > 10000:  # five digits: stems of three letters, still distinct
        assert count <= 100000
        return ["%s%05d" % (stems[i % len(stems)][:3], i) for i in range(count)]
    return ["%s%04d" % (stems[i % len(stems)], i) for i in range(count)]


def make_file(path, size, mtime):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.ftruncate(fd, size)
        os.utime(fd, (mtime, mtime))
    finally:
        os.close(fd)


def fill_dir(job):
    """Fills one existing directory with its files and FILES.BBS.

    In a lower-case directory the files and the FILES.BBS are spelt in
    lower case on disk while FILES.BBS names them in upper case.  A share
    `offline` of the lines name files the disc lacks.  A tree `for_image`
    gets ISO 9660 names and empty files, since an image holds every byte of
    its files."""
    path, d, offline, for_image = job
    if d.lines == 0:
        return
    rng = random.Random(d.seed)
    lines = []
    for fname in file_names(rng, d.lines, for_image):
        if rng.random() >= offline:
            size = 0 if for_image else int(10 ** rng.uniform(2, 6.7))  # to 5 MB
            mtime = rng.uniform(631152000, 946684800)  # the 1990s
            make_file(os.path.join(path, fname.lower() if d.lower else fname),
                      size, mtime)
        desc = description(rng, rng.randint(10, 200))
        lines.append("%-17s%s\r\n" % (fname, desc))
    bbs = "files.bbs" if d.lower else "FILES.BBS"
    with open(os.path.join(path, bbs), "w", encoding="latin-1", newline="") as f:
        f.writelines(lines)


def workers():
    return max(1, min(16, os.cpu_count() or 1))


def build(root, layout, offline=0.01, for_image=False):
    """Makes every directory of `layout` under `root` (which must exist),
    parents before children, then fills them in parallel.  Returns the
    number of FILES.BBS lines."""
    for d in layout:
        os.mkdir(os.path.join(root, d.rel))
    jobs = [(os.path.join(root, d.rel), d, offline, for_image) for d in layout]
    with multiprocessing.Pool(workers()) as pool:
        for _ in pool.imap_unordered(fill_dir, jobs, chunksize=4):
            pass
    # A disc's root holds a few files too; the walk passes over them.
    for extra in ("README.TXT", "INDEX.TXT", "AUTORUN.INF"):
        make_file(os.path.join(root, extra), 2048, 788918400)
    return sum(d.lines for d in layout)


def flat_layout(lines, dirs, seed=1, lower_share=0.5, sizes=None):
    """`dirs` directories in the root holding about `lines` lines in all;
    their sizes vary around the mean unless `sizes` gives each one."""
    rng = random.Random(seed)
    if sizes is None:
        weights = [rng.uniform(0.5, 1.5) for _ in range(dirs)]
        scale = lines / sum(weights)
        sizes = [max(1, int(w * scale)) for w in weights]
        for i in range(max(0, lines - sum(sizes))):
            sizes[i % dirs] += 1
    layout = []
    for i, name in enumerate(dir_names(len(sizes))):
        lower = rng.random() < lower_share
        layout.append(Dir(name.lower() if lower else name, sizes[i], lower,
                          "%d/%d" % (seed, i)))
    return layout


def nested_layout(dirs, seed=1, lower_share=0.5, unique=False):
    """About `dirs` directories at depths 1 to 5, each below a parent one
    level up.  A directory with none below it holds a list; one with
    subdirectories holds one only now and then, as intermediate levels
    often do not.  Names are unique within a parent ignoring case; leaf
    names recur under many parents, so that zentraf gives such listings
    names of their own, unless `unique` makes every name of the tree
    distinct."""
    rng = random.Random(seed)
    counts = [max(1, round(dirs * share)) for share in DEPTH_SHARES]
    levels = [[("", [])]]  # (path in upper case, children's names)
    parent_of = {}
    taken = set()
    for count in counts:
        level = []
        for _ in range(count):
            parent = rng.choice(levels[-1])
            subject = rng.choice(SUBJECTS)
            name, n = subject, 2
            while name in (taken if unique else parent[1]):
                name = "%s%d" % (subject[:8 - len(str(n))], n)
                n += 1
            parent[1].append(name)
            taken.add(name)
            path = parent[0] + "/" + name if parent[0] else name
            level.append((path, []))
            parent_of[path] = parent[0]
        levels.append(level)
    spelt = {"": ""}
    layout = []
    for level in levels[1:]:
        for path, children in level:
            lower = rng.random() < lower_share
            leaf = path.rsplit("/", 1)[-1]
            parent = spelt[parent_of[path]]
            spelt[path] = (parent + "/" if parent else "") + (
                leaf.lower() if lower else leaf)
            has_list = not children or rng.random() < 0.4
            layout.append(Dir(spelt[path], rng.randint(20, 50) if has_list else 0,
                              lower, "%d/%s" % (seed, path)))
    return layout


def flat_copy(layout):
    """The lists of `layout` as top-level directories: the same lines, the
    same files and the same spelling, without the levels between."""
    lists = [d for d in layout if d.lines]
    return [Dir(name.lower() if d.lower else name, d.lines, d.lower, d.seed)
            for d, name in zip(lists, dir_names(len(lists)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("lines", type=int, nargs="?", default=0)
    parser.add_argument("--dirs", type=int, default=0,
                        help="root directories (default: lines/500, 1 to 2000)")
    parser.add_argument("--nested", type=int, default=0, metavar="DIRS",
                        help="a nested tree of about DIRS directories instead")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.nested:
        layout = nested_layout(args.nested, args.seed)
    elif args.lines > 0:
        dirs = args.dirs or max(1, min(2000, args.lines // 500))
        layout = flat_layout(args.lines, dirs, args.seed)
    else:
        parser.error("give LINES or --nested DIRS")
    os.makedirs(args.root, exist_ok=True)
    total = build(args.root, layout)
    print("%d lines in %d directories (%d with FILES.BBS) under %s"
          % (total, len(layout), sum(1 for d in layout if d.lines), args.root))


if __name__ == "__main__":
    main()
