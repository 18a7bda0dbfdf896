// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "support/memory_source.h"
#include "support/test_dir.h"

namespace {

// Every line `in` yields, cut to `max` characters and followed by "|";
// once the text has ended, another read must find the end again.
std::string lines_of(text_in& in, size_t max) {
  std::string out, line;
  while (in.read_line(&line, max)) out += line + "|";
  EXPECT_EQ(line, "");
  EXPECT_FALSE(in.read_line(&line, max));  // the end stays the end
  return out;
}

// The same through the reading that views the buffer.
std::string viewed_lines_of(text_in& in, size_t max) {
  std::string out;
  std::string_view line;
  while (in.read_line(&line, max)) out += std::string(line) + "|";
  EXPECT_EQ(line, "");
  EXPECT_FALSE(in.read_line(&line, max));
  return out;
}

TEST(dos_text, reads_lines_as_dos_does) {
  using namespace std::string_literals;
  struct {
    const char* name;
    std::string bytes;
    size_t max;
    std::string want;
  } cases[] = {
      {"empty", "", 80, ""},
      {"crlf lines", "one\r\ntwo\r\n", 80, "one|two|"},
      {"bare lf and stray cr", "a\nb\rc\r\r\nd", 80, "a|bc|d|"},
      {"last line without lf", "one\r\nlast", 80, "one|last|"},
      {"empty lines", "\r\n\n\r\n", 80, "|||"},
      {"only cr", "\r\r", 80, ""},
      {"ctrl-z mid line", "one\r\ntw\x1ao\r\nthree\r\n", 80, "one|tw|"},
      {"ctrl-z at line start", "one\r\n\x1atwo\r\n", 80, "one|"},
      {"ctrl-z first", "\x1a", 80, ""},
      {"truncated", "abcdef\r\nxy\r\nlong line\r\n", 3, "abc|xy|lon|"},
      {"max zero", "abc\r\n\r\n", 0, "||"},
      {"cr inside a cut line", "ab\r\rcd\r\nxyz\r\n", 3, "abc|xyz|"},
      {"cr then ctrl-z", "one\r\nab\r\x1a\r\n", 80, "one|ab|"},
      {"cr alone then ctrl-z", "one\r\n\r\x1a", 80, "one|"},
      {"nul kept", "a\0b\r\n"s, 80, "a\0b|"s},
      {"high bytes", "\xff\xe4\x81\r\n", 80, "\xff\xe4\x81|"},
      // Lines past sixteen bytes, their ends and stray CRs on either side
      // of the sixteenth.
      {"lf at byte 16", "0123456789abcdef\nx\n", 80, "0123456789abcdef|x|"},
      {"cr lf at byte 16", "0123456789abcdef\r\nx\r\n", 80, "0123456789abcdef|x|"},
      {"cr at byte 15, lf after", "0123456789abcde\r\n0123456789abcdefghij\r\n", 80,
       "0123456789abcde|0123456789abcdefghij|"},
      {"stray cr at byte 17", "0123456789abcdefg\rhij\r\nk\r\n", 80, "0123456789abcdefghij|k|"},
      {"stray cr at byte 3 of a long line", "abc\rdefghijklmnopqrstuvwxyz\r\n", 80,
       "abcdefghijklmnopqrstuvwxyz|"},
      {"long line cut", "0123456789abcdefghijklmnopqrstuvwxyz\r\nend", 20,
       "0123456789abcdefghij|end|"},
      {"cr at the very end", "0123456789abcdefghij\r", 80, "0123456789abcdefghij|"},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{65536}}) {
      text_in in(std::make_unique<memory_source>(c.bytes, chunk, false));
      EXPECT_EQ(lines_of(in, c.max), c.want) << c.name << ", chunk " << chunk;
      EXPECT_FALSE(in.failed()) << c.name;
      text_in viewed(std::make_unique<memory_source>(c.bytes, chunk, false));
      EXPECT_EQ(viewed_lines_of(viewed, c.max), c.want) << c.name << ", viewed, chunk " << chunk;
    }
  }
}

TEST(dos_text, huge_line_is_cut_and_the_next_one_read) {
  std::string bytes(1 << 20, 'x');
  bytes += "\r\nnext\r\n";
  text_in in(std::make_unique<memory_source>(bytes, 1 << 16, false));
  std::string line;
  ASSERT_TRUE(in.read_line(&line, 254));
  EXPECT_EQ(line, std::string(254, 'x'));
  ASSERT_TRUE(in.read_line(&line, 254));
  EXPECT_EQ(line, "next");
}

// The source fails once it is read to its end, so a read past the limit
// would show as a failure.
TEST(dos_text, read_at_most_ends_the_text_at_the_limit) {
  const std::string bytes = "one\r\ntwo\r\nthree";
  struct {
    size_t limit;
    const char* want;
  } cases[] = {
      {0, ""}, {1, "o|"}, {7, "one|tw|"}, {10, "one|two|"}, {bytes.size(), "one|two|three|"},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{65536}}) {
      text_in in(std::make_unique<memory_source>(bytes, chunk, true));
      in.read_at_most(c.limit);
      EXPECT_EQ(lines_of(in, 80), c.want) << c.limit << ", chunk " << chunk;
      EXPECT_FALSE(in.failed()) << c.limit << ", chunk " << chunk;
    }
  }
}

TEST(dos_text, read_error_ends_the_text) {
  text_in in(std::make_unique<memory_source>("one\r\ntwo", 4, true));
  EXPECT_EQ(lines_of(in, 80), "one|two|");
  EXPECT_TRUE(in.failed());
}

// `size` bytes of ten-byte lines, made as they are read.
class lines_source : public byte_source {
 public:
  explicit lines_source(uint64_t size) : left_(size) {}
  long read(char* buf, size_t size, failure*) override {
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, left_));
    for (size_t i = 0; i < n; ++i) buf[i] = (done_ + i) % 10 == 9 ? '\n' : 'x';
    done_ += n;
    left_ -= n;
    return static_cast<long>(n);
  }

 private:
  uint64_t left_;
  uint64_t done_ = 0;
};

// A list is read up to 64 MiB; one byte more fails the text there, so that
// a disc claiming a list of gigabytes cannot keep the run reading.
TEST(dos_text, text_past_64_mib_fails) {
  const uint64_t limit = 64 * 1024 * 1024;
  struct {
    const char* name;
    uint64_t size;
    uint64_t want_lines;
    bool want_failed;
  } cases[] = {
      {"just under", limit - 6, limit / 10, false},  // the last line has no LF
      {"exactly 64 MiB", limit, limit / 10 + 1, false},
      {"one byte more", limit + 1, limit / 10 + 1, true},
      {"4 GiB", limit * 64, limit / 10 + 1, true},
  };
  for (const auto& c : cases) {
    text_in in(std::make_unique<lines_source>(c.size));
    std::string line;
    uint64_t lines = 0;
    while (in.read_line(&line, 80)) ++lines;
    EXPECT_EQ(lines, c.want_lines) << c.name;
    EXPECT_EQ(in.failed(), c.want_failed) << c.name;
  }
}

TEST(dos_text, opens_only_ordinary_files_finding_the_name_in_any_case) {
  search_context ctx;
  failure why;
  test_dir t;
  t.write("utils/files.bbs", "FOO.ZIP  a tool\r\n");
  t.write("both/FILES.BBS", "upper\r\n");
  t.write("both/files.bbs", "lower\r\n");
  t.mkdir("dir/FILES.BBS");
  t.mkdir("fifo");
  ASSERT_EQ(mkfifo(t.at("fifo/FILES.BBS").c_str(), 0644), 0);  // no writer: open must not wait
  t.symlink("../utils/files.bbs", "link/FILES.BBS");
  t.write("inside/LIST.TXT", "inside\r\n");
  t.symlink("LIST.TXT", "inside/FILES.BBS");
  t.symlink("/etc/passwd", "abs/FILES.BBS");
  t.symlink("utils", "dirlink");
  t.symlink("../dirlink/files.bbs", "twice/FILES.BBS");

  struct {
    const char* path;
    const char* want;  // first line, or null when it must not open
  } cases[] = {
      {"utils/FILES.BBS", "FOO.ZIP  a tool"},
      {"utils/files.bbs", "FOO.ZIP  a tool"},
      {"both/FILES.BBS", "upper"},
      // A link is followed only to a file inside the link's directory,
      // that directory's own path resolved first.
      {"link/files.bbs", nullptr},
      {"inside/FILES.BBS", "inside"},
      {"abs/FILES.BBS", nullptr},
      {"dirlink/FILES.BBS", "FOO.ZIP  a tool"},
      {"twice/FILES.BBS", nullptr},
      {"dir/FILES.BBS", nullptr},
      {"fifo/FILES.BBS", nullptr},
      {"missing/FILES.BBS", nullptr},
      {"utils/FILES.BB", nullptr},
      {"utils/", nullptr},
  };
  for (const auto& c : cases) {
    auto in = text_in::open(ctx, t.at(c.path), &why);
    if (!c.want) {
      EXPECT_EQ(in, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(in, nullptr) << c.path;
    std::string line;
    EXPECT_TRUE(in->read_line(&line, 80)) << c.path;
    EXPECT_EQ(line, c.want) << c.path;
  }
}

std::string written(bool write_through, const std::vector<std::string>& parts) {
  test_dir t;
  int fd = open(t.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  {
    text_out out(fd, write_through);
    for (const auto& p : parts) out.write(p);
    EXPECT_TRUE(out.flush());
  }
  close(fd);
  return t.read("out");
}

TEST(dos_text, writes_line_feeds_as_cr_lf) {
  using namespace std::string_literals;
  std::string big(200000, 'y');
  big[70000] = '\n';
  std::string big_want = big;
  big_want.insert(70000, "\r");
  struct {
    const char* name;
    std::vector<std::string> parts;
    std::string want;
  } cases[] = {
      {"nothing", {}, ""},
      {"lines", {"one\n", "two\n"}, "one\r\ntwo\r\n"},
      {"no final lf", {"a\n\nb"}, "a\r\n\r\nb"},
      {"cr and ctrl-z untouched", {"x\r\n\x1a"}, "x\r\r\n\x1a"},
      {"nul", {"a\0\n"s}, "a\0\r\n"s},
      {"past the buffer", {big}, big_want},
  };
  for (const auto& c : cases) {
    for (bool through : {false, true}) {
      EXPECT_EQ(written(through, c.parts), c.want) << c.name << (through ? ", through" : "");
    }
  }
}

// Text already in DOS form goes out as it stands, in order with converted
// text, whatever its size against the buffer's.
TEST(dos_text, writes_dos_text_as_it_stands) {
  struct piece {
    bool dos;  // written with write_dos(), else with write()
    std::string text;
  };
  auto written_pieces = [](bool write_through, const std::vector<piece>& parts) {
    test_dir t;
    int fd = open(t.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    {
      text_out out(fd, write_through);
      for (const auto& p : parts) p.dos ? out.write_dos(p.text) : out.write(p.text);
      EXPECT_TRUE(out.flush());
    }
    close(fd);
    return t.read("out");
  };
  const std::string almost(65535, 'a'), exactly(65536, 'b'), past(70000, 'c');
  struct {
    const char* name;
    std::vector<piece> parts;
    std::string want;
  } cases[] = {
      {"lines", {{true, "\r\none"}, {true, "\r\ntwo"}}, "\r\none\r\ntwo"},
      {"mixed with converted text", {{false, "a\n"}, {true, "b\r\n"}, {false, "c\n"}},
       "a\r\nb\r\nc\r\n"},
      {"bare lf untouched", {{true, "x\ny"}}, "x\ny"},
      {"filling the buffer", {{true, "x"}, {true, almost}, {true, "y"}}, "x" + almost + "y"},
      {"the buffer's size", {{true, "x"}, {true, exactly}, {true, "y"}}, "x" + exactly + "y"},
      {"past the buffer", {{false, "x\n"}, {true, past}, {true, past}},
       "x\r\n" + past + past},
  };
  for (const auto& c : cases) {
    for (bool through : {false, true}) {
      EXPECT_EQ(written_pieces(through, c.parts), c.want) << c.name << (through ? ", through" : "");
    }
  }
}

// Text formed in the stream's own buffer goes out as write_dos() would
// send it, behind what was buffered before and ahead of what follows,
// whether it fits behind the buffered text, needs the buffer sent first,
// or is larger than the whole buffer.
TEST(dos_text, text_formed_in_place_goes_out_in_order) {
  struct {
    const char* name;
    size_t before;  // bytes buffered when the room is taken
    size_t formed;
  } cases[] = {
      {"behind buffered text", 10, 100},
      {"filling the buffer", 65436, 100},
      {"not fitting behind buffered text", 65500, 100},
      {"larger than the buffer", 10, 200000},
  };
  for (const auto& c : cases) {
    for (bool through : {false, true}) {
      test_dir t;
      int fd = open(t.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      {
        text_out out(fd, through);
        out.write_dos(std::string(c.before, 'a'));
        char* end;
        char* at = out.room(c.formed, &end);
        ASSERT_GE(end - at, static_cast<ptrdiff_t>(c.formed)) << c.name;
        memset(at, 'b', c.formed);
        out.added(c.formed);
        out.write_dos("c");
        EXPECT_TRUE(out.flush()) << c.name;
      }
      close(fd);
      EXPECT_EQ(t.read("out"), std::string(c.before, 'a') + std::string(c.formed, 'b') + "c")
          << c.name << (through ? ", through" : "");
    }
  }
}

TEST(dos_text, write_through_sends_every_write_at_once) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  char got[16];
  {
    text_out screen(fds[1], true);
    screen.write("ab\n");
    EXPECT_EQ(read(fds[0], got, sizeof got), 4);
    text_out file(fds[1], false);
    file.write("cd\n");
    EXPECT_EQ(read(fds[0], got, sizeof got), -1);  // still buffered
  }
  EXPECT_EQ(read(fds[0], got, sizeof got), 4);
  close(fds[0]);
  close(fds[1]);
}

TEST(dos_text, full_disk_is_reported_and_later_writes_dropped) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  for (bool through : {false, true}) {
    text_out out(fd, through);
    out.write("line\n");
    out.write("more\n");
    EXPECT_FALSE(out.flush()) << through;
    EXPECT_EQ(out.error(), ENOSPC) << through;
  }
  close(fd);
}

// A stream held to n bytes sends nothing until its text reaches n, by
// whichever way the text comes, then sends all of it; one never held
// sends at 64 KiB.
TEST(dos_text, held_text_is_sent_only_past_the_hold) {
  const std::string piece(1000, 'x');
  const struct {
    const char* name;
    size_t hold;    // 0: not held
    int pieces;     // twice 1,000 bytes: written as text, then formed in place
    uint64_t sent;  // before the flush
  } cases[] = {
      // 65,000 buffered when the next piece formed in place does not fit
      {"not held", 0, 40, 65000},
      {"held beyond the text", 200000, 90, 0},
      {"held to less than the text", 100000, 60, 100000},  // sent when it reached 100,000
      {"held to less than the buffer", 1000, 40, 65000},
  };
  for (const auto& c : cases) {
    test_dir td;
    int fd = open(td.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << c.name;
    {
      text_out out(fd, false);
      if (c.hold) out.hold_up_to(c.hold);
      for (int i = 0; i < c.pieces; ++i) {
        out.write_dos(piece);
        char* end;
        char* at = out.room(piece.size(), &end);
        memcpy(at, piece.data(), piece.size());
        out.added(piece.size());
      }
      EXPECT_EQ(out.sent(), c.sent) << c.name;
      EXPECT_EQ(out.sent() + out.buffered().size(), 2000u * c.pieces) << c.name;
      EXPECT_TRUE(out.flush()) << c.name;
    }
    close(fd);
    EXPECT_EQ(td.read("out"), std::string(2000u * c.pieces, 'x')) << c.name;
  }
}

}  // namespace
