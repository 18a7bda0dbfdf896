// SPDX-License-Identifier: GPL-3.0-or-later
#include "descript_ion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/captured_stream.h"
#include "support/memory_volume.h"

namespace {

// The multi-line case is cut at each "\n" escape into "First line", "second", an empty piece and
// "third"; the empty piece adds nothing, so no double space appears. Without the marker the same
// two characters stay, as a DOS path may hold them.
TEST(descript_ion_line, taken_apart) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string line;
    // The expected return value; where it is false, `name` and `desc` below are only fillers.
    bool entry;
    const char* name;
    const char* desc;
  } cases[] = {
      {"plain", "FOO.ZIP Test archive", true, "FOO.ZIP", "Test archive"},
      {"blanks and a tab between", "foo.zip \t  Test  ", true, "foo.zip", "Test"},
      {"no description", "FOO.ZIP", true, "FOO.ZIP", ""},
      {"quoted long name", "\"Long Name.txt\" A long one", true, "Long Name.txt", "A long one"},
      {"quoted, text right behind", "\"a b\"text", true, "a b", "text"},
      {"long name without spaces", "ReadMe.first Read it", true, "ReadMe.first", "Read it"},
      {"multi-line form", "FOO.ZIP First line\\nsecond  \\n\\n  third\x04\xc2", true, "FOO.ZIP",
       "First line second third"},
      {"\\n without the marker is text", "FOO.ZIP C:\\new\\n", true, "FOO.ZIP", "C:\\new\\n"},
      {"a NUL ends the text", "FOO.ZIP one\0two"s, true, "FOO.ZIP", "one"},
      {"empty line", "", false, "", ""},
      {"opens with a blank", " FOO.ZIP x", false, "", ""},
      {"quote never closed", "\"Long Name.txt A long one", false, "", ""},
      {"empty quotes", "\"\" nothing", false, "", ""},
      {"a path", "../FOO.ZIP up", false, "", ""},
      {"a wildcard", "*.ZIP all", false, "", ""},
      {"a question mark", "FOO.Z?P one", false, "", ""},
      {"the directory itself", ".. parent", false, "", ""},
      {"a control character", "FO\x01O.ZIP x", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, desc;
    // A `keep` of 200 is longer than any text here, so nothing is cut. A wrong return value ends
    // the test, as the strings would then mean nothing.
    ASSERT_EQ(descript_ion_line(c.line, 200, &name, &desc), c.entry) << c.what;
    // A refused line may still have set `name`, since the name is stored before it is checked, so
    // neither string is compared.
    if (!c.entry) continue;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(desc, c.desc) << c.what;
  }
}

// Hands out a string held in memory as a stream of bytes, in pieces as large as the caller's
// buffer allows.
class string_source : public byte_source {
 public:
  explicit string_source(std::string bytes) : bytes_(std::move(bytes)) {}
  long read(char* buf, size_t size, failure*) override {
    // `at_` grows only by what was copied, so it never passes the end, where copy() would throw;
    // at the end itself this gives 0.
    size_t n = bytes_.copy(buf, size, at_);
    at_ += n;
    return static_cast<long>(n);
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Files are looked up as FILES.BBS entries are: ignoring case, the
// disc's spelling shown, a missing one off-line; a directory is no entry.
TEST(convert_descript_ion, entries_of_a_list) {
  // The volume is filled first, because mount() below takes over its ownership.
  auto disc = std::make_unique<memory_volume>();
  disc->add_file("FOO.ZIP", std::string(1234, 'z'), packed_date(1993, 1, 15));
  disc->add_file("Long Name.txt", "1234567", packed_date(2001, 3, 2));
  disc->add_dir("utils");
  // The last line ends in the multi-line marker, which must not show in the listing. "UTILS" names
  // the directory added above, so it yields neither an entry nor an off-line line.
  text_in in(std::make_unique<string_source>(
      "foo.zip Test archive\r\n\"long name.TXT\" Quoted\r\nUTILS A directory\r\n"
      "GONE.ZIP Not here\x04\xc2\r\n"));
  captured screen, file;
  listing_out out{screen.out(), file.out(), 3};
  search_context search;
  search.mount("/disc", std::move(disc));
  // The path ends in "/" because names are put right behind it. With `diz` false, no description
  // is sought in an archive.
  convert_descript_ion(search, in, out, "/disc/", false);
  // The quoted name finds its file, which the DIR form cannot hold: the
  // note spells it as the disc does.
  EXPECT_EQ(file.bytes(),
            "\r\nFOO.ZIP          1234  01-15-93  Test archive"
            "\r\nGONE.ZIP            0  OFF-LINE  Not here");
  // The name has 13 characters, one too many. It holds a blank as well, but the length is tested
  // first, so this is the reason given.
  EXPECT_EQ(out.notes, std::vector<std::string>{"zentraf: Long Name.txt: not listed: the board's DIR listing "
                                                "holds a name of at most 12 characters; --iso-names gives the "
                                                "disc's DOS names\n"});
}

}  // namespace
