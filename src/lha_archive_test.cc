// SPDX-License-Identifier: GPL-3.0-or-later
#include "lha_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_desc.h"
#include "support/archives.h"
#include "support/memory_source.h"

namespace {

const std::string diz = "Great Tool v1.0\r\nDoes great things\r\n";
const std::string said = "Great Tool v1.0 Does great things";

std::string desc_of(const std::string& bytes) {
  memory_source src(bytes, bytes.size());
  return archive_desc(src, 3 * 46 + 1);
}

// Every level of header with every method read here.
TEST(lha_members, levels_and_methods) {
  for (int level : {0, 1, 2})
    for (const char* method : {"-lh0-", "-lh5-", "-lh6-", "-lh7-"}) {
      std::string lzh = lzh_archive({{"PROG.EXE", std::string(3000, 'p')}, {"file_id.diz", diz}},
                                    {.method = method, .level = level});
      EXPECT_EQ(desc_of(lzh), said) << method << " level " << level;
    }
}

TEST(lha_members, what_the_headers_give) {
  std::string unknown = lzh_archive({{"FILE_ID.DIZ", diz}});
  unknown.replace(2, 5, "-lh1-");
  ++unknown[1];  // the header's sum, '1' for '0' 
  std::vector<member> past_bound(2048, member{"PROG.EXE", "p"});
  past_bound.push_back({"FILE_ID.DIZ", diz});
  std::vector<member> within(2047, member{"PROG.EXE", "p"});
  within.push_back({"FILE_ID.DIZ", diz});
  std::string bad_crc = lzh_archive({{"FILE_ID.DIZ", diz}});
  bad_crc[bad_crc.size() - 2] ^= 1;  // the last byte of the text
  // A "b", then blocks of 65,535 matches of 256 bytes each, at distance 1,
  // under codes of one symbol: 4 GiB in some 200 bytes.
  std::vector<std::pair<unsigned, int>> fields = {{1, 16}, {0, 5}, {0, 5}, {0, 9}, {'b', 9}, {0, 4}, {0, 4}};
  for (int i = 0; i < 256; ++i)
    fields.insert(fields.end(), {{65535, 16}, {0, 5}, {0, 5}, {0, 9}, {509, 9}, {0, 4}, {0, 4}});
  std::string lh5_bomb = lzh_archive(
      {{.name = "FILE_ID.DIZ", .data = msb_bits(fields), .raw_method = 5, .size = 0xffffffff, .crc = 0}},
      {.method = "-lh5-"});
  const struct {
    const char* name;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"in a folder, level 0", lzh_archive({{"DOCS/FILE_ID.DIZ", diz}}), ""},
      {"in a folder, level 2", lzh_archive({{"DOCS/FILE_ID.DIZ", diz}}, {.level = 2}), ""},
      {"behind a self-extracting program", "MZ" + std::string(3000, '\x90') + lzh_archive({{"FILE_ID.DIZ", diz}}),
       said},
      {"a method not read here, then DESC.SDI",
       unknown.substr(0, unknown.size() - 1) + lzh_archive({{"DESC.SDI", "From DESC.SDI"}}), "From DESC.SDI"},
      {"a FILE_ID.DIZ as the 2,048th header", lzh_archive(within), said},
      {"a FILE_ID.DIZ past the headers walked", lzh_archive(past_bound), ""},
      {"a text that is not what its CRC says", bad_crc, ""},
      {"-lh5- of 4 GiB: its first rows", lh5_bomb, std::string(3 * 46 + 1, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(desc_of(c.bytes), c.want) << c.name;
}

// Extended headers that break their chain or outgrow their bound end the
// walk: nothing is read past them.
TEST(lha_members, extended_headers_bounded) {
  std::string lzh = lzh_archive({{"FILE_ID.DIZ", diz}}, {.level = 2});
  std::string broken = lzh;
  broken[24] = 2;  // a first extended header of 2 bytes: shorter than its fields
  broken[25] = 0;
  std::string endless = lzh;
  endless[24] = '\xff';  // one of 65,535 bytes, past the bound
  endless[25] = '\xff';
  for (const std::string& bytes : {broken, endless}) {
    memory_source src(bytes, bytes.size());
    archive_bytes b(src, static_cast<int64_t>(bytes.size()));
    desc_members found;
    EXPECT_TRUE(lha_members(b, &found));
    EXPECT_FALSE(found.diz);
  }
}

// The CRC-16 LHA checks its members by: the reflected polynomial 0xA001
// from 0, continued across pieces.
TEST(lha_archive, crc16_of_known_texts) {
  const struct {
    const char* text;
    uint16_t crc;
  } cases[] = {
      {"", 0x0000},
      {"123456789", 0xBB3D},
      {"A", 0x30C0},
  };
  for (const auto& c : cases) {
    std::string_view t = c.text;
    auto bytes = reinterpret_cast<const unsigned char*>(t.data());
    EXPECT_EQ(lha_crc16(bytes, t.size()), c.crc) << c.text;
    size_t half = t.size() / 2;
    EXPECT_EQ(lha_crc16(bytes + half, t.size() - half, lha_crc16(bytes, half)), c.crc) << c.text << ", in two";
  }
}

}  // namespace
