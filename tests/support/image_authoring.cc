// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/image_authoring.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string_view>

#include "support/tool_path.h"

extern char** environ;

std::string genisoimage_path() { return tool_path("genisoimage"); }
std::string xorriso_path() { return tool_path("xorriso"); }

namespace {

// The tool runs with its standard output on /dev/null and TZ replaced;
// its complaints stay on standard error, where a failing test shows them.
// `args` are its first arguments, the options and the paths following.
void author(const std::string& tool, std::vector<std::string> args, const std::string& dir,
            const std::string& iso, const std::vector<std::string>& options,
            const std::string& tz) {
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", iso, dir});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string tz_var = "TZ=" + tz;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 3) != "TZ=") envp.push_back(*e);
  envp.push_back(tz_var.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int err = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot run " + tool);
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(tool + " failed on " + dir);
}

}  // namespace

void author_image(const std::string& dir, const std::string& iso,
                  const std::vector<std::string>& options, const std::string& tz) {
  std::string tool = genisoimage_path();
  if (tool.empty()) throw std::runtime_error(no_genisoimage);
  author(tool, {"genisoimage", "-quiet"}, dir, iso, options, tz);
}

void author_image_xorriso(const std::string& dir, const std::string& iso,
                          const std::vector<std::string>& options, const std::string& tz) {
  std::string tool = xorriso_path();
  if (tool.empty()) throw std::runtime_error(no_xorriso);
  author(tool, {"xorriso", "-as", "mkisofs", "-quiet"}, dir, iso, options, tz);
}

// The root record sits at byte 156 of the descriptor in block 16; its
// extent field, two bytes in, starts with the little-endian copy.
uint32_t root_dir_block(const std::string& iso) {
  std::ifstream in(iso, std::ios::binary);
  unsigned char le[4];
  in.seekg(16 * 2048 + 156 + 2);
  if (!in.read(reinterpret_cast<char*>(le), sizeof le))
    throw std::runtime_error("no volume descriptor in " + iso);
  return le[0] | le[1] << 8 | le[2] << 16 | static_cast<uint32_t>(le[3]) << 24;
}
