// SPDX-License-Identifier: GPL-3.0-or-later
#include "zentraf.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "files_bbs.h"
#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/replace_file.h"

namespace {

const char usage_text[] =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
    "\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n";

const char help_text[] =
    "\n"
    "Usage: zentraf [options] <cd-root> <listing-prefix> <desc_col>\n"
    "  -r, --recursive  convert the FILES.BBS of every directory below the root\n"
    "      --rows N     at most N rows per description, 0 for no limit (default 3)\n"
    "  -q, --quiet      no screen copy of the listings, only the messages\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Example: zentraf /media/cdrom /var/bbs/files/cd1/ 17\n";

const char try_help[] = "Try 'zentraf --help' for the options.\n";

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
};

// What one run carries from directory to directory.
struct run {
  settings set;
  int status = exit_ok;
  size_t listings = 0;   // listings written
  std::set<std::pair<uint64_t, uint64_t>> visited;  // directories walked into
  std::map<std::string, std::string> listing_of;    // listing name -> directory
};

// What became of one directory of the walk.
enum class outcome {
  converted,   // its listing is written
  skipped,     // it holds no list
  failed,      // its listing is not written; the walk goes on, below it too
  unreadable,  // the directory cannot be read; the walk goes on, not below it
  stop,        // a listing cannot be created or written: the run ends
};

// What the command line comes to.  For `usage`, `complaint` says what was
// wrong, or is empty when the usage text says it all.
struct parsed {
  enum { run, usage, help, version } action;
  std::string complaint = {};
};
parsed parse_args(int argc, char** argv, settings* set);
void mark_root(run& r);
bool walk(run& r, const std::string& rel);
outcome convert_dir(run& r, const std::string& rel);
int finish(run& r);

// Every message of the utility goes to the screen, as a sysop watching the
// run expects to see it among the listings.  With -q there is no screen
// copy around it, and its lines end in LF alone.
void message(const settings& set, std::string_view text) { write_message(text, !set.quiet); }

// The one way a run reports: a note leaves the status as it is and is not
// shown with -q (a run from cron stays silent when all is well); an error
// makes the run end with status 2, and is always shown.
enum class severity { note, error };
void report(run& r, severity level, std::string_view text) {
  if (level == severity::error) r.status = exit_undone;
  if (level == severity::note && r.set.quiet) return;
  message(r.set, text);
}

// "<what>: <why>", a line of a message naming the failure's reason.
std::string because(std::string_view what, const failure& why) {
  return std::string(what) + ": " + why.why() + "\n";
}

// --help and --version: for scripts, so a failed write is a failed run.
int print_plain(std::string_view text) {
  if (failure why = write_plain_stdout(text)) {
    write_stderr(because("Error: cannot write standard output", why));
    return exit_undone;
  }
  return exit_ok;
}

}  // namespace

// The command line: options, then the CD-ROM root, the listing prefix and
// the description column, each used as given.
int zentraf_main(int argc, char** argv) {
  run r;
  parsed p = parse_args(argc, argv, &r.set);
  switch (p.action) {
    case parsed::usage:
      if (p.complaint.empty()) {
        message(r.set, usage_text);
      } else {
        message(r.set, "zentraf: " + p.complaint + "\n");
        message(r.set, usage_text);
        message(r.set, try_help);
      }
      flush_screen();  // the status says it already: the run did nothing
      return exit_usage;
    case parsed::help:
      return print_plain(std::string(usage_text) + help_text);
    case parsed::version:
      return print_plain("zentraf " ZENTRAF_VERSION "\n");
    case parsed::run:
      break;
  }
  install_cleanup_handlers();
  if (r.set.recursive) mark_root(r);
  walk(r, "");
  if (r.status == exit_ok && r.listings == 0)
    report(r, severity::error, "Error: nothing to convert in " + r.set.cd_drv + "\n");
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
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32767) return false;
  }
  if (*p != '\0' || (negative && value != 0)) return false;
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

// What getopt_long refused, `opt` being its optopt: 0 for an unknown long
// option, which was the whole argument; a letter of ours for a long option
// given a value it does not take; any other letter for an unknown short
// option, which may stand in a cluster such as -qx.
std::string bad_option(char** argv, int opt) {
  if (opt != 0 && !std::strchr("rqhV", opt))
    return "unknown option '-" + std::string(1, static_cast<char>(opt)) + "'";
  std::string_view word = argv[optind - 1];
  if (opt == 0) return "unknown option '" + std::string(word) + "'";
  return "option '" + std::string(word.substr(0, word.find('='))) + "' takes no value";
}

const char rows_wanted[] = "--rows takes a whole number from 0 to 32767";

// Options stand before the three arguments ("+": the first argument ends
// them, so a column such as -1 is never taken for one), "--" ends them too.
parsed parse_args(int argc, char** argv, settings* set) {
  static const struct option longopts[] = {
      {"recursive", no_argument, nullptr, 'r'}, {"rows", required_argument, nullptr, 'R'},
      {"quiet", no_argument, nullptr, 'q'},     {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},   {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // our own words, not getopt's ("+:": ':' for a missing value)
  optind = 1;
  bool help = false, version = false;
  for (int opt; (opt = getopt_long(argc, argv, "+:rqhV", longopts, nullptr)) != -1;) {
    switch (opt) {
      case 'r': set->recursive = true; break;
      case 'q': set->quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'R':
        if (!parse_rows(optarg, &set->rows))
          return {parsed::usage, std::string(rows_wanted) + ", not '" + optarg + "'"};
        break;
      case ':': return {parsed::usage, std::string(rows_wanted) + ", and none was given"};
      default: return {parsed::usage, bad_option(argv, optopt)};
    }
  }
  if (help) return {parsed::help};
  if (version) return {parsed::version};
  if (argc - optind != 3) return {parsed::usage};
  const char* col = argv[optind + 2];
  if (!parse_desc_col(col, &set->desc_col))
    return {parsed::usage, "the description column must be a whole number from 0 to 32767 "
                           "or 'auto', not '" + std::string(col) + "'"};
  set->cd_drv = std::string(argv[optind]) + "/";
  set->pcbdir = argv[optind + 1];
  return {parsed::run};
}

// A directory name that can stand in a listing's name: nothing that could
// climb out of the listing directory or into another one.
bool safe_component(std::string_view name) {
  return !name.empty() && name[0] != '.' && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The root counts as walked into, so that a link or record leading back to
// it is passed over like any directory met again.
void mark_root(run& r) {
  ffblk self;
  if (findfirst(r.set.cd_drv + ".", &self, FA_DIREC | FA_HIDDEN) == 0)
    r.visited.insert({self.ff_dev, self.ff_ino});
}

// The subdirectories of `rel` (a path below the root, "" or ending in
// "/") that the walk takes, in the order the directory holds them: plain
// directories only, each once.  Read before any is converted, so that no
// search stays open while a listing is written.  False, with a message,
// when the directory cannot be read.
bool list_dirs(run& r, const std::string& rel, std::vector<std::string>* names) {
  std::string path = r.set.cd_drv + rel;
  ffblk dir;
  int done = path.size() > max_path ? (errno = ENAMETOOLONG, -1)
                                    : findfirst(path + "*.*", &dir, FA_DIREC, FA_DIREC);
  for (; done == 0; done = findnext(&dir)) {
    if (dir.ff_attrib != FA_DIREC || !safe_component(dir.ff_name)) continue;
    if (r.set.recursive && !r.visited.insert({dir.ff_dev, dir.ff_ino}).second) continue;
    names->push_back(dir.ff_name);
  }
  if (errno != ENMFILE) {  // the search ended on an error, not the last entry
    report(r, severity::error,
           because("Error: cannot read directory " + path, failure::system("search", path, errno)));
    return false;
  }
  return true;
}

// The walk: the directories of `rel` in the order it holds them, each
// converted, and with -r each followed by the directories below it.  False
// when the run must stop.
bool walk(run& r, const std::string& rel) {
  std::vector<std::string> names;
  if (!list_dirs(r, rel, &names)) return true;
  for (const std::string& name : names) {
    outcome done = convert_dir(r, rel + name);
    if (done == outcome::stop) return false;
    if (done != outcome::unreadable && r.set.recursive && !walk(r, rel + name + "/")) return false;
  }
  return true;
}

// A directory's listing is named by its path below the root, each "/"
// turned into "_", so that a nested layout lands in one listing directory.
std::string listing_name(std::string rel) {
  std::replace(rel.begin(), rel.end(), '/', '_');
  return rel;
}

// True unless another directory of this run already took the listing
// name of `rel`; then that one keeps it and `rel` is not converted.
bool claim_listing(run& r, const std::string& rel, const std::string& name) {
  if (!r.set.recursive) return true;
  auto [it, fresh] = r.listing_of.emplace(name, rel);
  if (fresh) return true;
  report(r, severity::error, "Error: " + r.set.cd_drv + rel + " would replace the listing of " +
                                 r.set.cd_drv + it->second + "\n");
  return false;
}

// The FILES.BBS of `filename` could not be opened.  A directory without
// one is no fault: a note, or with -r not a word.  Any other reason (no
// permission, a loop of links, a bad disc) leaves a listing unwritten that
// the sysop expects, and fails the run.
outcome no_list(run& r, const std::string& filename, const failure& why) {
  const char* skipping = "Skipping to next directory.\n";
  if (why.what() == failure::kind::absent || why.what() == failure::kind::no_more) {
    if (!r.set.recursive) {
      report(r, severity::note, "Error: cannot open input file " + filename + "\n");
      report(r, severity::note, skipping);
    }
    return outcome::skipped;
  }
  report(r, severity::error, because("Error: cannot open input file " + filename, why));
  report(r, severity::error, skipping);
  return outcome::failed;
}

// Converts the directory `rel` (a path below the root) into its listing
// file.  A listing that cannot be created or written stops the run; a
// directory that cannot be read is not gone below, so that the walk does
// not say so twice.
outcome convert_dir(run& r, const std::string& rel) {
  std::string dir_path = r.set.cd_drv + rel + "/";
  std::string filename = dir_path + "FILES.BBS";
  std::unique_ptr<text_in> fileptr = text_in::open(filename);
  if (!fileptr) {
    failure why = failure::system("open", filename, errno);
    if (errno == EIO) {  // a damaged directory of an image
      report(r, severity::error, because("Error: cannot read directory " + dir_path, why));
      return outcome::unreadable;
    }
    return no_list(r, filename, why);
  }

  std::string name = listing_name(rel);
  if (!claim_listing(r, rel, name)) return outcome::failed;
  std::string filename2 = r.set.pcbdir + name;
  std::unique_ptr<replace_file> fileptr2 = replace_file::create(filename2);
  if (!fileptr2) {
    report(r, severity::error, because("Error: cannot open output file " + filename2,
                                       failure::system("create", filename2, errno)));
    return outcome::stop;
  }

  listing_out out{r.set.quiet ? nullptr : &screen(), &fileptr2->out(), r.set.rows};
  write_header(out);
  convert_entries(*fileptr, out, dir_path, r.set.desc_col);

  if (fileptr->failed()) {
    // A listing cut short by a bad disc would pass for a whole one; the
    // previous listing stays in place instead.
    report(r, severity::error, because("Error: cannot read input file " + filename,
                                       failure::system("read", filename, EIO)));
    return outcome::failed;
  }
  if (!fileptr2->commit()) {
    report(r, severity::error, because("Error: cannot write output file " + filename2,
                                       failure::system("write", filename2, errno)));
    return outcome::stop;
  }
  ++r.listings;
  return outcome::converted;
}

// Ends the run with its status.  A screen that could not be written does
// not stop the conversion, but the run must not look like a success.  On a
// terminal the prompt gets a line of its own.
int finish(run& r) {
  end_screen_line();
  if (failure why = flush_screen()) {
    write_stderr(because("Error: cannot write standard output", why));
    r.status = exit_undone;
  }
  return r.status;
}

}  // namespace
