// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A file in memory that counts the reads made of it.
class counted_source : public byte_source {
 public:
  explicit counted_source(std::string bytes) : bytes_(std::move(bytes)) {}
  long read(char*, size_t, failure*) override { return 0; }
  int64_t seek(int64_t, int) override { return -1; }
  int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
  long read_at(int64_t offset, char* buf, size_t size, failure*) override {
    ++reads;
    return static_cast<long>(bytes_.copy(buf, size, static_cast<size_t>(offset)));
  }
  int reads = 0;

 private:
  std::string bytes_;
};

// A small archive costs one read whatever its readers ask; a larger one a
// read for each range the piece read last lacks.  Either way the work
// counted is what the ranges would cost read one at a time.
TEST(archive_bytes, small_archives_read_whole_the_work_counted_as_asked) {
  const struct {
    const char* name;
    size_t size;
    std::vector<std::pair<int64_t, size_t>> ranges;
    int reads;
    uint64_t counted;
  } cases[] = {
      {"a tail, then the head", 30000, {{13616, 16384}, {0, 378}}, 1, 16762},
      {"one range twice", 1000, {{0, 100}, {0, 100}}, 1, 100},
      {"a range inside the one before", 30000, {{0, 100}, {50, 20}, {200, 10}}, 1, 110},
      {"a range past the end, cut", 1000, {{900, 500}}, 1, 100},
      {"the largest read whole", 65536, {{49152, 16384}, {0, 10}}, 1, 16394},
      {"a byte larger", 65537, {{49153, 16384}, {0, 10}}, 2, 16394},
      {"large: a tail, then the head", 100000, {{83616, 16384}, {0, 378}}, 2, 16762},
      {"large: a range inside the tail", 100000, {{83616, 16384}, {90000, 100}}, 1, 16384},
  };
  for (const auto& c : cases) {
    std::string file;
    for (size_t i = 0; i < c.size; ++i) file += static_cast<char>('a' + i % 23);
    counted_source src(file);
    archive_bytes bytes(src, static_cast<int64_t>(file.size()));
    for (auto [at, n] : c.ranges)
      EXPECT_TRUE(bytes.at(at, n) == std::string_view(file).substr(static_cast<size_t>(at), n))
          << c.name << " at " << at;
    EXPECT_EQ(src.reads, c.reads) << c.name;
    EXPECT_EQ(bytes.bytes_read(), c.counted) << c.name;
  }
}

// A place outside the file gives nothing, and reads nothing.
TEST(archive_bytes, outside_the_file) {
  counted_source src(std::string(100, 'x'));
  archive_bytes bytes(src, 100);
  EXPECT_TRUE(bytes.at(-1, 10).empty());
  EXPECT_TRUE(bytes.at(101, 10).empty());
  EXPECT_EQ(src.reads, 0);
}

}  // namespace
