// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as a CD-ROM image through the calls the conversion
// makes on one: the walk's search of the root and of every directory below
// it, the FILES.BBS read line by line, and a lookup of every name it lists.
// Then the whole run with -r over the image, listings written and all.
// The first byte picks the image's form: a plain image, or raw MODE1 or
// MODE2 sectors with a cue sheet; and whether the image shows its Rock
// Ridge or Joliet names, as a mount does, or its primary names alone.  The rest is the image from block 16 on:
// the 16 blocks before it are zeros, left out so that no mutation is spent
// on them.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "support/raw_image.h"
#include "zentraf.h"
#include "scratch_files.h"

namespace {

const std::string& scratch() { return scratch_dir("image-fuzz"); }

constexpr size_t block = 2048;
constexpr size_t max_dirs = 64;   // a walk's visits per input
constexpr size_t max_lines = 64;  // FILES.BBS lines per directory
constexpr size_t max_depth = 8;

std::string write_image(const uint8_t* data, size_t size) {
  static unsigned serial = 0;
  static std::vector<std::string> previous;
  for (const std::string& p : previous) unlink(p.c_str());
  previous.clear();
  std::string image(16 * block, '\0');
  image.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string base = scratch() + "/cd" + std::to_string(++serial);
  int form = data[0] % 3;
  if (form == 0) {
    previous = {base + ".iso"};
    write_file(base + ".iso", image);
    return base + ".iso";
  }
  std::string bin = base + ".bin", cue = base + ".cue";
  previous = {bin, cue};
  write_file(bin, raw_sectors(image, form));
  write_file(cue, "FILE \"" + bin + "\" BINARY\n  TRACK 01 " +
                      (form == 1 ? "MODE1/2352" : "MODE2/2352") + "\n    INDEX 01 00:00:00\n");
  return cue;
}

// What a search may end with: no more entries, or a reason it could not
// search.  Anything else is a fault of ours.
// A search ends at its last entry, or on a failure the image layer
// explains: never on a system error of its own making.
void check_end(const failure& f) {
  if (!f) abort();
  if (f.sys_errno() != 0 && f.sys_errno() != ENOENT && f.sys_errno() != ENOTDIR) abort();
}

// A name the walk is handed must be one entry of its directory.
void check_name(const std::string& name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    abort();
}

// Reads the directory's FILES.BBS and looks up the name each line begins
// with, as the entry loop does.
void convert(search_context& ctx, const std::string& dir) {
  failure why;
  std::unique_ptr<text_in> in = text_in::open(ctx, dir + "/FILES.BBS", &why);
  if (!in) return;
  std::string line;
  for (size_t n = 0; n < max_lines && in->read_line(&line, 300); ++n) {
    std::string name = line.substr(0, std::min(line.find(' '), size_t{12}));
    if (name.empty() || name.find_first_of("/\\*?") != std::string::npos || name[0] == '.')
      continue;
    ffblk found;
    if (findfirst(ctx, dir + "/" + name, &found, 0) == 0) {
      check_name(found.ff_name);
      if (found.ff_attrib & FA_DIREC) abort();
    } else {
      check_end(found.ff_failure);
    }
  }
}

// The walk: a directory, then its subdirectories depth first, each once.
void walk(const std::string& root, image_names names) {
  search_context ctx;
  ctx.show_names(names);
  std::set<std::pair<uint64_t, uint64_t>> seen;
  std::vector<std::pair<std::string, size_t>> todo = {{root, 0}};
  for (size_t visits = 0; !todo.empty() && visits < max_dirs; ++visits) {
    auto [dir, depth] = todo.back();
    todo.pop_back();
    if (dir != root) convert(ctx, dir);
    std::vector<std::pair<std::string, size_t>> subs;
    ffblk blk;
    int done = findfirst(ctx, dir + "/*.*", &blk, FA_DIREC);
    for (; done == 0; done = findnext(&blk)) {
      check_name(blk.ff_name);
      if (blk.ff_attrib != FA_DIREC || depth + 1 > max_depth) continue;
      if (seen.insert({blk.ff_dev, blk.ff_ino}).second)
        subs.push_back({dir + "/" + blk.ff_name, depth + 1});
    }
    check_end(blk.ff_failure);
    todo.insert(todo.end(), subs.rbegin(), subs.rend());
  }
  // A few lookups the walk does not make: hidden entries, and a file read
  // to its end however it is recorded.
  ffblk blk;
  for (int done = findfirst(ctx, root + "/*", &blk, FA_HIDDEN | FA_SYSTEM); done == 0;
       done = findnext(&blk)) {
    failure why;
    if (std::unique_ptr<text_in> in = text_in::open(ctx, root + "/" + blk.ff_name, &why)) {
      std::string line;
      for (size_t n = 0; n < 1000 && in->read_line(&line, 80); ++n) {
      }
    }
  }
}

// The program's own run with -r, its listings going to a directory of the
// scratch area emptied first, its messages to /dev/null (see below).
void run_recursive(const std::string& image, image_names names) {
  std::string out = scratch() + "/out";
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  std::filesystem::create_directory(out, ec);
  // The arguments live as long as the process: getopt keeps a pointer
  // into the last option it read from one call to the next.
  static std::vector<std::string> args = {"zentraf", "-r", "-q", "--iso-names", "", out + "/", "17"};
  args[4] = image;
  std::vector<char*> argv;
  for (std::string& a : args)
    if (&a != &args[3] || names == image_names::primary) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = zentraf_main(static_cast<int>(argv.size() - 1), argv.data());
  if (status != 0 && status != 2) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    scratch();  // made before the first input, removed at exit
    // The run's messages go to standard output; libFuzzer reports on
    // standard error.
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) abort();
    close(null);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  std::string image = write_image(data, size);
  image_names names = data[0] / 3 % 2 ? image_names::primary : image_names::mount;
  walk(image, names);
  run_recursive(image, names);
  return 0;
}
