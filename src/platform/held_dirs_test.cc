// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/held_dirs.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// A directory with nothing in it: held_dirs only keeps and gives back.
struct empty_dir : volume_dir {
  bool find_file(std::string_view, file_facts*) override { return false; }
  bool search(dir_cursor*, failure*) override { return true; }
  bool next(dir_cursor*, volume_entry*, failure*) override { return false; }
  std::unique_ptr<byte_source> open(std::string_view, failure* why) override {
    *why = failure::end_of_search("");
    return nullptr;
  }
};

// Each case is a run of steps on one store of 1,000 bytes and 3
// directories: hold a directory of `bytes` for `path` (each step its own
// directory), or take `path`.  `ok` is what hold returns, or for a take
// whether it gives back the directory that step `from` held.  A path
// costs its own length and 96 bytes beside its directory's.
TEST(held_dirs, keeps_within_its_room_and_gives_each_back_once) {
  struct step {
    bool take;
    const char* path;
    size_t bytes;
    bool ok;
    int from;  // for a take that gives one back: the step that held it
  };
  const struct {
    const char* name;
    std::vector<step> steps;
    size_t bytes_after;
  } cases[] = {
      {"one held, then taken",
       {{false, "/cd/A", 100, true, 0}, {true, "/cd/A", 0, true, 0}, {true, "/cd/A", 0, false, 0}},
       0},
      {"a path never held",
       {{false, "/cd/A", 100, true, 0}, {true, "/cd/B", 0, false, 0}},
       201},
      {"a path held twice keeps the first",
       {{false, "/cd/A", 100, true, 0}, {false, "/cd/A", 50, false, 0}, {true, "/cd/A", 0, true, 0}},
       0},
      {"exactly the room", {{false, "/cd/A", 899, true, 0}}, 1000},
      {"a byte past the room", {{false, "/cd/A", 900, false, 0}}, 0},
      {"the second does not fit beside the first",
       {{false, "/cd/A", 500, true, 0}, {false, "/cd/B", 500, false, 0}, {true, "/cd/B", 0, false, 0}},
       601},
      {"taking one makes room again",
       {{false, "/cd/A", 500, true, 0},
        {true, "/cd/A", 0, true, 0},
        {false, "/cd/B", 500, true, 0},
        {true, "/cd/B", 0, true, 2}},
       0},
      {"at most three directories",
       {{false, "/a", 1, true, 0},
        {false, "/b", 1, true, 0},
        {false, "/c", 1, true, 0},
        {false, "/d", 1, false, 0},
        {true, "/b", 0, true, 1},
        {false, "/d", 1, true, 0},
        {true, "/d", 0, true, 5}},
       2 * 99},
      {"paths are told apart exactly",
       {{false, "/cd/a", 1, true, 0}, {true, "/cd/A", 0, false, 0}, {true, "/cd/a/", 0, false, 0}},
       102},
  };
  for (const auto& c : cases) {
    held_dirs held(1000, 3);
    std::map<int, std::shared_ptr<volume_dir>> made;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const step& s = c.steps[i];
      if (!s.take) {
        made[static_cast<int>(i)] = std::make_shared<empty_dir>();
        EXPECT_EQ(held.hold(s.path, made[static_cast<int>(i)], s.bytes), s.ok) << c.name << " step " << i;
        continue;
      }
      std::shared_ptr<volume_dir> got = held.take(s.path);
      EXPECT_EQ(got != nullptr, s.ok) << c.name << " step " << i;
      if (s.ok) {
        EXPECT_EQ(got, made[s.from]) << c.name << " step " << i;
      }
    }
    EXPECT_EQ(held.bytes(), c.bytes_after) << c.name;
  }
}

}  // namespace
