#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times zentraf on synthetic CD-ROM trees and checks its targets.

Every conversion runs with its screen copy redirected to a file, twice a
round: into an empty listing directory, then again replacing those
listings, which is what a rerun does.  `find ROOT -type f -printf '%s %T@
%p\\n'` over the same tree is the baseline: the cost of looking at every
file once.  Each conversion runs once untimed first, so the caches are warm
alike, and the conversions compared with each other take turns within each
round, so that a busy moment slows them alike; a ratio is the median of
the rounds' ratios.  Peak memory is the child's own maximum resident set,
from wait4() in timed_run.

The scratch trees go to disk ($TMPDIR, default /tmp) and to RAM (/dev/shm)
side by side.  Rows: 10,000 to 1,000,000 lines; one 20,000-file and one
50,000-file directory against 200-file ones, every name found ignoring
case; ISO 9660 images of 200 and 2,000 directories against the trees they
were made from (where genisoimage is installed); a nested tree converted
with -r against the same lists in a flat one; the same tree read with a
column of auto against the column its lists are written for; trees and
images against floor programs of ours (tree_floor.c, image_floor.c), each
checked byte for byte against zentraf first; a disc of archives against
the least reading of each FILE_ID.DIZ (diz_floor.c); disc images shaped
to make the run follow them (hostile_images.py), each within 5 s and 64
MiB.  Everything made is removed.

    bench.py TIMED_RUN ZENTRAF [--quick] [--storage disk,ram]
             [--sizes 10000,100000,1000000] [--runs 5]
             [--tree-floor PATH] [--image-floor PATH]
"""

import argparse
import filecmp
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left behind in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tree  # noqa: E402
import hostile_images  # noqa: E402

TIMER = None  # timed_run, given on the command line
CHILD = None  # the timed_run running, waited for before the clean-up
DESC_COL = "17"
LINES_PER_DIR = 500  # the same shape at every size: only the count grows
MAX_DIRS = 2000
NESTED_DIRS = 600

# The targets.
NEW_VS_FIND = 1.2          # new listings / find, at every size, disk and RAM
REPLACE_VS_FIND_RAM = 1.3  # replacing listings / find, in RAM
GROWTH = 1.5               # per line at the largest size / at the smallest
PEAK_KIB = 16 * 1024       # peak resident set of any run
FLAT = 1.25                # largest peak / smallest over growing directories
CASE_BLIND = 2.0           # big directory / 200-file ones, per line
IMAGE_DIRS = 1.3           # image of 2,000 directories / of 200, per line
IMAGE_VS_TREE = 1.0        # image / the tree it was made from, per line
NESTED_VS_FLAT = 1.1       # -r on the nested tree / flat walk, per line;
                           # "at the same cost", with room for noise
FLOOR_RAM = 1.05           # zentraf / a floor of ours (tree_floor.c,
                           # image_floor.c), new and replacing, in RAM
FLOOR_DISK = 1.10          # the same on disk
FLOOR_PEAK_KIB = 8 * 1024  # peak resident set of any run but the archive
                           # and hostile-image ones
AUTO_VS_FIXED = 1.1        # a column of auto / the lists' own column, per line
AUTO_LINES = 100000
DIZ_VS_FLOOR = 1.10        # -r --all-files --diz / reading each FILE_ID.DIZ
FLOOR_DIRS = 20000         # the most directories of a tree floor row

# Room a tree needs per FILES.BBS line: the list, the listing and the
# screen copy.  In RAM each file's inode and name take memory besides.
BYTES_PER_LINE = 600
RAM_BYTES_PER_LINE = 2000


def spawn(argv, stdout_path):
    """Runs `argv` with standard output into `stdout_path` through
    timed_run; returns the wall time in seconds, the peak RSS in KiB and the
    exit status."""
    global CHILD
    report = stdout_path + ".time"
    CHILD = os.posix_spawn(TIMER, [TIMER, report, stdout_path] + argv,
                           os.environ)
    _, status = os.waitpid(CHILD, 0)
    CHILD = None
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("timed_run failed on %s" % argv[0])
    with open(report) as f:
        wall, rss, code = f.read().split()
    os.unlink(report)
    return float(wall), int(rss), int(code)


def mount_of(path):
    """The file system type and mount options of the mount holding
    `path`, from /proc/self/mounts (the longest mount point above it)."""
    path = os.path.realpath(path)
    best = ("", "?", "")
    try:
        with open("/proc/self/mounts") as f:
            for line in f:
                fields = line.split()
                if len(fields) < 4:
                    continue
                point = fields[1].encode().decode("unicode_escape")
                inside = path == point or path.startswith(point.rstrip("/") + "/")
                if inside and len(point) >= len(best[0]):
                    best = (point, fields[2], fields[3])
    except OSError:
        pass
    return best[1], best[2].split(",")


def free_bytes(path):
    st = os.statvfs(path)
    return st.f_bavail * st.f_frsize


def available_memory():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


class Storage:
    """Where scratch trees go: a disk directory or RAM."""

    def __init__(self, name, parent):
        self.name = name
        self.parent = parent
        self.fstype, options = mount_of(parent)
        self.discard = "discard" in options
        self.scratch = None

    def label(self):
        return "%s (%s%s)" % (self.name, self.fstype,
                              ", discard" if self.discard else "")

    def open(self):
        self.scratch = tempfile.mkdtemp(prefix="zentraf-bench-", dir=self.parent)

    def close(self):
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
            self.scratch = None


def pick_storages(kinds, largest):
    """The storages asked for that have room for the largest tree; notes
    on those left out."""
    storages, notes = [], []
    for kind in kinds:
        if kind == "disk":
            parent = tempfile.gettempdir()
            if free_bytes(parent) < largest * BYTES_PER_LINE + (64 << 20):
                sys.exit("not enough room in %s for %d lines" % (parent, largest))
            storages.append(Storage("disk", parent))
        elif kind == "ram":
            parent = "/dev/shm"
            room = os.path.isdir(parent) and os.access(parent, os.W_OK) and \
                free_bytes(parent) >= largest * BYTES_PER_LINE + (64 << 20) and \
                available_memory() >= 2 * largest * RAM_BYTES_PER_LINE
            if room:
                storages.append(Storage("RAM", parent))
            else:
                notes.append("no /dev/shm with room for %d lines: the RAM rows "
                             "are left out" % largest)
        else:
            sys.exit("unknown storage %r (disk, ram)" % kind)
    if len(storages) == 2 and os.stat(storages[0].parent).st_dev == \
            os.stat(storages[1].parent).st_dev:
        notes.append("%s is in RAM too: both rows are in RAM"
                     % storages[0].parent)
    return storages, notes


class Tree:
    """A scratch CD-ROM tree made from a layout of make_tree."""

    def __init__(self, storage, name, layout, **kw):
        self.base = os.path.join(storage.scratch, name)
        self.root = os.path.join(self.base, "cd")
        os.makedirs(self.root)
        self.lines = make_tree.build(self.root, layout, **kw)
        self.dirs = len(layout)
        self.lists = sum(1 for d in layout if d.lines)

    def image(self):
        """Authors a plain ISO 9660 image of the tree beside it.  A plain
        image keeps 8 characters of a directory name: the layouts' names
        are distinct within 8."""
        image = os.path.join(self.base, "cd.iso")
        subprocess.run(["genisoimage", "-quiet", "-o", image, self.root],
                       check=True)
        return image

    def remove(self):
        shutil.rmtree(self.base)


class Job:
    """One conversion of one CD-ROM, timed round after round: into an
    empty listing directory, replacing those listings (`replacing`), and
    `find` over the same tree (`with_find`)."""

    def __init__(self, storage, tree, binary, root=None, options=(),
                 with_find=True, replacing=True, desc_col=DESC_COL):
        self.storage = storage
        self.tree = tree
        self.root = root or tree.root
        self.binary = binary
        self.options = list(options)
        self.desc_col = desc_col
        self.with_find = with_find
        self.kinds = ("new", "replace") if replacing else ("new",)
        self.work = tempfile.mkdtemp(prefix="job-", dir=tree.base)
        self.listings = os.path.join(self.work, "listings")
        self.stdout = os.path.join(self.work, "stdout")
        self.lines = tree.lines
        self.samples = {"new": [], "replace": [], "find": []}
        self.rss = 0

    def convert(self, fresh):
        if fresh:
            shutil.rmtree(self.listings, ignore_errors=True)
            os.mkdir(self.listings)
        # The previous run's listings go to disk first, as a rerun days later
        # finds them: freeing blocks that were never written costs nothing.
        os.sync()
        wall, rss, code = spawn([self.binary] + self.options +
                                [self.root, self.listings + "/", self.desc_col],
                                self.stdout)
        if code != 0:
            sys.exit("zentraf exited with status %d on %s" % (code, self.root))
        self.rss = max(self.rss, rss)
        return wall

    def find(self):
        os.sync()
        wall, _, code = spawn(["find", self.root, "-type", "f", "-printf",
                               "%s %T@ %p\n"], os.devnull)
        if code != 0:
            sys.exit("find exited with status %d" % code)
        return wall

    def round(self, record=True):
        for kind in self.kinds:
            wall = self.convert(fresh=kind == "new")
            if record:
                self.samples[kind].append(wall)
        if self.with_find:
            wall = self.find()
            if record:
                self.samples["find"].append(wall)

    def check_listings(self):
        """A run that converted fewer directories than the tree has lists
        would be timed doing less than the work."""
        made = len(listing_names(self.listings))
        if made != self.tree.lists:
            sys.exit("zentraf wrote %d listings of %d from %s"
                     % (made, self.tree.lists, self.root))

    def median(self, kind):
        return statistics.median(self.samples[kind])

    def per_line(self, kind):
        return self.median(kind) / self.lines

    def vs_find(self, kind):
        return statistics.median(
            t / f for t, f in zip(self.samples[kind], self.samples["find"]))


def per_line_ratio(a, b, kind):
    """The cost per line of `a` over that of `b`, the median of the
    rounds' ratios (the two took turns within each round)."""
    return statistics.median((x / a.lines) / (y / b.lines) for x, y in
                             zip(a.samples[kind], b.samples[kind]))


def measure(jobs, runs):
    for job in jobs:
        job.round(record=False)
        job.check_listings()
    for _ in range(runs):
        for job in jobs:
            job.round()


def rounds(runs, size, quick):
    """More rounds where a run takes milliseconds and noise weighs most,
    fewer where one takes seconds."""
    if quick:
        return runs
    if size < 50000:
        return 3 * runs
    return runs if size < 1000000 else min(runs, 3)


def mib(kib):
    return "%5.1f MiB" % (kib / 1024)


class Verdicts:
    """The targets' lines, PASS or MISS, gathered for the end."""

    def __init__(self):
        self.lines = []
        self.passed = self.missed = 0

    def check(self, ok, text):
        self.lines.append("  %s  %s" % ("PASS" if ok else "MISS", text))
        if ok:
            self.passed += 1
        else:
            self.missed += 1

    def info(self, text):
        self.lines.append("  ----  " + text)


def size_rows(storages, sizes, binary, runs, quick, verdicts):
    """The main table: each size in every storage, the storages' rows side
    by side and their rounds taken in turn."""
    print("\nwhole trees, ~%d lines a directory, half of them lower case on "
          "disk:" % LINES_PER_DIR)
    print("%9s %5s  %-7s %8s %8s %8s %8s %6s %8s %6s %9s"
          % ("lines", "dirs", "storage", "lines/s", "us/line", "find", "new",
             "ratio", "replace", "ratio", "max RSS"))
    rows = {s.name: [] for s in storages}
    for size in sizes:
        dirs = max(1, min(MAX_DIRS, size // LINES_PER_DIR))
        jobs = []
        for s in storages:
            tree = Tree(s, "t%d" % size, make_tree.flat_layout(size, dirs))
            jobs.append(Job(s, tree, binary))
        measure(jobs, rounds(runs, size, quick))
        for job in jobs:
            slower = max(job.median("new"), job.median("replace"))
            print("%9d %5d  %-7s %8.0f %8.3f %7.3fs %7.3fs %5.2fx %7.3fs "
                  "%5.2fx %9s"
                  % (job.lines, job.tree.dirs, job.storage.name,
                     job.lines / slower, slower / job.lines * 1e6,
                     job.median("find"), job.median("new"),
                     job.vs_find("new"), job.median("replace"),
                     job.vs_find("replace"), mib(job.rss)), flush=True)
            rows[job.storage.name].append(job)
            job.tree.remove()
    print("  (lines/s and us/line: the slower of new and replacing)")

    for s in storages:
        for job in rows[s.name]:
            where = "%s lines, %s" % (format(job.lines, ","), s.name)
            r = job.vs_find("new")
            verdicts.check(r <= NEW_VS_FIND, "new listings / find, %s: %.2f "
                           "(<= %.1f)" % (where, r, NEW_VS_FIND))
            r = job.vs_find("replace")
            if s.fstype == "tmpfs":
                verdicts.check(r <= REPLACE_VS_FIND_RAM, "replacing / find, %s: "
                               "%.2f (<= %.1f)" % (where, r, REPLACE_VS_FIND_RAM))
            else:
                verdicts.info("replacing / find, %s: %.2f (no target on disk%s)"
                              % (where, r, "; mounted with discard, each rename "
                                 "that frees a listing waits for the disk"
                                 if s.discard else ""))
    for s in storages:
        jobs = rows[s.name]
        first, last = jobs[0], jobs[-1]
        if len(jobs) > 1:
            new = last.per_line("new") / first.per_line("new")
            rep = last.per_line("replace") / first.per_line("replace")
            verdicts.check(max(new, rep) <= GROWTH, "per line at %s / at %s "
                           "lines, %s: new %.2f, replacing %.2f (<= %.1f)"
                           % (format(last.lines, ","), format(first.lines, ","),
                              s.name, new, rep, GROWTH))
            peaks = [j.rss for j in jobs]
            verdicts.check(max(peaks) <= FLAT * min(peaks), "peak memory flat "
                           "from %s to %s directories, %s: %.1f to %.1f MiB "
                           "(largest <= %.2f x smallest)"
                           % (format(first.tree.dirs, ","),
                              format(last.tree.dirs, ","), s.name,
                              min(peaks) / 1024, max(peaks) / 1024, FLAT))
    return [j for s in storages for j in rows[s.name]]


def case_blind_rows(storages, binary, runs, quick, verdicts):
    """A big directory against 200-file ones holding the same lines, every
    name on disk in lower case and in upper case in FILES.BBS.  New
    listings only: replacing 100 listings against one would hide the
    lookup's cost."""
    print("\ncase-blind lookup (FILES.BBS upper case, disk lower case), new "
          "listings:")
    print("  %-7s %-28s %8s %6s %9s" % ("storage", "directories", "us/line",
                                         "ratio", "max RSS"))
    jobs = []
    for s in storages:
        for big in (20000, 50000):
            pair = []
            for name, sizes in (("big%d" % big, [big]),
                                ("small%d" % big, [200] * (big // 200))):
                layout = make_tree.flat_layout(big, len(sizes), lower_share=1.0,
                                               sizes=sizes)
                tree = Tree(s, name, layout, offline=0.0)
                pair.append(Job(s, tree, binary, with_find=False,
                                replacing=False))
            measure(pair, rounds(runs, big, quick))
            ratio = per_line_ratio(pair[0], pair[1], "new")
            for job, label, shown in ((pair[0], "1 of %s files" % format(big, ","),
                                       "%5.2fx" % ratio),
                                      (pair[1], "%d of 200 files" % (big // 200),
                                       "")):
                print("  %-7s %-28s %8.3f %6s %9s"
                      % (s.name, label, job.per_line("new") * 1e6, shown,
                         mib(job.rss)), flush=True)
                job.tree.remove()
            verdicts.check(ratio <= CASE_BLIND, "case-blind, 1 directory of %s "
                           "files / 200-file ones per line, %s: %.2f (<= %.0f)"
                           % (format(big, ","), s.name, ratio, CASE_BLIND))
            jobs += pair
    return jobs


def image_rows(storages, binary, runs, quick, verdicts):
    """Plain ISO 9660 images of the same lines in 200 and in 2,000
    directories, each beside the tree it was made from.  The trees' files
    are empty and named as ISO 9660 allows, so tree and image hold the
    same entries; find cannot look into an image, so there is no
    baseline."""
    lines = 20000 if quick else 100000
    few, many = lines // 500, lines // 50
    if not shutil.which("genisoimage"):
        print("\n(no genisoimage: the image rows are left out)")
        return []
    print("\nimage files (plain ISO 9660) against the trees they were made "
          "from, %s lines:" % format(lines, ","))
    print("  %-7s %-8s %5s %8s %8s %8s %8s %9s"
          % ("storage", "source", "dirs", "new", "us/line", "replace",
             "us/line", "max RSS"))
    jobs = []
    for s in storages:
        by = {}
        for dirs in (few, many):
            layout = make_tree.flat_layout(lines, dirs, lower_share=0.0)
            tree = Tree(s, "img%d" % dirs, layout, for_image=True)
            image = tree.image()
            by[dirs] = (Job(s, tree, binary, with_find=False),
                        Job(s, tree, binary, root=image, with_find=False))
        pairs = [j for dirs in (few, many) for j in by[dirs]]
        measure(pairs, rounds(runs, lines, quick))
        for dirs in (few, many):
            for job, label in zip(by[dirs], ("tree", "image")):
                print("  %-7s %-8s %5d %7.3fs %8.3f %7.3fs %8.3f %9s"
                      % (s.name, label, dirs, job.median("new"),
                         job.per_line("new") * 1e6, job.median("replace"),
                         job.per_line("replace") * 1e6, mib(job.rss)),
                      flush=True)
        img_few, img_many = by[few][1], by[many][1]
        new = per_line_ratio(img_many, img_few, "new")
        rep = per_line_ratio(img_many, img_few, "replace")
        verdicts.check(max(new, rep) <= IMAGE_DIRS, "image, %s / %s directories "
                       "per line, %s: new %.2f, replacing %.2f (<= %.1f)"
                       % (format(many, ","), few, s.name, new, rep, IMAGE_DIRS))
        for dirs in (few, many):
            tree_job, image_job = by[dirs]
            new = per_line_ratio(image_job, tree_job, "new")
            rep = per_line_ratio(image_job, tree_job, "replace")
            verdicts.check(max(new, rep) <= IMAGE_VS_TREE, "image / the tree it "
                           "was made from per line, %s directories, %s: new "
                           "%.2f, replacing %.2f (<= %.1f)"
                           % (format(dirs, ","), s.name, new, rep, IMAGE_VS_TREE))
        peaks = [img_few.rss, img_many.rss]
        verdicts.check(max(peaks) <= FLAT * min(peaks), "peak memory flat, image "
                       "of %d to %s directories, %s: %.1f to %.1f MiB (largest "
                       "<= %.2f x smallest)"
                       % (few, format(many, ","), s.name, min(peaks) / 1024,
                          max(peaks) / 1024, FLAT))
        for dirs in (few, many):
            jobs += by[dirs]
            by[dirs][0].tree.remove()
    return jobs


def listing_names(directory):
    """The listings in `directory`: every file but the record zentraf
    keeps beside them, which names a tree and an image each its own way."""
    return [n for n in os.listdir(directory) if n != ".zentraf-listings"]


def same_output(a, b):
    """Whether the jobs `a` and `b` left the same listings, byte for byte,
    and wrote the same screen copy; a line naming the first difference
    when not."""
    names = sorted(listing_names(a.listings))
    if names != sorted(listing_names(b.listings)):
        return "they wrote listings of other names"
    for name in names:
        if not filecmp.cmp(os.path.join(a.listings, name),
                           os.path.join(b.listings, name), shallow=False):
            return "listing %s differs" % name
    if not filecmp.cmp(a.stdout, b.stdout, shallow=False):
        return "the screen copies differ"
    return None


def against_floor(ours, low, n, what):
    """Checks that zentraf's job `ours` and the floor's job `low` write the
    same listings and the same screen copy, new and then replacing, before
    anything is timed; then times them in turn for `n` rounds.  The median
    of the rounds' ratios ours / floor, for each of new and replacing."""
    for kind in ours.kinds:
        for job in (ours, low):
            job.convert(fresh=kind == "new")
        differs = same_output(ours, low)
        if differs:
            sys.exit("%s, %s: %s" % (what, kind, differs))
    measure([ours, low], n)
    return {kind: statistics.median(z / f for z, f in
                                    zip(ours.samples[kind], low.samples[kind]))
            for kind in ours.kinds}


def floor_target(storage):
    return FLOOR_RAM if storage.fstype == "tmpfs" else FLOOR_DISK


def floor_line(verdicts, what, storage, ratio, ours, low):
    """The row of a pair against a floor, and its verdict."""
    print("  %-7s %-34s %7.3fs %7.3fs %5.2fx %7.3fs %7.3fs %5.2fx %9s"
          % (storage.name, what, ours.median("new"), low.median("new"),
             ratio["new"], ours.median("replace"), low.median("replace"),
             ratio["replace"], mib(ours.rss)), flush=True)
    target = floor_target(storage)
    verdicts.check(max(ratio.values()) <= target, "%s / floor, %s: new %.2f, "
                   "replacing %.2f (<= %.2f)" % (what, storage.name, ratio["new"],
                                                 ratio["replace"], target))


def floor_header(title):
    print("\n" + title)
    print("  %-7s %-34s %8s %8s %6s %8s %8s %6s %9s"
          % ("storage", "tree", "new", "floor", "ratio", "replace", "floor",
             "ratio", "max RSS"))


def tree_floor_rows(storages, binary, floor, sizes, runs, quick, verdicts):
    """zentraf on trees against tree_floor.c, the least a program must do
    to write the same listings: read each directory once into a hash of
    its names, read each list in one call, look at each named file with
    one fstatat relative to its directory, write each listing once under a
    temporary name renamed over the final one, and the same bytes to
    standard output.  Flat trees of every size and of 200 to 20,000
    directories, and nested trees with -r whose directory names are all
    distinct (the floor gives no listing a name of its own), new and
    replacing, in every storage.  Before anything is timed, both programs'
    listings and screen copies must be the same bytes."""
    if not floor:
        print("\n(no tree floor: the tree floor rows are left out)")
        return []
    if quick:
        flat = [(size, max(1, size // LINES_PER_DIR)) for size in sizes] + \
            [(20000, 400), (20000, 4000)]
        nested = [NESTED_DIRS]
    else:
        flat = [(size, max(1, min(MAX_DIRS, size // LINES_PER_DIR)))
                for size in sizes] + [(100000, 2000), (100000, FLOOR_DIRS)]
        nested = [NESTED_DIRS, FLOOR_DIRS]
    flat = sorted(set(flat))
    floor_header("trees against a floor program of our own:")
    jobs = []
    for s in storages:
        shapes = [("flat", lines, dirs) for lines, dirs in flat] + \
            [("nested", 0, dirs) for dirs in nested]
        for shape, lines, dirs in shapes:
            if shape == "flat":
                layout = make_tree.flat_layout(lines, dirs)
                options = []
            else:
                layout = make_tree.nested_layout(dirs, unique=True)
                options = ["-r"]
            tree = Tree(s, "tf-%s-%d-%d" % (shape, lines, dirs), layout)
            what = "%s lines in %s directories%s" % (
                format(tree.lines, ","), format(tree.dirs, ","),
                ", nested, -r" if options else "")
            ours = Job(s, tree, binary, options=options, with_find=False)
            low = Job(s, tree, floor, options=options, with_find=False)
            n = runs if quick or tree.lines >= 1000000 else 3 * runs
            ratio = against_floor(ours, low, n, what)
            floor_line(verdicts, what, s, ratio, ours, low)
            tree.remove()
            jobs.append(ours)
    return jobs


def image_floor_rows(storages, binary, floor, runs, quick, verdicts):
    """zentraf on plain ISO 9660 images against image_floor.c, the least
    a program must do to write the same listings: read the volume
    descriptor, each directory's extent and each list, find each file
    through a hash of its directory's names, write each listing under a
    temporary name renamed over the final one, and the same bytes to
    standard output.  In RAM only, where nothing but the work itself is
    timed.  Before anything is timed, both programs' listings and screen
    copies, new and replacing, must be the same bytes."""
    shapes = [(20000, 40), (20000, 400), (20000, 4000)] if quick else \
        [(100000, 200), (100000, 2000), (100000, 20000), (1000000, 2000)]
    ram = [s for s in storages if s.fstype == "tmpfs"]
    if not floor or not shutil.which("genisoimage") or not ram:
        print("\n(no image floor, genisoimage or RAM storage: the image floor "
              "rows are left out)")
        return []
    floor_header("image files (plain ISO 9660) against a floor program of our "
                 "own, in RAM:")
    jobs = []
    for s in ram:
        for lines, dirs in shapes:
            tree = Tree(s, "floor%d-%d" % (lines, dirs),
                        make_tree.flat_layout(lines, dirs, lower_share=0.0),
                        for_image=True)
            image = tree.image()
            shutil.rmtree(tree.root)  # only the image is read
            ours = Job(s, tree, binary, root=image, with_find=False)
            low = Job(s, tree, floor, root=image, with_find=False)
            what = "image, %s lines in %s directories" % (format(lines, ","),
                                                          format(dirs, ","))
            # Two programs a few percent apart, each run well under a
            # second: the median of many paired rounds, so that one round
            # disturbed by the machine does not decide the row.
            ratio = against_floor(ours, low, runs if quick else 3 * runs, what)
            floor_line(verdicts, what, s, ratio, ours, low)
            tree.remove()
            jobs.append(ours)
    return jobs


def nested_rows(storages, binary, runs, quick, verdicts):
    """A nested tree converted with -r against the same lists as
    top-level directories converted without it, each against find over
    its own tree."""
    layout = make_tree.nested_layout(NESTED_DIRS)
    flat = make_tree.flat_copy(layout)
    print("\nnested tree (depths 1 to 5) with -r against the same lists in a "
          "flat tree:")
    print("  %-7s %-10s %5s %5s %6s %8s %8s %6s %8s %6s %9s"
          % ("storage", "layout", "dirs", "lists", "lines", "find", "new",
             "ratio", "replace", "ratio", "max RSS"))
    jobs = []
    for s in storages:
        nested = Job(s, Tree(s, "nested", layout), binary, options=["-r"])
        plain = Job(s, Tree(s, "flat", flat), binary)
        measure([nested, plain], rounds(runs, nested.lines, quick))
        for job, label in ((nested, "nested -r"), (plain, "flat")):
            print("  %-7s %-10s %5d %5d %6d %7.3fs %7.3fs %5.2fx %7.3fs %5.2fx "
                  "%9s" % (s.name, label, job.tree.dirs, job.tree.lists,
                           job.lines, job.median("find"), job.median("new"),
                           job.vs_find("new"), job.median("replace"),
                           job.vs_find("replace"), mib(job.rss)), flush=True)
            job.tree.remove()
        new = per_line_ratio(nested, plain, "new")
        rep = per_line_ratio(nested, plain, "replace")
        verdicts.check(max(new, rep) <= NESTED_VS_FLAT, "nested tree with -r / "
                       "flat walk per line, %s: new %.2f, replacing %.2f "
                       "(<= %.1f)" % (s.name, new, rep, NESTED_VS_FLAT))
        # find pays for the levels between the lists too: the same ratio
        # with each side taken against find over its own tree.
        verdicts.info("nested tree with -r / flat walk, each against find over "
                      "its own tree, %s: new %.2f, replacing %.2f"
                      % (s.name, nested.vs_find("new") / plain.vs_find("new"),
                         nested.vs_find("replace") / plain.vs_find("replace")))
        jobs += [nested, plain]
    return jobs


def auto_rows(storages, binary, runs, quick, verdicts):
    """One tree of column-17 lists read with a column of auto and with 17,
    taking turns: what finding each list's layout costs.  Both must write
    the same listings."""
    lines = AUTO_LINES // 10 if quick else AUTO_LINES
    print("\ncolumn auto against 17 on the same %s lines in %d directories:"
          % (format(lines, ","), lines // LINES_PER_DIR))
    print("  %-7s %-6s %8s %8s %6s %9s" % ("storage", "column", "new",
                                           "replace", "ratio", "max RSS"))
    jobs = []
    for s in storages:
        tree = Tree(s, "auto", make_tree.flat_layout(lines, lines // LINES_PER_DIR))
        auto = Job(s, tree, binary, with_find=False, desc_col="auto")
        fixed = Job(s, tree, binary, with_find=False)
        measure([auto, fixed], rounds(runs, lines, quick))
        for name in listing_names(fixed.listings):
            with open(os.path.join(fixed.listings, name), "rb") as a, \
                    open(os.path.join(auto.listings, name), "rb") as b:
                if a.read() != b.read():
                    sys.exit("auto and %s differ on listing %s" % (DESC_COL, name))
        ratio = max(per_line_ratio(auto, fixed, "new"),
                    per_line_ratio(auto, fixed, "replace"))
        for job, shown in ((auto, "%5.2fx" % ratio), (fixed, "")):
            print("  %-7s %-6s %7.3fs %7.3fs %6s %9s"
                  % (s.name, job.desc_col, job.median("new"),
                     job.median("replace"), shown, mib(job.rss)), flush=True)
        tree.remove()
        verdicts.check(ratio <= AUTO_VS_FIXED, "column auto / %s per line, %s: "
                       "%.2f, the same listings (<= %.1f)"
                       % (DESC_COL, s.name, ratio, AUTO_VS_FIXED))
        jobs += [auto, fixed]
    return jobs


class ArchiveTree:
    """A scratch disc made only of archives: `dirs` directories of
    `per_dir` archives each, three in four ZIP (deflated, FILE_ID.DIZ first
    in half of them and last in the rest) and one in four LZH (stored
    members), each beside a program and a document of 4 to 48 KiB."""

    def __init__(self, storage, name, dirs, per_dir):
        import random
        import zipfile
        self.base = os.path.join(storage.scratch, name)
        self.root = os.path.join(self.base, "cd")
        rng = random.Random(23)
        self.diz_bytes = 0  # what the floor must report it read
        for d in range(dirs):
            folder = os.path.join(self.root, "AREA%03d" % d)
            os.makedirs(folder)
            for i in range(per_dir):
                diz = "".join("Archive %d of area %d, line %d of its FILE_ID.DIZ\r\n"
                              % (i, d, n) for n in range(rng.randint(3, 10)))
                self.diz_bytes += len(diz)
                members = [("PROG.EXE", rng.randbytes(rng.randint(4096, 49152))),
                           ("DOC.TXT", (b"documentation " * 3500)[:rng.randint(4096, 49152)])]
                if i % 2:
                    members.append(("FILE_ID.DIZ", diz.encode()))
                else:
                    members.insert(0, ("FILE_ID.DIZ", diz.encode()))
                if i % 4 == 3:
                    with open(os.path.join(folder, "A%04d.LZH" % i), "wb") as f:
                        f.write(lzh_stored(members))
                    continue
                with zipfile.ZipFile(os.path.join(folder, "A%04d.ZIP" % i), "w",
                                     zipfile.ZIP_DEFLATED) as z:
                    for name, data in members:
                        z.writestr(name, data)
        self.lines = dirs * per_dir  # one entry a listing per archive
        self.diz_count = dirs * per_dir
        self.dirs = dirs
        self.lists = dirs            # listings expected

    def remove(self):
        shutil.rmtree(self.base)


class BombTree:
    """A directory of two decompression bombs: a ZIP whose FILE_ID.DIZ
    inflates to 256 MiB, and one with a 256 MiB member before a small
    FILE_ID.DIZ."""

    def __init__(self, storage, name):
        import zipfile
        self.base = os.path.join(storage.scratch, name)
        self.root = os.path.join(self.base, "cd")
        folder = os.path.join(self.root, "BOMBS")
        os.makedirs(folder)
        chunk = b"bomb " * 13107
        for archive, members in (("DIZ.ZIP", ("FILE_ID.DIZ",)),
                                 ("BEFORE.ZIP", ("BOMB.DAT", "FILE_ID.DIZ"))):
            with zipfile.ZipFile(os.path.join(folder, archive), "w",
                                 zipfile.ZIP_DEFLATED) as z:
                for member in members:
                    with z.open(member, "w", force_zip64=True) as out:
                        if member == "FILE_ID.DIZ" and len(members) > 1:
                            out.write(b"Defused\r\n")
                            continue
                        for _ in range((256 << 20) // len(chunk)):
                            out.write(chunk)
        self.lines = 2
        self.dirs = 1
        self.lists = 1
        # 64 KiB of the first description, all 9 bytes of the second
        self.diz_count, self.diz_bytes = 2, 64 * 1024 + len("Defused\r\n")

    def remove(self):
        shutil.rmtree(self.base)


def lzh_stored(members):
    """An LHA archive of stored (-lh0-) members under level-0 headers."""
    import struct

    table = []
    for n in range(256):
        for _ in range(8):
            n = (n >> 1) ^ 0xA001 if n & 1 else n >> 1
        table.append(n)

    def crc16(data):
        crc = 0
        for b in data:
            crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
        return crc

    out = b""
    for name, data in members:
        head = (b"-lh0-" + struct.pack("<IIHHBBB", len(data), len(data), 0x6000,
                                       (13 << 9) | (1 << 5) | 15, 0x20, 0, len(name))
                + name.encode() + struct.pack("<H", crc16(data)))
        out += bytes([len(head), sum(head) & 0xFF]) + head + data
    return out + b"\0"


class FloorJob(Job):
    """zentraf -r --all-files --diz on a disc of archives (the tree, or
    `root`, an image of it), with the floor (bench/diz_floor.c: look at
    each file of the tree, read each archive's FILE_ID.DIZ alone) timed in
    place of find.  The floor's count of descriptions and of their bytes
    must be what the tree holds, or the benchmark stops."""

    def __init__(self, storage, tree, binary, floor, root=None):
        super().__init__(storage, tree, binary, root=root,
                         options=["-r", "--all-files", "--diz"], replacing=False)
        self.floor = floor

    def find(self):
        os.sync()
        report = os.path.join(self.work, "floor")
        wall, _, code = spawn([self.floor, self.tree.root], report)
        if code != 0:
            sys.exit("diz_floor exited with status %d" % code)
        with open(report) as f:
            said = f.read().strip()
        want = "%d descriptions, %d bytes" % (self.tree.diz_count,
                                              self.tree.diz_bytes)
        if said != want:
            sys.exit("diz_floor read %r of %s, not %r" % (said, self.tree.root,
                                                          want))
        return wall


def diz_rows(storages, binary, runs, quick, verdicts):
    """Archive descriptions: a disc of archives only, converted with
    -r --all-files --diz, against the floor that reads just the DIZ of
    each."""
    floor = os.path.join(os.path.dirname(TIMER), "diz_floor")
    if not os.access(floor, os.X_OK):
        print("\n(no diz_floor: zlib's header is missing; the archive row is "
              "left out)")
        return []
    dirs, per_dir = (10, 50) if quick else (20, 100)
    print("\ndisc of %d archives in %d directories, -r --all-files --diz "
          "against reading each FILE_ID.DIZ alone:" % (dirs * per_dir, dirs))
    print("  %-7s %8s %8s %6s %9s" % ("storage", "floor", "zentraf", "ratio",
                                      "max RSS"))
    jobs = []
    for s in storages:
        tree = ArchiveTree(s, "archives", dirs, per_dir)
        job = FloorJob(s, tree, binary, floor)
        pair = [job]
        if shutil.which("genisoimage"):
            image = os.path.join(tree.base, "cd.iso")
            subprocess.run(["genisoimage", "-quiet", "-o", image, tree.root], check=True)
            pair.append(FloorJob(s, tree, binary, floor, root=image))
        measure(pair, rounds(runs, 1000, quick))
        for one, label in zip(pair, ("", "  (image)")):
            print("  %-7s %7.3fs %7.3fs %5.2fx %9s%s"
                  % (s.name, one.median("find"), one.median("new"),
                     one.vs_find("new"), mib(one.rss), label), flush=True)
        verdicts.check(job.vs_find("new") <= DIZ_VS_FLOOR,
                       "archive descriptions / reading each DIZ alone, %s: "
                       "%.2f (<= %.2f)" % (s.name, job.vs_find("new"),
                                           DIZ_VS_FLOOR))
        if len(pair) > 1:
            verdicts.info("archive descriptions from an image of the disc / the "
                          "floor on its tree, %s: %.2f" % (s.name, pair[1].vs_find("new")))
        tree.remove()
        jobs += pair
    # Bombs: what they cost in time and memory (the peak is checked with
    # every other run's).
    s = storages[0]
    bombs = FloorJob(s, BombTree(s, "bombs"), binary, floor)
    measure([bombs], 2)
    print("  %-7s %7.3fs %7.3fs %5s %9s  (two bombs of 256 MiB)"
          % (s.name, bombs.median("find"), bombs.median("new"), "",
             mib(bombs.rss)), flush=True)
    verdicts.check(bombs.median("new") <= 1.0, "two decompression bombs of "
                   "256 MiB: %.3fs, %s (<= 1 s)" % (bombs.median("new"),
                                                  mib(bombs.rss).strip()))
    bombs.tree.remove()
    jobs.append(bombs)
    return jobs


def on_signal(signum, _frame):
    sys.exit(128 + signum)  # through the clean-up below


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("timed_run", help="the built bench/timed_run.cc")
    parser.add_argument("zentraf")
    parser.add_argument("--quick", action="store_true",
                        help="small sizes and 2 rounds, to iterate in a minute")
    parser.add_argument("--storage", default="disk,ram",
                        help="where the scratch trees go: disk ($TMPDIR or "
                        "/tmp), ram (/dev/shm), or both (default disk,ram)")
    parser.add_argument("--sizes", help="lines of the whole trees (default "
                        "10000,100000,1000000; quick: 10000,100000)")
    parser.add_argument("--image-floor", help="the built bench/image_floor.c, "
                        "for the image floor rows (bench/run passes it)")
    parser.add_argument("--tree-floor", help="the built bench/tree_floor.c, "
                        "for the tree floor rows (bench/run passes it)")
    parser.add_argument("--runs", type=int, help="timed rounds (default 5, "
                        "three times as many below 50,000 lines, at most 3 from "
                        "1,000,000 on; quick: 2)")
    args = parser.parse_args()
    global TIMER
    TIMER = os.path.abspath(args.timed_run)
    binary = os.path.abspath(args.zentraf)
    image_floor = os.path.abspath(args.image_floor) if args.image_floor else None
    tree_floor = os.path.abspath(args.tree_floor) if args.tree_floor else None
    sizes = [int(s) for s in (args.sizes or ("10000,100000" if args.quick else
                                             "10000,100000,1000000")).split(",")]
    runs = args.runs or (2 if args.quick else 5)
    storages, notes = pick_storages(
        [k.strip().lower() for k in args.storage.split(",") if k.strip()],
        max(sizes + [100000]))
    if not storages:
        sys.exit("no storage to run in")

    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)
    start = time.monotonic()
    verdicts = Verdicts()
    try:
        for s in storages:
            s.open()
        print("zentraf %s, desc_col %s" % (binary, DESC_COL))
        for s in storages:
            print("scratch %-5s %s in %s" % (s.name, s.label(), s.scratch))
        for note in notes:
            print("(%s)" % note)
        if args.quick:
            print("quick: %d rounds, sizes below the targets' own; for "
                  "iterating, not for the figures" % runs)
        else:
            print("medians of %d rounds (%d below 50,000 lines, %d from "
                  "1,000,000 on); every conversion once untimed first"
                  % (runs, 3 * runs, min(runs, 3)))
        jobs = size_rows(storages, sizes, binary, runs, args.quick, verdicts)
        jobs += case_blind_rows(storages, binary, runs, args.quick, verdicts)
        jobs += image_rows(storages, binary, runs, args.quick, verdicts)
        jobs += nested_rows(storages, binary, runs, args.quick, verdicts)
        jobs += tree_floor_rows(storages, binary, tree_floor, sizes, runs,
                                args.quick, verdicts)
        jobs += image_floor_rows(storages, binary, image_floor, runs,
                                 args.quick, verdicts)
        jobs += auto_rows(storages, binary, runs, args.quick, verdicts)
        plain = list(jobs)
        jobs += diz_rows(storages, binary, runs, args.quick, verdicts)
        hostile_images.rows(storages[0].scratch, binary, spawn, verdicts.check)

        worst = max(jobs, key=lambda j: j.rss)
        verdicts.check(worst.rss <= PEAK_KIB, "peak memory of every run: %.1f "
                       "MiB, on %s lines (tree %s, %s) (<= %d MiB)"
                       % (worst.rss / 1024, format(worst.lines, ","),
                          os.path.basename(worst.tree.base), worst.storage.name,
                          PEAK_KIB // 1024))
        worst = max(plain, key=lambda j: j.rss)
        verdicts.check(worst.rss < FLOOR_PEAK_KIB, "peak memory without "
                       "--diz: %.1f MiB, on %s lines (tree %s, %s) (< %d MiB)"
                       % (worst.rss / 1024, format(worst.lines, ","),
                          os.path.basename(worst.tree.base), worst.storage.name,
                          FLOOR_PEAK_KIB // 1024))
        print("\ntargets:")
        print("\n".join(verdicts.lines))
        took = time.monotonic() - start
        print("\n%d PASS, %d MISS; %dm%02ds" % (verdicts.passed, verdicts.missed,
                                              took // 60, took % 60))
    finally:
        # A run cut short by a signal may still be writing into the scratch.
        if CHILD:
            try:
                os.waitpid(CHILD, 0)
            except ChildProcessError:
                pass
        for s in storages:
            s.close()


if __name__ == "__main__":
    main()
