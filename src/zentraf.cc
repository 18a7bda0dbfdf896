// SPDX-License-Identifier: GPL-3.0-or-later
#include "zentraf.h"

#include <getopt.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "areas_file.h"
#include "dir_lists.h"
#include "dos_names.h"
#include "flat_table.h"
#include "platform/dos_find.h"
#include "platform/dos_rules.h"
#include "platform/dos_screen.h"
#include "platform/dos_text.h"
#include "platform/failure.h"
#include "platform/replace_file.h"

namespace {

const char usage_text[] =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
    "\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n";

const char options_text[] =
    "  -r, --recursive  convert the FILES.BBS of every directory below the root\n"
    "      --rows N     at most N rows per description, 0 for no limit (default 3)\n"
    "      --areas FILE also write FILE: a line per listing, for the board's setup\n"
    "      --lists LIST the list files to look for, comma-separated, the first\n"
    "                   one found is read (default FILES.BBS)\n"
    "      --diz        empty descriptions from the archives' FILE_ID.DIZ or DESC.SDI\n"
    "      --all-files  a directory without a list gets a listing of all its files\n"
    "  -q, --quiet      no screen copy of the listings, only the messages\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n";

// Longer paths cannot be opened on the machine's own trees either; an
// image deeper than that is taken for damaged.
constexpr size_t max_path = 4096;

enum exit_status { exit_ok = 0, exit_usage = 1, exit_undone = 2 };

// What the command line asks for.
struct settings {
  bool recursive = false;
  bool quiet = false;
  size_t rows = max_rows;
  std::string cd_drv;  // the root followed by "/"
  std::string pcbdir;  // listing file prefix
  int desc_col = 0;
  std::string areas;   // the areas file, "" for none
  list_choice lists;
};

// What convert_dir() needs of a directory: its path below the root, its
// listing's name and, with --areas, its title.
struct walk_step {
  std::string rel;
  std::string_view listing;
  std::string_view title;
};

// One directory the survey found, in walk order.  Its name lies in the
// plan's `names`, its path is formed from its parents' when needed: a disc
// may have tens of thousands of directories, so each costs these few
// bytes, not strings of its own.
struct dir_node {
  static constexpr uint32_t top = UINT32_MAX;  // the parent of a top-level directory
  uint32_t parent;      // the parent's place in the plan, or top
  uint32_t name_at;     // in walk_plan::names
  uint16_t name_size;   // a name has at most 255 bytes
  bool has_list = false;    // with -r, whether it holds a list
  bool unreadable = false;  // the directories in it could not be read
};

// The whole walk, surveyed before anything is converted.
struct walk_plan {
  std::string names;                // every directory's own name, back to back
  std::vector<dir_node> dirs;       // in walk order: each before those below it
  std::vector<std::string> titles;  // with --areas, one for each of `dirs`
  std::vector<std::string> listings;  // with -r, one for each of `dirs`
  bool root_unreadable = false;

  std::string_view name(const dir_node& d) const { return {names.data() + d.name_at, d.name_size}; }

  // The path below the root of dirs[i], "/" between the names.
  void rel(uint32_t i, std::string* out) const {
    out->clear();
    std::vector<uint32_t> chain;
    for (uint32_t at = i; at != dir_node::top; at = dirs[at].parent) chain.push_back(at);
    for (size_t k = chain.size(); k-- > 0;) {
      out->append(name(dirs[chain[k]]));
      if (k) *out += '/';
    }
  }
};

// A directory walked into: its device and inode (or image and block).
struct dir_identity {
  uint64_t dev;
  uint64_t ino;
};

// What one run carries from directory to directory.
struct run {
  settings set;
  int status = exit_ok;
  bool stopped = false;  // a listing could not be created or written
  size_t listings = 0;   // listings written
  flat_table<dir_identity, bool> visited;  // directories walked into
  std::vector<area> areas;  // with --areas, one for each listing written
  search_context search;    // every search of the run, and the caches they share
  text_buffers buffers;     // the buffers of the list and listing closed last
};

enum class parsed { run, usage, help, version };
parsed parse_args(int argc, char** argv, settings* set);
void mark_root(run& r);
void walk(run& r);
bool convert_dir(run& r, const walk_step& step);
bool areas_ready(run& r);
void write_areas(run& r);
int finish(run& r);

// Every message of the utility goes to the screen, as a sysop watching the
// run expects to see it among the listings.
void message(std::string_view text) { write_message(text); }

}  // namespace

// The command line: options, then the CD-ROM root, the listing prefix and
// the description column, each used as given.
int zentraf_main(int argc, char** argv) {
  run r;
  switch (parse_args(argc, argv, &r.set)) {
    case parsed::usage:
      message(usage_text);
      screen().flush();
      return exit_usage;
    case parsed::help:
      write_plain_stdout(std::string(usage_text) + options_text);
      return exit_ok;
    case parsed::version:
      write_plain_stdout("zentraf " ZENTRAF_VERSION "\n");
      return exit_ok;
    case parsed::run:
      break;
  }
  install_cleanup_handlers();
  if (!areas_ready(r)) return finish(r);
  if (r.set.recursive) mark_root(r);
  walk(r);
  if (r.status == exit_ok && r.listings == 0) {
    message("Error: nothing to convert in " + r.set.cd_drv + "\n");
    r.status = exit_undone;
  }
  write_areas(r);
  return finish(r);
}

bool parse_desc_col(const char* arg, int* desc_col) {
  if (std::string_view(arg) == "auto") {
    *desc_col = desc_col_auto;
    return true;
  }
  const char* p = arg;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32767) return false;
  }
  if (negative && value != 0) return false;
  *desc_col = static_cast<int>(value);
  return true;
}

namespace {

// A whole number from 0 to 32767 and nothing else.
bool parse_rows(const char* arg, size_t* rows) {
  if (*arg == '\0') return false;
  size_t value = 0;
  for (const char* p = arg; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<size_t>(*p - '0');
    if (value > 32767) return false;
  }
  *rows = value;
  return true;
}

// Options stand before the three arguments ("+": the first argument ends
// them, so a column such as -1 is never taken for one), "--" ends them too.
parsed parse_args(int argc, char** argv, settings* set) {
  static const struct option longopts[] = {
      {"recursive", no_argument, nullptr, 'r'}, {"rows", required_argument, nullptr, 'R'},
      {"quiet", no_argument, nullptr, 'q'},     {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},   {"areas", required_argument, nullptr, 'A'},
      {"lists", required_argument, nullptr, 'L'}, {"diz", no_argument, nullptr, 'D'},
      {"all-files", no_argument, nullptr, 'F'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // a wrong option gets the usage text, not getopt's own words
  optind = 1;
  bool help = false, version = false;
  for (int opt; (opt = getopt_long(argc, argv, "+rqhV", longopts, nullptr)) != -1;) {
    switch (opt) {
      case 'r': set->recursive = true; break;
      case 'q': set->quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'A': set->areas = optarg; break;
      case 'D': set->lists.diz = true; break;
      case 'F': set->lists.all_files = true; break;
      case 'L':
        if (!parse_list_names(optarg, &set->lists.names)) return parsed::usage;
        break;
      case 'R':
        if (!parse_rows(optarg, &set->rows)) return parsed::usage;
        break;
      default: return parsed::usage;
    }
  }
  if (help) return parsed::help;
  if (version) return parsed::version;
  if (argc - optind != 3 || !parse_desc_col(argv[optind + 2], &set->desc_col))
    return parsed::usage;
  set->cd_drv = std::string(argv[optind]) + "/";
  set->pcbdir = argv[optind + 1];
  return parsed::run;
}

// The root counts as walked into, so that a link or record leading back to
// it is passed over like any directory met again.
void mark_root(run& r) {
  ffblk self;
  if (findfirst(r.search, r.set.cd_drv + ".", &self, FA_DIREC | FA_HIDDEN) == 0)
    r.visited.insert({self.ff_dev, self.ff_ino});
}

// A subdirectory the walk takes: its name, already in the plan's names,
// and whether it is a symbolic link.
struct subdir {
  uint32_t name_at;
  uint16_t name_size;
  bool link;
};

// The subdirectories of `rel` (a path below the root, "" or ending in
// "/") that the walk takes, in the order the directory holds them: plain
// directories only, each once.  With -r a symbolic link below the top
// level is passed over, since through it the walk would leave the disc;
// one at the top level is kept, to be converted but not walked into, and
// takes no directory's place in `visited`.  Read before any is converted,
// so that no search stays open while a listing is written.  A name is
// taken only if it can stand in a path and in a listing's name; it is
// appended to `names`.  False, with the message to give in `error`, when
// the directory cannot be read.
bool list_dirs(run& r, const std::string& rel, std::string* names, std::vector<subdir>* dirs) {
  std::string path = r.set.cd_drv + rel;
  ffblk dir;
  int done = path.size() > max_path ? -1 : findfirst(r.search, path + "*.*", &dir, FA_DIREC, FA_DIREC);
  for (; done == 0; done = findnext(&dir)) {
    if (dir.ff_attrib != FA_DIREC || !plain_name(dir.ff_name)) continue;
    if (r.set.recursive && dir.ff_link && !rel.empty()) continue;
    if (r.set.recursive && !dir.ff_link && !r.visited.insert({dir.ff_dev, dir.ff_ino}))
      continue;
    dirs->push_back({static_cast<uint32_t>(names->size()), static_cast<uint16_t>(dir.ff_name.size()),
                     dir.ff_link});
    names->append(dir.ff_name);
  }
  // Too deep a path, or a search that ended on an error, not the last entry.
  if (path.size() > max_path || dir.ff_failure.what() != failure::kind::no_more) {
    r.status = exit_undone;
    return false;
  }
  return true;
}

// The message for the directory `rel` whose directories could not be read.
std::string unreadable_message(const run& r, const std::string& rel) {
  return "Error: cannot read directory " + r.set.cd_drv + rel + "\n";
}

// True when the directory `rel` holds an entry named as one of its lists,
// which convert_dir() then opens or says why it cannot, or with
// --all-files a file to list.  Its search reads the directory into the
// run's index, which list_dirs() then takes its names from.
bool holds_list(run& r, const std::string& rel) {
  return dir_holds_list(r.search, r.set.cd_drv + rel + "/", r.set.lists);
}

// The first part of the walk: the directories of `rel` (below the node
// `parent`) in the order it holds them, and with -r each followed by the
// directories below it, appended to `plan`, but never those reached
// through a symbolic link.  `rel` is "" or ends in "/"; it is extended and
// cut back on the way down.  Nothing is converted yet, because with -r a
// directory's listing name depends on every other directory the run
// converts; what this part has to say waits in the plan for its turn.
void survey(run& r, uint32_t parent, std::string& rel, walk_plan* plan) {
  std::vector<subdir> dirs;
  if (!list_dirs(r, rel, &plan->names, &dirs)) {
    if (parent == dir_node::top)
      plan->root_unreadable = true;
    else
      plan->dirs[parent].unreadable = true;
    return;
  }
  std::vector<std::string> titles;
  if (!r.set.areas.empty()) {
    std::vector<std::string> names;
    for (const subdir& d : dirs) names.emplace_back(plan->names, d.name_at, d.name_size);
    titles = dir_titles(r.search, r.set.cd_drv + rel, names, rel.empty());
  }
  size_t rel_size = rel.size();
  for (size_t i = 0; i < dirs.size(); ++i) {
    rel.append(plan->names, dirs[i].name_at, dirs[i].name_size);
    auto self = static_cast<uint32_t>(plan->dirs.size());
    plan->dirs.push_back({parent, dirs[i].name_at, dirs[i].name_size});
    if (!titles.empty()) plan->titles.push_back(std::move(titles[i]));
    if (r.set.recursive) plan->dirs.back().has_list = holds_list(r, rel);
    if (r.set.recursive && !dirs[i].link) {
      rel += '/';
      survey(r, self, rel, plan);
    }
    rel.resize(rel_size);
  }
}

// With -r, every listing gets a DOS name, given once all are known.  The
// paths are formed for the naming alone, back to back in one string.
void name_listings(walk_plan* plan) {
  std::string paths, rel;
  std::vector<size_t> ends;
  for (uint32_t i = 0; i < plan->dirs.size(); ++i) {
    plan->rel(i, &rel);
    paths += rel;
    ends.push_back(paths.size());
  }
  std::vector<named_dir> dirs;
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
    dirs.push_back({std::string_view(paths).substr(start, ends[i] - start), plan->dirs[i].has_list});
  plan->listings = dos_names(dirs);
}

// The walk: the directories in walk order, each converted, or its message
// given.  Below a directory that turns out unreadable nothing is
// converted, so that it is not reported twice: the directories below
// dirs[i] are those after it whose parent lies at i or later.  With -r a
// directory without a list is passed over at once, as convert_dir() would
// pass it over in silence, rather than read again.
void walk(run& r) {
  walk_plan plan;
  std::string rel;
  survey(r, dir_node::top, rel, &plan);
  if (plan.root_unreadable) {
    message(unreadable_message(r, ""));
    return;
  }
  if (r.set.recursive) name_listings(&plan);
  walk_step step;
  for (uint32_t i = 0; i < plan.dirs.size() && !r.stopped; ++i) {
    const dir_node& d = plan.dirs[i];
    plan.rel(i, &step.rel);
    step.listing = r.set.recursive ? std::string_view(plan.listings[i]) : plan.name(d);
    step.title = plan.titles.empty() ? std::string_view() : std::string_view(plan.titles[i]);
    if ((r.set.recursive && !d.has_list) || convert_dir(r, step)) {
      if (d.unreadable && !r.stopped) message(unreadable_message(r, step.rel + "/"));
      continue;
    }
    while (i + 1 < plan.dirs.size() && plan.dirs[i + 1].parent != dir_node::top &&
           plan.dirs[i + 1].parent >= i)
      ++i;
  }
}

// Converts the directory `rel` (a path below the root) into its listing
// file.  A listing that cannot be created or written stops the run.
// Returns false when the directory itself cannot be read, so that the walk
// does not go below it (and say so twice).
bool convert_dir(run& r, const walk_step& step) {
  const std::string& rel = step.rel;
  std::string dir_path = r.set.cd_drv + rel + "/";
  dir_list list = open_dir_list(r.search, dir_path, r.set.lists.names, &r.buffers);
  const std::string& filename = list.path;
  std::unique_ptr<text_in>& fileptr = list.in;
  failure why = list.why;
  std::vector<ffblk> all_files;
  if (!fileptr && r.set.lists.all_files && why.what() == failure::kind::absent)
    find_all_files(r.search, dir_path, r.set.lists.names, &all_files, &why);
  if (!fileptr && all_files.empty()) {
    if (why.what() == failure::kind::damaged) {  // a damaged directory of an image
      message("Error: cannot read directory " + dir_path + "\n");
      r.status = exit_undone;
      return false;
    }
    if (!r.set.recursive || why.what() != failure::kind::absent) {
      message("Error: cannot open input file " + filename + "\n");
      message("Skipping to next directory.\n");
    }
    return true;
  }

  if (step.listing.empty()) {
    message("Error: no DOS name is left for the listing of " + dir_path + "\n");
    r.status = exit_undone;
    return true;
  }
  std::string filename2 = r.set.pcbdir;
  filename2 += step.listing;
  std::unique_ptr<replace_file> fileptr2 = replace_file::create(filename2, &why, &r.buffers);
  if (!fileptr2 && why.what() == failure::kind::bad_name) {
    // This directory's listing alone cannot have that name; the others can.
    message("Error: cannot open output file " + filename2 + "\n");
    r.status = exit_undone;
    return true;
  }
  if (!fileptr2) {
    message("Error: cannot open output file\n");
    r.status = exit_undone;
    r.stopped = true;
    return true;
  }

  listing_out out{r.set.quiet ? nullptr : &screen(), &fileptr2->out(), r.set.rows};
  write_header(out);
  if (fileptr)
    convert_list(r.search, list, out, dir_path, r.set.desc_col, r.set.lists.diz);
  else
    convert_all_files(r.search, out, dir_path, all_files, r.set.lists.diz);

  if (fileptr && fileptr->failed()) {
    // A listing cut short by a bad disc would pass for a whole one; the
    // previous listing stays in place instead.
    message("Error: cannot read input file " + filename + "\n");
    r.status = exit_undone;
    return true;
  }
  if (!fileptr2->commit(&why)) {
    message("Error: cannot write output file " + filename2 + "\n");
    r.status = exit_undone;
    r.stopped = true;
    return true;
  }
  ++r.listings;
  if (!r.set.areas.empty())
    r.areas.push_back({filename2, rel, std::string(step.title), out.entries, out.offline});
  return true;
}

// Before anything is converted, whether the areas file can be created at
// all, so that a mistyped path does not cost a whole disc's run.
bool areas_ready(run& r) {
  failure why;
  if (r.set.areas.empty() || replace_file::create(r.set.areas, &why)) return true;
  message("Error: cannot open output file " + r.set.areas + "\n");
  r.status = exit_undone;
  return false;
}

// Replaces the areas file once the walk is over.  A run that stopped, or
// found nothing to convert, leaves the old one in place, as it must not
// pass for a disc converted.
void write_areas(run& r) {
  if (r.set.areas.empty() || r.stopped || r.listings == 0) return;
  switch (write_areas_file(r.set.areas, r.areas)) {
    case areas_written::ok: return;
    case areas_written::not_created:
      message("Error: cannot open output file " + r.set.areas + "\n");
      break;
    case areas_written::not_written:
      message("Error: cannot write output file " + r.set.areas + "\n");
      break;
  }
  r.status = exit_undone;
}

// Ends the run with its status.  A screen that could not be written does
// not stop the conversion, but the run must not look like a success.
int finish(run& r) {
  if (!screen().flush()) {
    write_stderr("Error: cannot write standard output\n");
    r.status = exit_undone;
  }
  return r.status;
}

}  // namespace
