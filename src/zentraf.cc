#include "zentraf.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/replace_file.h"

namespace {

const char usage_text[] =
    "  Usage: ZENTRAF <cd-rom_drive:> <PCBdirpath> <desc_col#>\n"
    "\n"
    "Example: ZENTRAF G: c:\\pcb\\files\\cd1\\ 17\n";

constexpr int name_col = 0;         // the name field opens every line
constexpr size_t desc_keep = 254;   // of a description; three rows never need more

enum exit_status { exit_ok = 0, exit_usage = 1, exit_undone = 2 };

// What one run carries from directory to directory.
struct run {
  std::string cd_drv;  // the root followed by "/"
  std::string pcbdir;  // listing file prefix
  int desc_col = 0;
  int status = exit_ok;
};

void walk(run& r, const std::string& root);
bool convert_dir(run& r, const std::string& name);
void write_file_entry(listing_out& out, const std::string& dir_path, const bbs_entry& e);
int finish(run& r);

// Every message of the utility goes to the screen, as a sysop watching the
// run expects to see it among the listings.
void message(std::string_view text) { screen().write(text); }

}  // namespace

// The command line: the CD-ROM root, the listing prefix and the
// description column, each used as given.
int zentraf_main(int argc, char** argv) {
  run r;
  if (argc != 4 || !parse_desc_col(argv[3], &r.desc_col)) {
    message(usage_text);
    screen().flush();
    return exit_usage;
  }
  install_cleanup_handlers();
  std::string root = argv[1];
  r.cd_drv = root + "/";
  r.pcbdir = argv[2];
  walk(r, root);
  return finish(r);
}

bool parse_desc_col(const char* arg, int* desc_col) {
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

// The walk: every entry of the root once, in the order the directory holds
// them; each plain directory among them is converted.  A directory that
// carries any attribute beside its directory bit is passed over.
void walk(run& r, const std::string& root) {
  ffblk dir;
  for (int done = findfirst(root + "/*.*", &dir, FA_DIREC); done == 0;
       done = findnext(&dir)) {
    if (dir.ff_attrib == FA_DIREC && !convert_dir(r, dir.ff_name)) return;
  }
  if (errno != ENMFILE) {  // the search ended on an error, not the last entry
    message("Error: cannot read directory " + r.cd_drv + "\n");
    r.status = exit_undone;
  }
}

// Converts one CD-ROM directory into its listing file.  Returns false when
// the run must end: the listing file could not be created or written.
bool convert_dir(run& r, const std::string& name) {
  std::string dir_path = r.cd_drv + name + "/";
  std::string filename = dir_path + "FILES.BBS";
  std::unique_ptr<text_in> fileptr = text_in::open(filename);
  if (!fileptr) {
    message("Error: cannot open input file " + filename + "\n");
    message("Skipping to next directory.\n");
    return true;
  }

  std::string filename2 = r.pcbdir + name;
  std::unique_ptr<replace_file> fileptr2 = replace_file::create(filename2);
  if (!fileptr2) {
    message("Error: cannot open output file\n");
    r.status = exit_undone;
    return false;
  }

  listing_out out{&screen(), &fileptr2->out()};
  write_header(out);
  convert_entries(*fileptr, out, dir_path, r.desc_col);

  if (fileptr->failed()) {
    // A listing cut short by a bad disc would pass for a whole one; the
    // previous listing stays in place instead.
    message("Error: cannot read input file " + filename + "\n");
    r.status = exit_undone;
    return true;
  }
  if (!fileptr2->commit()) {
    message("Error: cannot write output file " + filename2 + "\n");
    r.status = exit_undone;
    return false;
  }
  return true;
}

}  // namespace

void convert_entries(text_in& in, listing_out& out, const std::string& dir_path,
                     int desc_col) {
  const size_t keep = std::max(name_col + name_width, static_cast<size_t>(desc_col) + desc_keep);
  std::string line;
  while (!out.file->failed() && in.read_line(&line, keep)) {
    bbs_entry e = read_entry(line, name_col, desc_col);
    if (e.name.empty()) continue;  // blank or indented: not an entry
    write_file_entry(out, dir_path, e);
  }
}

// A NUL ends each field, as it ends any text the board's software reads.
static std::string_view until_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

bbs_entry read_entry(std::string_view line, int name_col, int desc_col) {
  bbs_entry e;
  e.name = find_sp(until_nul(set_col(line, name_col).substr(0, name_width)));
  e.desc = until_nul(set_col(line, desc_col));
  return e;
}

std::string_view set_col(std::string_view line, size_t col) {
  return col < line.size() ? line.substr(col) : std::string_view();
}

std::string_view find_sp(std::string_view text) { return text.substr(0, text.find(' ')); }

namespace {

// A name that cannot leave the directory or widen the search.
bool plain_name(std::string_view name) {
  return !name.empty() && name[0] != '.' &&
         name.find_first_of("/\\*?") == std::string_view::npos;
}

// Writes the entry of one FILES.BBS line.  The file is looked up in the
// CD-ROM directory, and its name, size and date are the directory's; a
// file the directory does not hold is listed as offline.
void write_file_entry(listing_out& out, const std::string& dir_path, const bbs_entry& e) {
  ffblk found;
  if (!plain_name(e.name) || findfirst(dir_path + std::string(e.name), &found, 0) != 0) {
    write_offline_entry(out, e.name, e.desc);
    return;
  }
  file_line file;
  file.name = found.ff_name;
  file.size = static_cast<uint64_t>(found.ff_fsize);
  file.yr = (found.ff_fdate >> 9) + 80;
  file.mo = (found.ff_fdate >> 5) & 0x0F;
  file.dy = found.ff_fdate & 0x1F;
  write_entry(out, file, e.desc);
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
