// dump: the log lines of a directory's items (system items among them), of
// an output entry (one line, no member dumps), and the header details and
// hexadecimal lines of a member.
#include <regex>

#include "tree_fixture.h"

namespace document_test {
namespace {

class DocstoreDump : public TreeTest {
 protected:
  // The lines the dump wrote, each date as <date>.
  std::vector<std::string> dumped(std::vector<AttributeItem> items) {
    log_.clear();
    EXPECT_EQ(send(d_, sel::dump, std::span<AttributeItem>(items)), 0) << log_;
    const std::string text = std::regex_replace(log_, std::regex(R"(\d\d/\d\d/\d{4} +\d\d?:\d\d [AP]M)"), "<date>");
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
    return lines;
  }
};

TEST_F(DocstoreDump, ADirectoryListsItsOwnItems) {
  ASSERT_EQ(dir("\\D", {item_text(attr::label, "Reports")}), 0);
  ASSERT_EQ(dir("\\D\\S"), 0);
  const std::vector<std::string> lines = dumped({item_text(attr::positional, "\\D")});
  // The directory's own items in the store's order: its records, then the
  // subdirectory (not entered at depth 0) and its ordering member, whose
  // label is the entry's name (and whose header carries the entry's type,
  // so it is marked as a directory).
  EXPECT_EQ(lines, (std::vector<std::string>{"_info_#1  30 <date>", "_strings_#1  2 <date>", "S#1\\  2 <date>",
                                             "_entry_#1\\  0 <date>", "\"S\""}))
      << log_;

  // One level deeper: S's own records at column 3, after S.
  const std::vector<std::string> deeper = dumped({item_text(attr::positional, "\\D"), item_i32(attr::depth_limit, 1)});
  ASSERT_GT(deeper.size(), 4u) << log_;
  EXPECT_EQ(deeper[2], "S#1\\  2 <date>");
  EXPECT_EQ(deeper[3], "   _info_#1  30 <date>");
}

TEST_F(DocstoreDump, AnOutputIsOneLine) {
  ASSERT_EQ(output("\\Out", {item_text(attr::label, "Sales")}), 0) << log_;
  const std::vector<std::string> lines =
      dumped({item_text(attr::positional, "\\Out"), item_flag(attr::dump_details, 1)});
  ASSERT_GE(lines.size(), 2u) << log_;
  EXPECT_EQ(lines[0].substr(0, 6), "Out#1 ");
  EXPECT_EQ(lines[1], "\"Sales\"");
  for (const std::string& l : lines) EXPECT_EQ(l.find('|'), std::string::npos) << "no member dump: " << l;
}

TEST_F(DocstoreDump, DetailsShowTheHeaderAndTheBytes) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(dir("\\D\\S"), 0);
  const std::vector<std::string> lines =
      dumped({item_text(attr::positional, "\\D"), item_flag(attr::dump_details, 1)});
  // "_info_": a system item with a short header, then its bytes.
  ASSERT_GT(lines.size(), 6u) << log_;
  EXPECT_EQ(lines[1], "UDATA 0");
  EXPECT_EQ(lines[2], "EXT {version    = 2 ");
  EXPECT_EQ(lines[3], "     serial     = 0");
  EXPECT_EQ(lines[4], "     entry_type = 256 (0x100)}");
  // The record "l" 4 first: offset, the first group, the bars.
  EXPECT_EQ(lines[5].substr(0, 18), "00000000  00000000");
  EXPECT_EQ(lines[5].substr(19, 8), "00000004");
  EXPECT_EQ(lines[5][48], '|');
  EXPECT_EQ(lines[5].back(), '|');
  size_t blank = 6;
  while (blank < lines.size() && !lines[blank].empty()) ++blank;
  ASSERT_LT(blank, lines.size()) << "an empty line ends the item";
  // The ordering member's header has every key.
  bool keys = false;
  for (const std::string& l : lines) keys = keys || l == "     key[15]     = 0}";
  EXPECT_TRUE(keys) << log_;
}

}  // namespace
}  // namespace document_test
