#include "yol/paths/document_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "yol/paths/entry_keys.h"

namespace {

class DocumentPaths : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = wmrpc(0, 4096, 0, nullptr); }
  void TearDown() override { xmpoold(pool_); }

  OutputPathNode* parse(std::string_view text, uint32_t flags = 0, Status expected = 0) {
    OutputPathNode* path = nullptr;
    EXPECT_EQ(docparp(pool_, text.data(), size32(text.size()), flags, &path, &free_), expected)
        << text;
    return path;
  }
  Status add(OutputPathNode** last, std::string_view name, int32_t sequence = -1, uint32_t flags = 0) {
    return docaddp(pool_, name.data(), size32(name.size()), sequence, flags, last, &free_);
  }
  std::string format(const OutputPathNode* path, std::string_view prefix = {}, char separator = '\\') {
    char* text = nullptr;
    int32_t length = -1;
    EXPECT_EQ(docforp(pool_, path, separator, prefix.data(), size32(prefix.size()), &text, &length), 0);
    return std::string(text, static_cast<size_t>(length));
  }
  // The elements from the first to the given node as name#sequence.
  static std::vector<std::string> names(const OutputPathNode* path) {
    std::vector<std::string> out;
    for (const OutputPathNode* n = path; n; n = n->parent)
      out.insert(out.begin(), std::string(output_path_name(n), static_cast<size_t>(n->name_length)) + "#" +
                                  std::to_string(n->sequence));
    return out;
  }
  static int free_count(const OutputPathNode* free) {
    int n = 0;
    for (; free; free = free->child) ++n;
    return n;
  }

  Pool* pool_ = nullptr;
  OutputPathNode* free_ = nullptr;
};

TEST_F(DocumentPaths, TheRootAloneParsesToOneElementAndFormatsAsTheSeparator) {
  OutputPathNode* path = parse("\\");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->parent, nullptr);
  EXPECT_EQ(path->name_length, 0);
  EXPECT_EQ(format(path), "\\");
  EXPECT_EQ(format(nullptr), "\\");
  EXPECT_EQ(parse(""), nullptr);
}

TEST_F(DocumentPaths, ANameLiteralWithASequenceNumberParsesAndFormatsBack) {
  OutputPathNode* path = parse("\\lib\\'a b'n#3");
  EXPECT_EQ(names(path), (std::vector<std::string>{"#-1", "lib#-1", "a b#3"}));
  EXPECT_EQ(path->quoted, 1);
  EXPECT_EQ(path->depth, 3);
  EXPECT_EQ(path->root, path->parent->parent);
  EXPECT_EQ(format(path), "\\Lib\\'A b'n#3");
  EXPECT_TRUE(doceqp(parse(format(path)), path));

  // The parsed text round-trips exactly when names keep their case.
  OutputPathNode* kept = parse("\\Lib\\'A b'n#3", docflag::keep_case);
  EXPECT_EQ(format(kept), "\\Lib\\'A b'n#3");
  EXPECT_EQ(format(kept, "Work.Doc"), "\\Work.Doc\\Lib\\'A b'n#3");
  EXPECT_EQ(format(parse("a\\b#0"), {}, '/'), "A/B");
}

TEST_F(DocumentPaths, ElementsOfTheTextForm) {
  struct Case {
    const char* text;
    std::vector<std::string> elements;
  } cases[] = {
      {"a##3", {"a##3#-1"}},                 // the last "#" right after another
      {"a#b#12", {"a#b#12"}},                // only the last "#" starts a number
      {"a\\\\b", {"a#-1", "b#-1"}},          // two separators count as one
      {"a\\b\\", {"a#-1", "b#-1"}},          // a trailing separator adds nothing
      {"'^'n", {"'^'n#-1"}},                 // the caret literal stays as it is
      {"\"it\"\"s\"n", {"it\"s#-1"}},        // doubled quotes become single
      {"'a#1'n", {"a#1#-1"}},                // a name literal keeps its "#"
      {"x   #2", {"x#2"}},                   // trailing blanks of a name go
  };
  for (const auto& c : cases) EXPECT_EQ(names(parse(c.text)), c.elements) << c.text;
  // An element with nothing before its "#" is refused; those before it stay.
  EXPECT_EQ(names(parse("a\\#3", 0, docstatus::no_name)), (std::vector<std::string>{"a#-1"}));
  // So is a number no element holds, rather than cut to another number.
  EXPECT_EQ(names(parse("a\\b#3000000000", 0, st::size_too_large)), (std::vector<std::string>{"a#-1"}));
  EXPECT_EQ(names(parse("a#2147483647")), (std::vector<std::string>{"a#2147483647"}));

  // The caret literal is written as it stands; a quote inside a literal is doubled.
  EXPECT_EQ(format(parse("\\a\\'^'n")), "\\A\\'^'n");
  OutputPathNode* quote = parse("'it''s'n");
  EXPECT_EQ(format(quote), "'It''s'n");
  EXPECT_TRUE(doceqp(parse(format(quote)), quote));
}

TEST_F(DocumentPaths, BadNamesAreRefusedAndLeaveThePathAsItWas) {
  OutputPathNode* path = parse("\\a");
  OutputPathNode* before = path;
  const std::string long_name(33, 'x');
  for (std::string_view bad : {std::string_view(long_name), std::string_view("   "), std::string_view("a\\b"),
                               std::string_view("a\0b", 3), std::string_view("' 'n")}) {
    EXPECT_EQ(add(&path, bad), pathstatus::bad_name) << bad;
    EXPECT_EQ(path, before);
    EXPECT_EQ(path->child, nullptr);
  }
  EXPECT_EQ(add(&path, std::string(32, 'y')), 0);
  // Parsing stops at the first refused element, keeping those before it.
  OutputPathNode* partial = parse("\\a\\" + long_name + "\\c", 0, pathstatus::bad_name);
  EXPECT_EQ(names(partial), (std::vector<std::string>{"#-1", "a#-1"}));
}

TEST_F(DocumentPaths, FreedNodesAreReusedWhenTheirCapacityHoldsTheName) {
  OutputPathNode* path = nullptr;
  ASSERT_EQ(add(&path, "abc"), 0);
  OutputPathNode* short_node = path;
  EXPECT_EQ(short_node->stamp, 8.0);  // a short name still gets room for 8
  uint8_t header[kDocEntryHeaderSize];
  std::memset(header, 0xAB, sizeof header);
  short_node->entry_header = header;

  ASSERT_EQ(docremp(&path, &free_), 0);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(free_, short_node);
  EXPECT_EQ(docremp(&path, &free_), docstatus::empty_path);

  ASSERT_EQ(add(&path, "abcdefghi"), 0);  // 9 bytes: a new node
  EXPECT_NE(path, short_node);
  EXPECT_EQ(path->stamp, 9.0);
  ASSERT_EQ(add(&path, "ABCDEFGH", 4, docflag::keep_case), 0);  // 8 bytes: the freed node
  EXPECT_EQ(path, short_node);
  EXPECT_EQ(free_, nullptr);
  EXPECT_EQ(path->entry_header, header);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[kDocEntryHeaderSize - 1], 0);
  EXPECT_EQ(path->depth, 2);
  EXPECT_EQ(path->parent->child, path);
  EXPECT_EQ(format(path), "Abcdefghi\\ABCDEFGH#4");

  // A whole path goes to the front of the free list and is used again.
  OutputPathNode* other = parse("\\x\\y");
  docfrep(path, &free_);
  EXPECT_EQ(free_count(free_), 2);
  docfrep(other, &free_);
  EXPECT_EQ(free_count(free_), 5);
  OutputPathNode* again = parse("\\p\\q\\r\\s\\t");
  EXPECT_EQ(free_, nullptr);
  EXPECT_EQ(format(again), "\\P\\Q\\R\\S\\T");
}

TEST_F(DocumentPaths, ComparingAndPrefixes) {
  OutputPathNode* a = parse("\\Lib\\Doc#2");
  EXPECT_TRUE(doceqp(a, parse("\\LIB\\doc#2")));
  EXPECT_FALSE(doceqp(a, parse("\\Lib\\Doc#3")));
  EXPECT_FALSE(doceqp(a, parse("\\Lib\\Docs#2")));
  EXPECT_FALSE(doceqp(a, parse("Lib\\Doc#2")));
  EXPECT_TRUE(doceqp(parse("a#0"), parse("a")));  // 0 and -1 both mean no number
  EXPECT_TRUE(doceqp(nullptr, nullptr));
  EXPECT_FALSE(doceqp(a, nullptr));
  EXPECT_FALSE(doceqp(nullptr, a));

  EXPECT_TRUE(docpref(parse("\\lib"), a));
  EXPECT_TRUE(docpref(a, a));
  EXPECT_TRUE(docpref(nullptr, a));
  EXPECT_FALSE(docpref(a, parse("\\lib")));
  EXPECT_FALSE(docpref(parse("\\other"), a));
  EXPECT_FALSE(docpref(a, nullptr));
}

TEST_F(DocumentPaths, DuplicatesAndConcatenation) {
  OutputPathNode* a = parse("\\Lib\\'^'n\\'x y'n#5", docflag::keep_case);
  OutputPathNode* copy = nullptr;
  ASSERT_EQ(docdupp(nullptr, a, &copy, &free_), 0);
  EXPECT_NE(copy, a);
  EXPECT_EQ(names(copy), names(a));  // names as they stand: the caret literal too
  EXPECT_EQ(copy->flags, docflag::keep_case);
  EXPECT_EQ(copy->pool, pool_);
  EXPECT_TRUE(doceqp(copy, a));

  OutputPathNode* b = parse("More\\Levels");
  doccatp(a, b);
  EXPECT_EQ(b->root, a->root);
  EXPECT_EQ(b->depth, 6);
  EXPECT_EQ(format(b), "\\Lib\\'^'n\\'x y'n#5\\More\\Levels");
  doccatp(a, b);  // one path already: nothing changes
  EXPECT_EQ(b->depth, 6);
  doccatp(nullptr, b);
  EXPECT_EQ(b->root, a->root);
}

}  // namespace
