#!/usr/bin/env python3
"""Times zentraf on synthetic CD-ROM trees and checks its targets.

For each size a tree is made in a scratch directory, zentraf converts it
with standard output redirected to a file, and `find` lists the same tree
as the baseline: the cost of looking at every file once.  Both are run
once untimed to warm the caches the same way, then alternately; the
medians are compared.  Peak memory is the child's own maximum resident
set, from wait4() in timed_run.  Everything made is removed at the end.

    bench.py TIMED_RUN ZENTRAF [--sizes 10000,100000,1000000] [--runs 5]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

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
        self.listings = os.path.join(self.base, "listings") + "/"
        self.stdout = os.path.join(self.base, "stdout")
        os.makedirs(self.root)
        os.makedirs(self.listings)
        self.dirs = dirs
        self.lines = make_tree.make_tree(self.root, lines, dirs, **kw)

    def zentraf(self, binary):
        wall, rss, code = spawn([binary, self.root, self.listings, DESC_COL],
                                self.stdout)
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


def measure(tree, binary, runs, with_find=True):
    """Median wall times of zentraf and find, and zentraf's peak RSS."""
    tree.zentraf(binary)
    if with_find:
        tree.find()
    walls, finds, rss = [], [], 0
    for _ in range(runs):
        wall, peak = tree.zentraf(binary)
        walls.append(wall)
        rss = max(rss, peak)
        if with_find:
            finds.append(tree.find())
    return (statistics.median(walls),
            statistics.median(finds) if with_find else None, rss)


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("timed_run", help="the built bench/timed_run.cc")
    parser.add_argument("zentraf")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=5,
                        help="timed runs per size (3 from 1,000,000 lines on)")
    args = parser.parse_args()
    global TIMER
    TIMER = os.path.abspath(args.timed_run)
    binary = os.path.abspath(args.zentraf)
    sizes = [int(s) for s in args.sizes.split(",")]

    scratch = tempfile.mkdtemp(prefix="zentraf-bench-")
    try:
        print("zentraf %s, desc_col %s, median of %d runs (3 at 1,000,000 lines)"
              % (binary, DESC_COL, args.runs))
        print("%9s %6s %11s %9s %9s %9s %7s %8s"
              % ("lines", "dirs", "lines/s", "us/line", "zentraf", "find",
                 "ratio", "max RSS"))
        results = []
        for size in sizes:
            dirs = max(1, min(MAX_DIRS, size // LINES_PER_DIR))
            tree = Tree(scratch, "t%d" % size, size, dirs)
            runs = args.runs if size < 1000000 else min(args.runs, 3)
            wall, find, rss = measure(tree, binary, runs)
            tree.remove()
            per_line = wall / tree.lines
            results.append((tree.lines, per_line, find, wall, rss, dirs))
            print("%9d %6d %11.0f %9.3f %8.3fs %8.3fs %6.2fx %5.1f MiB"
                  % (tree.lines, dirs, 1 / per_line, per_line * 1e6, wall, find,
                     wall / find, rss / 1024), flush=True)

        # A 20,000-file directory against 200-file ones, every name on disk in
        # lower case and in upper case in FILES.BBS: the same lines in all.
        big = Tree(scratch, "big", 20000, 1, lower_share=1.0, offline=0.0,
                   sizes=[20000])
        small = Tree(scratch, "small", 20000, 100, lower_share=1.0, offline=0.0,
                     sizes=[200] * 100)
        big_wall, _, big_rss = measure(big, binary, args.runs, with_find=False)
        small_wall, _, small_rss = measure(small, binary, args.runs, with_find=False)
        big_per, small_per = big_wall / big.lines, small_wall / small.lines
        print("\ncase-blind lookup, 20,000 lines each:")
        print("  1 directory of 20,000 files  %7.3f us/line  %5.1f MiB"
              % (big_per * 1e6, big_rss / 1024))
        print("  100 directories of 200 files %7.3f us/line  %5.1f MiB"
              % (small_per * 1e6, small_rss / 1024))

        print("\ntargets:")
        first, last = results[0], results[-1]
        growth = last[1] / first[1]
        print("  time per line at %d lines / at %d lines: %.2f (<= 1.5) %s"
              % (last[0], first[0], growth, verdict(growth <= 1.5)))
        peak = max(r[4] for r in results)
        flat = peak <= 1.25 * min(r[4] for r in results)
        print("  peak memory %.1f MiB (< 16 MiB) %s; flat from %d to %d "
              "directories (within 25%%): %s"
              % (peak / 1024, verdict(peak < 16 * 1024), first[5], last[5],
                 verdict(flat)))
        worst = max(r[3] / r[2] for r in results)
        print("  wall time / find, worst size: %.2f (<= 2) %s"
              % (worst, verdict(worst <= 2)))
        ratio = big_per / small_per
        print("  20,000-file directory / 200-file directories per line: "
              "%.2f (<= 2) %s" % (ratio, verdict(ratio <= 2)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
