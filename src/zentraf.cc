// SPDX-License-Identifier: GPL-3.0-or-later
#include "zentraf.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "areas_file.h"
#include "boards/board_areas.h"
#include "boards/board_choice.h"
#include "dir_lists.h"
#include "dos_names.h"
#include "flat_table.h"
#include "list_dialect.h"
#include "listing_form.h"
#include "platform/dos_find.h"
#include "platform/dos_rules.h"
#include "platform/dos_screen.h"
#include "platform/dos_text.h"
#include "platform/failure.h"
#include "platform/iso_image.h"
#include "platform/real_dir.h"
#include "platform/replace_file.h"
#include "master_list.h"
#include "rerun.h"

namespace {

const char usage_text[] =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
    "\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n";

const char help_text[] =
    "\n"
    "Usage: zentraf [options] <cd-root> <listing-prefix> <desc_col>\n"
    "  <desc_col>       the column descriptions start at in a list's lines, from 0,\n"
    "                   or 'auto': each list's layout found from its own lines\n"
    "  -r, --recursive  convert the FILES.BBS of every directory below the root\n"
    "      --rows N     at most N rows per description, 0 for no limit (default 3)\n"
    "      --areas FILE also write FILE: a line per listing, for the board's setup\n"
    "      --lists LIST the list files to look for, comma-separated, the first\n"
    "                   one found is read (default FILES.BBS)\n"
    "      --diz        empty descriptions from the archives' FILE_ID.DIZ or DESC.SDI\n"
    "      --all-files  a directory without a list gets a listing of all its files\n"
    "      --master FILE\n"
    "                   also write FILE: the entries of every area in one file\n"
    "      --replace-other\n"
    "                   replace listings that the record says another disc wrote\n"
    "      --charset SET\n"
    "                   the lists' character set: auto (UTF-8 where a list is,\n"
    "                   else CP437; the default), cp437, utf-8 or latin1\n"
    "      --iso-names  an image file shows its primary ISO 9660 names alone\n"
    ;

// The options after --board's, whose text names every listing form.
const char help_after_boards[] =
    "      --board-dir DIR\n"
    "                   also write the board's area definitions and import.sh\n"
    "                   into DIR\n"
    "      --dos-drive D:\n"
    "                   with pcboard, the disc's drive on the board, such as G:\n"
    "      --dos-prefix P\n"
    "                   with pcboard, the listings' DOS prefix on the board\n"
    "      --mount DIR  where the board finds the disc (default: the tree's own path)\n"
    "  -q, --quiet      no screen copy of the listings, only the messages\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Example: zentraf /media/cdrom /var/bbs/files/cd1/ 17\n";

const char try_help[] = "Try 'zentraf --help' for the options.\n";

// The --board line, naming the boards of the table of listing forms, the
// first the default, the words wrapped as the rest of the help is.
std::string board_help() {
  std::vector<std::string_view> names = listing_form_names();
  std::string text = "      --board NAME the board the listings are for:";
  size_t line_start = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string word(names[i]);
    if (i == 0) word += " (the default)";
    if (i + 2 < names.size() || (i == 0 && names.size() > 1)) word += ",";
    if (i + 2 == names.size() && i != 0) word += " or";
    if (text.size() - line_start + 1 + word.size() > 78) {
      text += "\n                  ";
      line_start = text.size() - 18;
    }
    text += " " + word;
  }
  return text + "\n";
}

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
  bool replace_other = false;  // another disc's listings may be replaced
  std::string master;  // the master list, "" for none
  const listing_form* form = &default_listing_form();  // the board's
  bool iso_names = false;  // an image's primary names, not its Rock Ridge or Joliet ones
  board_choice board;

  // Whether the directories' titles are wanted.
  bool titles() const { return !areas.empty() || !master.empty() || !board.dir.empty(); }
};

// What convert_dir() needs of a directory: its path below the root, its
// listing's name and, with --areas, its title.
struct walk_step {
  std::string rel;
  std::string_view listing;
  std::string_view title;
  uint32_t rank = 0;  // its place in path_less() order, where its areas line goes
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
  bool has_list = false;  // with -r, whether it holds a list
  bool unread = false;    // with -r, not read by the survey: it has no subdirectories
};

// The whole walk, surveyed before anything is converted.
struct walk_plan {
  std::string names;                  // every directory's own name, back to back
  std::vector<dir_node> dirs;         // in walk order: each before those below it
  std::vector<std::string> titles;    // with --areas or --master, one for each of `dirs`
  std::vector<std::string> listings;  // with -r, one for each of `dirs`
  // The directories whose directories could not be read (top for the
  // root), in walk order, each with its message.
  std::vector<std::pair<uint32_t, std::string>> unreadable;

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
  size_t listings = 0;   // listings written
  flat_table<dir_identity, bool> visited;  // directories walked into
  // With --areas, the line of each listing written, in the places of their
  // directories in path_less() order ("" for one without a listing).
  std::vector<std::string> area_lines;
  search_context search;    // every search of the run, and the caches they share
  text_buffers buffers;     // the buffers of the list and listing closed last
  dos_screen screen;        // the screen copy and the messages
  replace_context listing_files;  // what every listing shares, read once
  // With --board-dir, the area of each listing written, in the places of
  // their directories in path_less() order (no listing for one without).
  std::vector<board_area> board_areas;
  board_places places;  // where the board sees them
  bool warned = false;  // of a name the board may not find: once a run
  rerun record;             // which listing came from which disc
  std::unique_ptr<master_list> master;  // with --master, open until the walk is over
  bool master_whole = true;  // every listing written went into it
  bool whole_disc = true;   // every directory of the disc could be read
  bool met_other_disc = false;  // a listing was left as another disc's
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
bool walk(run& r);
outcome convert_dir(run& r, const walk_step& step);
std::string listing_path(const run& r, std::string_view listing);
bool areas_ready(run& r);
bool board_ready(run& r);
bool record_ready(run& r);
bool master_ready(run& r);
void write_master(run& r, bool whole);
void write_areas(run& r);
void write_board(run& r);
void write_record(run& r, bool whole);
int finish(run& r);

// Every message of the utility goes to the screen, as a sysop watching the
// run expects to see it among the listings.  With -q there is no screen
// copy around it, and its lines end in LF alone.
void message(run& r, std::string_view text) { r.screen.write_message(text, !r.set.quiet); }

// The one way a run reports: a note leaves the status as it is and is not
// shown with -q (a run from cron stays silent when all is well); a warning
// is shown with -q too and leaves the status as it is (the run did what
// was asked, which may not be what was meant); an error makes the run end
// with status 2, and is always shown.
enum class severity { note, warning, error };
void report(run& r, severity level, std::string_view text) {
  if (level == severity::error) r.status = exit_undone;
  if (level == severity::note && r.set.quiet) return;
  message(r, text);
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
  settings set;
  parsed p = parse_args(argc, argv, &set);
  // The help and the version are for scripts and go out before the screen
  // is set up: a reader that closed the pipe ends them as it ends any tool.
  if (p.action == parsed::help) return print_plain(std::string(usage_text) + help_text + board_help() + help_after_boards);
  if (p.action == parsed::version) return print_plain("zentraf " ZENTRAF_VERSION "\n");
  run r;
  r.set = std::move(set);
  if (p.action == parsed::usage) {
    if (p.complaint.empty()) {
      message(r, usage_text);
    } else {
      message(r, "zentraf: " + p.complaint + "\n");
      message(r, usage_text);
      message(r, try_help);
    }
    r.screen.send();  // the status says it already: the run did nothing
    return exit_usage;
  }
  if (r.set.iso_names) r.search.show_names(image_names::primary);
  install_cleanup_handlers();
  r.search.open_disc(r.set.cd_drv);  // no link leads the run off the disc
  if (!areas_ready(r) || !board_ready(r) || !record_ready(r) || !master_ready(r))
    return finish(r);
  if (r.set.recursive) mark_root(r);
  bool whole = walk(r);
  if (r.status == exit_ok && r.listings == 0)
    report(r, severity::error, "Error: nothing to convert in " + r.set.cd_drv + "\n");
  if (whole) {
    write_areas(r);
    write_board(r);
  }
  write_master(r, whole);
  write_record(r, whole);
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

// The part of the listing prefix after its last "/": with -r it starts
// every listing's file name, which must stay a DOS name as a whole.
std::string_view listing_lead(std::string_view pcbdir) {
  size_t slash = pcbdir.rfind('/');
  return slash == std::string_view::npos ? pcbdir : pcbdir.substr(slash + 1);
}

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

// The options with a long form alone, numbered past every letter so that
// getopt_long's report of an unknown short option is never taken for one.
// The board's options are numbered in the order of board_option.
enum : int {
  opt_rows = 0x100, opt_areas, opt_lists, opt_diz, opt_all_files, opt_charset, opt_iso_names,
  opt_replace_other, opt_master, opt_board, opt_board_dir, opt_dos_drive, opt_dos_prefix, opt_mount
};

// Each long option's value is its short form's letter, or one of the above.
const struct option longopts[] = {
    {"recursive", no_argument, nullptr, 'r'},   {"rows", required_argument, nullptr, opt_rows},
    {"quiet", no_argument, nullptr, 'q'},       {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},     {"areas", required_argument, nullptr, opt_areas},
    {"lists", required_argument, nullptr, opt_lists}, {"diz", no_argument, nullptr, opt_diz},
    {"all-files", no_argument, nullptr, opt_all_files},
    {"replace-other", no_argument, nullptr, opt_replace_other},
    {"master", required_argument, nullptr, opt_master},
    {"charset", required_argument, nullptr, opt_charset},
    {"iso-names", no_argument, nullptr, opt_iso_names},
    {"board", required_argument, nullptr, opt_board}, {"board-dir", required_argument, nullptr, opt_board_dir},
    {"dos-drive", required_argument, nullptr, opt_dos_drive},
    {"dos-prefix", required_argument, nullptr, opt_dos_prefix},
    {"mount", required_argument, nullptr, opt_mount},
    {nullptr, 0, nullptr, 0},
};

// What getopt_long refused, `opt` being its optopt: 0 for an unknown long
// option, which was the whole argument; one of ours for a long option
// given a value it does not take; any other letter for an unknown short
// option, which may stand in a cluster such as -qx.
std::string bad_option(char** argv, int opt) {
  std::string_view word = argv[optind - 1];
  if (opt == 0) return "unknown option '" + std::string(word) + "'";
  if (opt < opt_rows && !std::strchr("rqhV", opt))
    return "unknown option '-" + std::string(1, static_cast<char>(opt)) + "'";
  return "option '" + std::string(word.substr(0, word.find('='))) + "' takes no value";
}

const char rows_wanted[] = "--rows takes a whole number from 0 to 32767";
const char areas_wanted[] = "--areas takes the name of the file to write";
const char lists_wanted[] = "--lists takes file names parted by commas";
const char master_wanted[] = "--master takes the name of the file to write";
const char charset_wanted[] = "--charset takes auto, cp437, utf-8 or latin1";

// Options stand before the three arguments ("+": the first argument ends
// them, so a column such as -1 is never taken for one), "--" ends them too.
parsed parse_args(int argc, char** argv, settings* set) {
  opterr = 0;  // our own words, not getopt's ("+:": ':' for a missing value)
  optind = 1;
  bool help = false, version = false;
  for (int opt; (opt = getopt_long(argc, argv, "+:rqhV", longopts, nullptr)) != -1;) {
    switch (opt) {
      case 'r': set->recursive = true; break;
      case 'q': set->quiet = true; break;
      case 'h': help = true; break;
      case 'V': version = true; break;
      case opt_areas: set->areas = optarg; break;
      case opt_diz: set->lists.diz = true; break;
      case opt_all_files: set->lists.all_files = true; break;
      case opt_replace_other: set->replace_other = true; break;
      case opt_master: set->master = optarg; break;
      case opt_iso_names: set->iso_names = true; break;
      case opt_lists:
        if (!parse_list_names(optarg, &set->lists.names))
          return {parsed::usage, std::string(lists_wanted) + ", not '" + optarg + "'"};
        break;
      case opt_charset:
        if (!charset_named(optarg, &set->lists.chars))
          return {parsed::usage, std::string(charset_wanted) + ", not '" + optarg + "'"};
        break;
      case opt_rows:
        if (!parse_rows(optarg, &set->rows))
          return {parsed::usage, std::string(rows_wanted) + ", not '" + optarg + "'"};
        break;
      case opt_board: case opt_board_dir: case opt_dos_drive: case opt_dos_prefix: case opt_mount:
        if (std::string why = take_board_option(board_option(opt - opt_board), optarg, &set->board); !why.empty())
          return {parsed::usage, why};
        break;
      case ':': {
        if (optopt >= opt_board)
          return {parsed::usage, board_option_wanted(board_option(optopt - opt_board)) + ", and none was given"};
        const char* wanted = optopt == opt_areas     ? areas_wanted
                             : optopt == opt_lists   ? lists_wanted
                             : optopt == opt_charset ? charset_wanted
                             : optopt == opt_master  ? master_wanted
                                                     : rows_wanted;
        return {parsed::usage, std::string(wanted) + ", and none was given"};
      }
      default: return {parsed::usage, bad_option(argv, optopt)};
    }
  }
  if (help) return {parsed::help};
  if (version) return {parsed::version};
  if (argc - optind != 3) {
    // Options stand before the arguments; one after them is named, unless
    // "--" made every word an argument.
    bool dashes = optind > 1 && std::string_view(argv[optind - 1]) == "--";
    for (int i = optind + 1; i < argc && !dashes; ++i)
      if (argv[i][0] == '-' && argv[i][1] != '\0')
        return {parsed::usage, "option '" + std::string(argv[i]) +
                                   "' after the arguments: options stand before them"};
    return {parsed::usage};
  }
  const char* col = argv[optind + 2];
  if (!parse_desc_col(col, &set->desc_col))
    return {parsed::usage, "the description column must be a whole number from 0 to 32767 "
                           "or 'auto', not '" + std::string(col) + "'"};
  if (std::string why = board_choice_complaint(set->board); !why.empty()) return {parsed::usage, why};
  set->form = listing_form_named(set->board.name);
  // The master list gathers listings of entry lines; a form whose
  // listings are lists of another kind, each in a directory, has none.
  if (!set->master.empty() && !set->form->list_file().empty())
    return {parsed::usage, "--master is not for --board " + set->board.name + ", whose listings are " +
                               std::string(set->form->list_file()) + " files"};
  set->cd_drv = std::string(argv[optind]) + "/";
  set->pcbdir = argv[optind + 1];
  std::string_view lead = listing_lead(set->pcbdir);
  if (set->recursive && dos_name_room(lead) == 0)
    return {parsed::usage, "with -r a listing's whole file name is a DOS name, and '" +
                               std::string(lead) + "' at the end of the listing prefix leaves no room"};
  return {parsed::run};
}

// The root counts as walked into, so that a link or record leading back to
// it is passed over like any directory met again.
void mark_root(run& r) {
  ffblk self;
  if (findfirst(r.search, r.set.cd_drv + ".", &self, FA_DIREC | FA_HIDDEN) == 0)
    r.visited.insert({self.ff_dev, self.ff_ino});
}

// A subdirectory the walk takes: its name, already in the plan's names,
// whether it is a symbolic link, and which directory it is.
struct subdir {
  uint32_t name_at;
  uint16_t name_size;
  bool link;
  dir_identity id;
  bool no_subdirs;  // as its directory's link count tells
};

// The subdirectories of `rel` (a path below the root, "" or ending in
// "/") that the walk takes: plain directories only, each once.  Without
// -r in the order the directory holds them; with -r in name_less() order,
// so that neither the walk nor which of two names of one directory it
// takes depends on the order a file system reports its entries.  With -r
// a symbolic link below the top level is passed over, since through it
// the walk would leave the disc; one at the top level is kept, to be
// converted but not walked into, and takes no directory's place in
// `visited`.  Read before any is converted, so that no search stays open
// while a listing is written.  A name is taken only if it can stand in a
// path and in a listing's name; it is appended to `names`.  False, with
// the message to give in `error` in the walk's turn, when the directory
// cannot be read.
bool list_dirs(run& r, const std::string& rel, std::string* names, std::vector<subdir>* dirs,
               std::string* error) {
  std::string path = r.set.cd_drv + rel;
  size_t names_before = names->size();
  ffblk dir;
  // Without -r a subdirectory's name is all the walk takes of it.
  int done = path.size() > max_path
                 ? -1
                 : findfirst(r.search, path + "*.*", &dir, FA_DIREC, FA_DIREC, !r.set.recursive);
  for (; done == 0; done = findnext(&dir)) {
    if (dir.ff_attrib != FA_DIREC || !plain_name(dir.ff_name)) continue;
    if (r.set.recursive && dir.ff_link && !rel.empty()) continue;
    dirs->push_back({static_cast<uint32_t>(names->size()), static_cast<uint16_t>(dir.ff_name.size()),
                     dir.ff_link, {dir.ff_dev, dir.ff_ino}, dir.ff_no_subdirs});
    names->append(dir.ff_name);
  }
  // Too deep a path, or a search that ended on an error, not the last entry.
  if (path.size() > max_path || dir.ff_failure.what() != failure::kind::no_more) {
    names->resize(names_before);  // no directory of it is walked
    dirs->clear();
    // The search is not even tried on too deep a path: its reason is the
    // one the system would give.
    *error = because("Error: cannot read directory " + path,
                     path.size() > max_path ? failure::system("search", path, ENAMETOOLONG)
                                            : dir.ff_failure);
    return false;
  }
  if (!r.set.recursive) return true;
  auto name = [&](const subdir& d) { return std::string_view(*names).substr(d.name_at, d.name_size); };
  std::sort(dirs->begin(), dirs->end(),
            [&](const subdir& a, const subdir& b) { return name_less(name(a), name(b)); });
  std::erase_if(*dirs, [&](const subdir& d) { return !d.link && !r.visited.insert(d.id); });
  return true;
}

// True when the directory `rel` holds an entry named as one of its lists,
// which convert_dir() then opens or says why it cannot, or with
// --all-files a file to list.  Its search reads the directory into the
// run's index, which list_dirs() then takes its names from.  In the
// survey one with a list is held for its conversion, so that it is not
// read twice.  A list's name is taken on the directory's word; one that
// cannot be reached is found out when convert_dir() opens it.
bool holds_list(run& r, const std::string& rel, bool hold) {
  std::string dir = r.set.cd_drv + rel;
  if (!dir_holds_list(r.search, dir + "/", r.set.lists, true)) return false;
  if (hold) r.search.hold(dir);
  return true;
}

// A directory the survey passed over, known to have no subdirectories,
// read in its turn as the survey would have read it: whether it holds a
// list, and in `error` what to say when it cannot be read.
bool leaf_holds_list(run& r, const std::string& rel, std::string* error) {
  std::string names;
  std::vector<subdir> dirs;
  list_dirs(r, rel + "/", &names, &dirs, error);
  return holds_list(r, rel, false);
}

// A directory the survey has found and not yet taken, with its title.
struct found_dir {
  uint32_t parent;
  subdir dir;
  std::string title;
};

// Finds the directories of `rel` (the path of plan->dirs[parent], "" or
// ending in "/") and puts them on `todo`, the first to be taken on top.
// What this part has to say waits in the plan for its turn.
void survey_dir(run& r, uint32_t parent, const std::string& rel, walk_plan* plan,
                std::vector<found_dir>* todo) {
  std::vector<subdir> dirs;
  std::string error;
  if (!list_dirs(r, rel, &plan->names, &dirs, &error)) {
    plan->unreadable.emplace_back(parent, std::move(error));
    return;
  }
  std::vector<std::string> titles;
  if (r.set.titles()) {
    std::vector<std::string> names;
    for (const subdir& d : dirs) names.emplace_back(plan->names, d.name_at, d.name_size);
    titles = dir_titles(r.search, r.set.cd_drv + rel, names, rel.empty(), r.set.lists.names);
  }
  if (todo->empty()) todo->reserve(dirs.size());  // the root's thousands, without growing
  for (size_t i = dirs.size(); i-- > 0;)
    todo->push_back({parent, dirs[i], titles.empty() ? std::string() : std::move(titles[i])});
}

// The first part of the walk: the directories of the root, and with -r
// each followed by the directories below it, appended to `plan`, but
// never those reached through a symbolic link, nor read those that say
// they have no subdirectories.  Nothing is converted yet,
// because with -r a directory's listing name depends on every other
// directory of the disc.  The directories still to be taken wait on a
// stack of their own, and `chain` holds the directories from the root to
// the one taken last, each with the length of its path: a disc thousands
// of levels deep costs memory in proportion, never the program's stack.
void survey(run& r, walk_plan* plan) {
  std::vector<found_dir> todo;
  std::vector<std::pair<uint32_t, size_t>> chain;  // a directory, the size of its `rel`
  std::string rel;  // "" or ending in "/"
  survey_dir(r, dir_node::top, rel, plan, &todo);
  while (!todo.empty()) {
    found_dir f = std::move(todo.back());
    todo.pop_back();
    while (!chain.empty() && chain.back().first != f.parent) chain.pop_back();
    rel.resize(chain.empty() ? 0 : chain.back().second);
    rel.append(plan->names, f.dir.name_at, f.dir.name_size);
    auto self = static_cast<uint32_t>(plan->dirs.size());
    plan->dirs.push_back({f.parent, f.dir.name_at, f.dir.name_size});
    if (r.set.titles()) plan->titles.push_back(std::move(f.title));
    if (!r.set.recursive) continue;
    // Nothing lies below it: it is read once, when its turn comes.
    if (f.dir.no_subdirs && !f.dir.link) {
      plan->dirs.back().unread = true;
      continue;
    }
    // Its list is looked for once its subdirectories are found, which read
    // the directory: a search right after the read need not look whether
    // the directory changed since.
    if (!f.dir.link) {
      rel += '/';
      chain.emplace_back(self, rel.size());
      survey_dir(r, self, rel, plan, &todo);
    }
    plan->dirs[self].has_list = holds_list(r, f.dir.link ? rel : rel.substr(0, rel.size() - 1), true);
  }
}

// With -r, every directory of the disc gets a DOS name, given once all
// are known, whether it holds a list or not.  The paths are formed for the
// naming alone, back to back in one string.  The part of the listing
// prefix after its last "/" stands in front of every name.
void name_listings(const run& r, walk_plan* plan) {
  std::string paths, rel;
  std::vector<size_t> ends;
  for (uint32_t i = 0; i < plan->dirs.size(); ++i) {
    plan->rel(i, &rel);
    paths += rel;
    ends.push_back(paths.size());
  }
  std::vector<std::string_view> dirs;
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
    dirs.push_back(std::string_view(paths).substr(start, ends[i] - start));
  plan->listings = dos_names(dirs, listing_lead(r.set.pcbdir));
}

// The place of each of the plan's directories in path_less() order.  With
// -r the walk already takes them so; without it the root's directories
// come as the root holds them, and only their names need sorting.
std::vector<uint32_t> stable_ranks(const run& r, const walk_plan& plan) {
  // Only an areas file and a board's areas are in that order: a run that
  // writes neither is spared sorting thousands of names.
  if (r.set.areas.empty() && r.set.board.dir.empty()) return std::vector<uint32_t>(plan.dirs.size());
  std::vector<uint32_t> order(plan.dirs.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  if (!r.set.recursive)
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return name_less(plan.name(plan.dirs[a]), plan.name(plan.dirs[b]));
    });
  std::vector<uint32_t> rank(order.size());
  for (uint32_t at = 0; at < order.size(); ++at) rank[order[at]] = at;
  return rank;
}

// The walk: the directories in walk order, each converted, then the
// message of one whose directories could not be read.  Below a directory
// that turns out unreadable nothing is converted, so that it is not
// reported twice: the directories below dirs[i] are those after it whose
// parent lies at i or later.  With -r a directory without a list is passed
// over at once, as convert_dir() would pass it over in silence, rather
// than read again; one the survey did not read is read here, its message
// given where the survey's would have been.  False when the run stopped.
bool walk(run& r) {
  walk_plan plan;
  survey(r, &plan);
  if (!plan.unreadable.empty() && plan.unreadable.front().first == dir_node::top) {
    report(r, severity::error, plan.unreadable.front().second);
    r.whole_disc = false;
    return true;
  }
  if (!plan.unreadable.empty()) r.whole_disc = false;
  if (r.set.recursive) name_listings(r, &plan);
  std::vector<uint32_t> rank = stable_ranks(r, plan);
  if (!r.set.areas.empty()) r.area_lines.resize(plan.dirs.size());
  if (!r.set.board.dir.empty()) r.board_areas.resize(plan.dirs.size());
  walk_step step;
  size_t next_unreadable = 0;
  for (uint32_t i = 0; i < plan.dirs.size(); ++i) {
    // Those of directories passed over below an unreadable one stay unsaid.
    while (next_unreadable < plan.unreadable.size() && plan.unreadable[next_unreadable].first < i)
      ++next_unreadable;
    const dir_node& d = plan.dirs[i];
    plan.rel(i, &step.rel);
    step.listing = r.set.recursive ? std::string_view(plan.listings[i]) : plan.name(d);
    step.title = plan.titles.empty() ? std::string_view() : std::string_view(plan.titles[i]);
    step.rank = rank[i];
    std::string unread_error;  // of one the survey did not read
    bool has_list = d.unread ? leaf_holds_list(r, step.rel, &unread_error) : d.has_list;
    outcome done = r.set.recursive && !has_list ? outcome::skipped : convert_dir(r, step);
    if (done == outcome::stop) return false;
    // A directory still there keeps its old listing, whatever went wrong.
    if (done == outcome::failed || done == outcome::unreadable)
      r.record.kept(listing_path(r, step.listing));
    if (done == outcome::unreadable) r.whole_disc = false;
    if (done != outcome::unreadable) {
      if (next_unreadable < plan.unreadable.size() && plan.unreadable[next_unreadable].first == i)
        report(r, severity::error, plan.unreadable[next_unreadable++].second);
      if (!unread_error.empty()) {
        report(r, severity::error, unread_error);
        r.whole_disc = false;
      }
      continue;
    }
    while (i + 1 < plan.dirs.size() && plan.dirs[i + 1].parent != dir_node::top &&
           plan.dirs[i + 1].parent >= i)
      ++i;
  }
  return true;
}

// The path of the listing named `listing`: the prefix and the name, or,
// for a board that takes a listing only under a name of its own, that
// file in a directory of the listing's name.
std::string listing_path(const run& r, std::string_view listing) {
  std::string path = r.set.pcbdir;
  path += listing;
  if (std::string_view own = r.set.form->list_file(); !own.empty()) {
    path += '/';
    path += own;
  }
  return path;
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

// Appends the listing just written at `listing` to the master list.  One
// that cannot be read back leaves the master list incomplete, and the old
// one stays.
void add_to_master(run& r, const walk_step& step, const std::string& listing) {
  std::string dir = listing.substr(0, listing.rfind('/') + 1);
  std::shared_ptr<const listing_dir> held = r.listing_files.handle_of(dir);
  failure why = r.master->add(step.rel, step.title, held.get(), listing);
  if (!why) return;
  report(r, severity::error, because("Error: cannot read input file " + listing, why));
  r.master_whole = false;
}

// The names the listing's form could not take, each a note once the
// listing is written, and a count of those past the ones kept.
void report_refused(run& r, const listing_out& out) {
  for (const std::string& note : out.notes) report(r, severity::note, note);
  if (out.refused > out.notes.size())
    report(r, severity::note, "zentraf: " + std::string(out.dir) + ": " +
                                  std::to_string(out.refused - out.notes.size()) +
                                  " more names not listed\n");
}

// Converts the directory `rel` (a path below the root) into its listing
// file.  A listing that cannot be created or written stops the run; a
// directory that cannot be read is not gone below, so that the walk does
// not say so twice.
outcome convert_dir(run& r, const walk_step& step) {
  const std::string& rel = step.rel;
  std::string dir_path = r.set.cd_drv + rel + "/";
  dir_list list = open_dir_list(r.search, dir_path, r.set.lists.names, &r.buffers);
  const std::string& filename = list.path;
  std::unique_ptr<text_in>& fileptr = list.in;
  failure why = list.why;
  std::vector<ffblk> all_files;
  if (!fileptr && r.set.lists.all_files && why.what() == failure::kind::absent)
    find_all_files(r.search, dir_path, r.set.lists.names, &all_files, &why);
  // With -r a list the survey took by its name alone but that its
  // directory cannot reach is passed over, as one without a list is.
  if (!fileptr && r.set.recursive && why.what() == failure::kind::other &&
      !dir_holds_list(r.search, dir_path, r.set.lists))
    return outcome::skipped;
  if (!fileptr && all_files.empty()) {
    if (why.what() == failure::kind::damaged) {  // a damaged directory of an image
      report(r, severity::error, because("Error: cannot read directory " + dir_path, why));
      return outcome::unreadable;
    }
    return no_list(r, filename, why);
  }

  if (step.listing.empty()) {
    report(r, severity::error, "Error: no DOS name is left for the listing of " + dir_path + "\n");
    return outcome::failed;
  }
  std::string filename2 = listing_path(r, step.listing);
  std::string_view list_file = r.set.form->list_file();
  std::string other;
  if (!r.record.may_write(filename2, &other)) {
    report(r, severity::error, "Error: " + filename2 + " is the listing of another disc, " + other +
                                   "; left as it is (--replace-other replaces it)\n");
    r.met_other_disc = true;
    return outcome::failed;
  }
  if (!list_file.empty() && !make_directory(filename2.substr(0, filename2.size() - list_file.size() - 1), &why)) {
    report(r, severity::error, because("Error: cannot open output file " + filename2, why));
    return outcome::stop;
  }
  std::unique_ptr<replace_file> fileptr2 = replace_file::create(filename2, r.listing_files, &why, &r.buffers);
  if (!fileptr2 && why.what() == failure::kind::bad_name) {
    // This directory's listing alone cannot have that name; the others can.
    report(r, severity::error, because("Error: cannot open output file " + filename2, why));
    return outcome::failed;
  }
  if (!fileptr2) {
    report(r, severity::error, because("Error: cannot open output file " + filename2, why));
    return outcome::stop;
  }

  listing_out out{r.set.quiet ? nullptr : &r.screen, &fileptr2->out(), r.set.rows, r.set.form,
                  dir_path};
  write_header(out);
  if (fileptr)
    convert_list(r.search, list, out, dir_path, r.set.desc_col, r.set.lists.diz, r.set.lists.chars);
  else
    convert_all_files(r.search, out, dir_path, all_files, r.set.lists.diz);
  write_end(out);
  report_refused(r, out);
  for (const std::string& warning : out.warnings) report(r, severity::warning, warning);
  if (!out.lookup_warning.empty() && !r.warned) {
    report(r, severity::warning, "zentraf: " + out.lookup_warning + "\n");  // once: the board would lose files
    r.warned = true;
  }

  if (fileptr && fileptr->failed()) {
    // A listing cut short by a bad disc would pass for a whole one; the
    // previous listing stays in place instead.
    report(r, severity::error,
           because("Error: cannot read input file " + filename, fileptr->error()));
    return outcome::failed;
  }
  if (!fileptr2->commit(&why)) {
    report(r, severity::error, because("Error: cannot write output file " + filename2, why));
    return outcome::stop;
  }
  ++r.listings;
  r.record.wrote(filename2);
  if (r.master) add_to_master(r, step, filename2);
  if (!r.set.areas.empty())
    append_area(&r.area_lines[step.rank], {filename2, rel, std::string(step.title), out.entries, out.offline});
  if (!r.set.board.dir.empty())
    r.board_areas[step.rank] = {filename2, std::string(step.listing), rel, std::string(step.title)};
  return outcome::converted;
}

// Before anything is converted, whether the areas file can be created at
// all, so that a mistyped path does not cost a whole disc's run.
bool areas_ready(run& r) {
  failure why;
  if (r.set.areas.empty() || replace_file::create(r.set.areas, &why)) return true;
  report(r, severity::error, because("Error: cannot open output file " + r.set.areas, why));
  return false;
}

// With --board-dir, whether the directory is there, and where the board
// sees the disc: --mount, or a tree's own path.  Before anything is
// converted, so that a mistyped path does not cost a whole disc's run.
bool board_ready(run& r) {
  const board_choice& b = r.set.board;
  if (b.dir.empty()) return true;
  if (!area_writer_named(b.name)) {  // a listing form with no area definitions of its own
    report(r, severity::error, "Error: the board " + b.name + " has no area definitions for --board-dir\n");
    return false;
  }
  failure why;
  r.places.dos_drive = b.dos_drive;
  r.places.dos_prefix = b.dos_prefix;
  if (!real_directory(b.dir, &r.places.board_dir, &why)) {
    report(r, severity::error, because("Error: cannot use board directory " + b.dir, why));
    return false;
  }
  if (!board_needs_of(b.name).linux_paths) return true;
  if (!b.mount.empty()) {
    r.places.mount = b.mount;
    while (r.places.mount.size() > 1 && r.places.mount.back() == '/') r.places.mount.pop_back();
    if (r.places.mount == "/") r.places.mount.clear();  // paths are joined with "/" after it
    return true;
  }
  std::string root = r.set.cd_drv.substr(0, r.set.cd_drv.size() - 1);
  if (real_directory(root, &r.places.mount, &why)) {
    if (r.places.mount == "/") r.places.mount.clear();
    return true;
  }
  report(r, severity::error, "Error: " + root + " is no directory: --mount says where the board finds the disc\n");
  return false;
}

// Writes the board's definitions of the listings written, once a walk
// that did not stop is over, as write_areas() does the areas file.
void write_board(run& r) {
  if (r.set.board.dir.empty() || r.listings == 0) return;
  std::vector<board_area> areas;
  for (board_area& a : r.board_areas)
    if (!a.listing.empty()) areas.push_back(std::move(a));
  board_setup setup;
  std::vector<std::string> problems = area_writer_named(r.set.board.name)(areas, r.places, &setup);
  for (const std::string& p : problems) report(r, severity::error, "Error: " + p + "\n");
  if (!problems.empty()) return;
  std::string path;
  failure why;
  if (!write_board_setup(r.places.board_dir + "/", setup, &path, &why))
    report(r, severity::error, because("Error: cannot write output file " + path, why));
}

// Before anything is converted, the record of the listing directory:
// one that is there but cannot be read leaves the run undone, since
// without it a listing of another disc could be replaced.
bool record_ready(run& r) {
  failure why = r.record.load(r.set.cd_drv, r.set.pcbdir, r.set.form->list_file(), r.listing_files,
                              r.set.replace_other);
  if (!why) return true;
  report(r, severity::error, because("Error: cannot read input file " + r.record.record_path(), why));
  return false;
}

// After the walk, the listings of directories gone from the disc removed
// and the record replaced.  A walk that stopped, left a directory unread
// or converted nothing has not seen the whole disc: it removes nothing.
// Nor does one that met another disc's listing: its prefix is most likely
// the wrong one, and the listings it would remove are those of the right.
void write_record(run& r, bool whole) {
  bool whole_disc = whole && r.whole_disc && !r.met_other_disc && r.listings > 0;
  for (const rerun_message& m : r.record.finish(whole_disc, r.listing_files))
    report(r, m.error ? severity::error : severity::note, m.text);
}

// With --master, whether the master list can be created, before anything
// is converted; it stays open through the walk.
bool master_ready(run& r) {
  if (r.set.master.empty()) return true;
  failure why;
  r.master = master_list::create(r.set.master, &why);
  if (r.master) return true;
  report(r, severity::error, because("Error: cannot open output file " + r.set.master, why));
  return false;
}

// Replaces the master list once a walk that did not stop is over and
// every listing went into it; otherwise the old one stays, as the areas
// file does.
void write_master(run& r, bool whole) {
  std::unique_ptr<master_list> master = std::move(r.master);
  if (!master || !whole || !r.master_whole || r.listings == 0) return;
  failure why;
  if (!master->commit(&why))
    report(r, severity::error, because("Error: cannot write output file " + r.set.master, why));
}

// Replaces the areas file once a walk that did not stop is over.  A run
// that found nothing to convert leaves the old one in place, as it must
// not pass for a disc converted.
void write_areas(run& r) {
  if (r.set.areas.empty() || r.listings == 0) return;
  std::string text = areas_text({});
  for (const std::string& line : r.area_lines) text += line;
  failure why;
  switch (write_areas_file(r.set.areas, text, &why)) {
    case areas_written::ok: return;
    case areas_written::not_created:
      report(r, severity::error, because("Error: cannot open output file " + r.set.areas, why));
      break;
    case areas_written::not_written:
      report(r, severity::error, because("Error: cannot write output file " + r.set.areas, why));
      break;
  }
}

// Ends the run with its status.  A screen that could not be written does
// not stop the conversion, but the run must not look like a success.  On a
// terminal the prompt gets a line of its own.
int finish(run& r) {
  r.screen.end_line();
  if (failure why = r.screen.send()) {
    write_stderr(because("Error: cannot write standard output", why));
    r.status = exit_undone;
  }
  return r.status;
}

}  // namespace
