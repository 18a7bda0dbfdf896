#!/usr/bin/env python3
"""Times zentraf on synthetic CD-ROM trees and checks its targets.

For each size a tree is made in a scratch directory and zentraf converts
it with standard output redirected to a file, twice a round: into an empty
listing directory, then again replacing those listings, which is what a
rerun does.  `find` lists the same tree as the baseline: the cost of
looking at every file once.  Everything is run once untimed first, so the
caches are warm alike.  Peak memory is the child's own maximum resident
set, from wait4() in timed_run.  Then a row for an ISO 9660 image read
directly (where genisoimage is installed), and a large directory against
small ones, every name found ignoring case.  Everything made is removed.

    bench.py TIMED_RUN ZENTRAF [--sizes 10000,100000,1000000] [--runs 5]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing left behind in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tree  # noqa: E402

TIMER = None  # timed_run, given on the command line
DESC_COL = "17"
LINES_PER_DIR = 500  # the same shape at every size: only the count grows
MAX_DIRS = 2000


def spawn(argv, stdout_path):
    """Runs `argv` with standard output into `stdout_path` through
    timed_run; returns the wall time in seconds, the peak RSS in KiB and the
    exit status."""
    report = stdout_path + ".time"
    pid = os.posix_spawn(TIMER, [TIMER, report, stdout_path] + argv, os.environ)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("timed_run failed on %s" % argv[0])
    with open(report) as f:
        wall, rss, code = f.read().split()
    os.unlink(report)
    return float(wall), int(rss), int(code)


class Tree:
    """A scratch CD-ROM tree with a listing directory beside it."""

    def __init__(self, scratch, name, lines, dirs, **kw):
        self.base = os.path.join(scratch, name)
        self.root = os.path.join(self.base, "cd")
        self.listings = os.path.join(self.base, "listings")
        self.stdout = os.path.join(self.base, "stdout")
        os.makedirs(self.root)
        self.dirs = dirs
        self.lines = make_tree.make_tree(self.root, lines, dirs, **kw)

    def zentraf(self, binary, fresh):
        """One conversion into the listing directory, emptied first (untimed)
        when `fresh`; otherwise it replaces the listings already there."""
        if fresh:
            shutil.rmtree(self.listings, ignore_errors=True)
            os.mkdir(self.listings)
        # The previous run's listings go to disk first, as a rerun days later
        # finds them: freeing blocks that were never written costs nothing.
        os.sync()
        wall, rss, code = spawn([binary, self.root, self.listings + "/",
                                 DESC_COL], self.stdout)
        if code != 0:
            sys.exit("zentraf exited with status %d on %s" % (code, self.root))
        return wall, rss

    def find(self):
        wall, _, code = spawn(["find", self.root, "-type", "f", "-printf",
                               "%s %T@ %p\n"], os.devnull)
        if code != 0:
            sys.exit("find exited with status %d" % code)
        return wall

    def remove(self):
        shutil.rmtree(self.base)

    def to_image(self):
        """Authors a plain ISO 9660 image of the tree, which then stands in
        its place as the CD-ROM root."""
        image = os.path.join(self.base, "cd.iso")
        subprocess.run(["genisoimage", "-quiet", "-o", image, self.root],
                       check=True)
        shutil.rmtree(self.root)
        self.root = image


class Figures:
    """Medians of `runs` rounds, each a conversion into an empty listing
    directory, one replacing those listings, and the find baseline.  The
    ratios to find are taken within each round, whose runs follow each
    other closely, so that a busy machine slows both sides alike."""

    def __init__(self, tree, binary, runs, with_find=True):
        tree.zentraf(binary, fresh=True)
        tree.zentraf(binary, fresh=False)
        if with_find:
            tree.find()
        new, replace, find, rss = [], [], [], 0
        for _ in range(runs):
            for walls, fresh in ((new, True), (replace, False)):
                wall, peak = tree.zentraf(binary, fresh)
                walls.append(wall)
                rss = max(rss, peak)
            find.append(tree.find() if with_find else float("nan"))
        self.lines = tree.lines
        self.dirs = tree.dirs
        self.new = statistics.median(new)
        self.replace = statistics.median(replace)
        self.find = statistics.median(find)
        self.new_ratio = statistics.median(n / f for n, f in zip(new, find))
        self.replace_ratio = statistics.median(r / f for r, f in zip(replace, find))
        self.rss = rss
        # The slower of the two, so lines/s promises no more than either.
        self.wall = max(self.new, self.replace)
        self.per_line = self.wall / self.lines


def rounds(runs, size):
    """More rounds where a run takes milliseconds and noise weighs most,
    fewer where one takes seconds."""
    if size < 50000:
        return 3 * runs
    return runs if size < 1000000 else min(runs, 3)


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("timed_run", help="the built bench/timed_run.cc")
    parser.add_argument("zentraf")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=5,
                        help="timed rounds per size (three times as many below "
                        "50,000 lines, 3 from 1,000,000 on)")
    args = parser.parse_args()
    global TIMER
    TIMER = os.path.abspath(args.timed_run)
    binary = os.path.abspath(args.zentraf)
    sizes = [int(s) for s in args.sizes.split(",")]

    scratch = tempfile.mkdtemp(prefix="zentraf-bench-")
    try:
        print("zentraf %s, desc_col %s, scratch in %s" % (binary, DESC_COL,
                                                          scratch))
        print("median of %d rounds (%d below 50,000 lines, 3 from 1,000,000 on); "
              "zentraf writing new listings, then replacing them"
              % (args.runs, 3 * args.runs))
        print("%9s %5s %9s %8s %8s %8s %6s %8s %6s %9s"
              % ("lines", "dirs", "lines/s", "us/line", "find", "new", "ratio",
                 "replace", "ratio", "max RSS"))
        results = []
        for size in sizes:
            dirs = max(1, min(MAX_DIRS, size // LINES_PER_DIR))
            tree = Tree(scratch, "t%d" % size, size, dirs)
            runs = rounds(args.runs, size)
            f = Figures(tree, binary, runs)
            tree.remove()
            results.append(f)
            print("%9d %5d %9.0f %8.3f %7.3fs %7.3fs %5.2fx %7.3fs %5.2fx %5.1f MiB"
                  % (f.lines, f.dirs, 1 / f.per_line, f.per_line * 1e6, f.find,
                     f.new, f.new_ratio, f.replace, f.replace_ratio,
                     f.rss / 1024), flush=True)

        # An image file read directly; find cannot look into one, so there
        # is no baseline.  Its files are empty: an image holds their bytes.
        if shutil.which("genisoimage"):
            tree = Tree(scratch, "image", 100000, 200, lower_share=0.0,
                        for_image=True)
            tree.to_image()
            f = Figures(tree, binary, args.runs, with_find=False)
            tree.remove()
            print("%9d %5d %9.0f %8.3f %8s %7.3fs %6s %7.3fs %6s %5.1f MiB  "
                  "ISO 9660 image" % (f.lines, f.dirs, 1 / f.per_line,
                                      f.per_line * 1e6, "-", f.new, "-",
                                      f.replace, "-", f.rss / 1024), flush=True)
        else:
            print("(no genisoimage: the row for an image file is left out)")

        # A 20,000-file directory against 200-file ones, every name on disk in
        # lower case and in upper case in FILES.BBS: the same lines in all.
        # New listings, so that the cost of replacing 100 files against one
        # does not hide the lookup's.
        big = Tree(scratch, "big", 20000, 1, lower_share=1.0, offline=0.0,
                   sizes=[20000])
        small = Tree(scratch, "small", 20000, 100, lower_share=1.0, offline=0.0,
                     sizes=[200] * 100)
        big_f = Figures(big, binary, args.runs, with_find=False)
        small_f = Figures(small, binary, args.runs, with_find=False)
        print("\ncase-blind lookup, 20,000 lines, new listings:")
        for f, label in ((big_f, "1 directory of 20,000 files"),
                         (small_f, "100 directories of 200 files")):
            print("  %-30s %7.3f us/line  %5.1f MiB"
                  % (label, f.new / f.lines * 1e6, f.rss / 1024))

        print("\ntargets:")
        first, last = results[0], results[-1]
        growth = last.per_line / first.per_line
        print("  time per line at %d lines / at %d lines: %.2f (<= 1.5) %s"
              % (last.lines, first.lines, growth, verdict(growth <= 1.5)))
        peak = max(f.rss for f in results)
        flat = peak <= 1.25 * min(f.rss for f in results)
        print("  peak memory %.1f MiB (< 16 MiB) %s; flat from %d to %d "
              "directories (within 25%%): %s"
              % (peak / 1024, verdict(peak < 16 * 1024), first.dirs, last.dirs,
                 verdict(flat)))
        for label, key in (("new listings", "new_ratio"),
                           ("replacing listings", "replace_ratio")):
            worst = max(results, key=lambda f: getattr(f, key))
            print("  wall time / find, %s, worst size (%d lines): %.2f (<= 2) %s"
                  % (label, worst.lines, getattr(worst, key),
                     verdict(getattr(worst, key) <= 2)))
        ratio = (big_f.new / big_f.lines) / (small_f.new / small_f.lines)
        print("  20,000-file directory / 200-file directories per line: "
              "%.2f (<= 2) %s" % (ratio, verdict(ratio <= 2)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
