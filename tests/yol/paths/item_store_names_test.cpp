// Names: numbered file names, dotted-name spelling, wildcards, store deletion and renaming.
#include "yol/paths/item_store_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "support/temp_libraries.h"

namespace {

struct Split {
  int64_t number;
  std::string prefix, suffix;
};

// The length is passed negated, and the case with blanks around the name expects both ends
// trimmed. Prefix and suffix come back as pointer and length, so they are copied by length and not
// as terminated strings.
Split split(int32_t kind, std::string_view name) {
  Split s{};
  const char *p = nullptr, *x = nullptr;
  int32_t pn = 0, xn = 0;
  EXPECT_EQ(yolext(kind, name.data(), -size32(name.size()), &s.number, &p, &pn, &x, &xn), 0);
  s.prefix.assign(p, static_cast<size_t>(pn));
  s.suffix.assign(x, static_cast<size_t>(xn));
  return s;
}

TEST(ItemStoreNames, YolextSplitsAroundTheNumber) {
  // Kinds 0, 1 and 2 expect the last run of digits before the extension or the end, while kind 3
  // picks the 1 of "t1.x2". A name without a number gives -1 and stays whole in the prefix. Of a
  // long run only the last 15 digits count: of the 20 in the last case, 12345 stays in the prefix.
  struct Case {
    int32_t kind;
    const char* name;
    int64_t number;
    const char *prefix, *suffix;
  } cases[] = {
      {0, "body12.html", 12, "body", ".html"},
      {0, "img12a.png", 12, "img", "a.png"},
      {0, "page.html", -1, "page", ".html"},
      {0, "out/page", -1, "out/page", ""},
      {0, "  dir7/x3.y  ", 3, "dir7/x", ".y"},
      {1, "a\\b4", 4, "a\\b", ""},
      {0, "a\\b4.c", 4, "a\\b", ".c"},
      {3, "t1.x2", 1, "t", ".x2"},
      {2, "t1.x2", 2, "t1.x", ""},
      {0, "f12345678901234567890.txt", 678901234567890, "f12345", ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Split s = split(c.kind, c.name);
    EXPECT_EQ(s.number, c.number);
    EXPECT_EQ(s.prefix, c.prefix);
    EXPECT_EQ(s.suffix, c.suffix);
  }
}

TEST(ItemStoreNames, YolnormSpellsLevels) {
  struct Case {
    const char* in;
    int32_t flag;
    const char* out;
  } cases[] = {
      {"base.TABLES.MyOwn", 0, "Base.Tables.MyOwn"},
      {"html.selftest.9lives", 0, "HTML.SelfTest.9lives"},
      {"abc\\def", 1, "Abc.def"},
      {"abc\\def", 0, "Abc\\def"},
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    // The name is respelled in place and the same pointer is returned, so the spelling must keep
    // the length.
    EXPECT_EQ(yolnorm(name.data(), size32(name.size()), c.flag), name.data());
    EXPECT_EQ(name, c.out);
  }
}

TEST(ItemStoreNames, YolwcrdMatchesWildcards) {
  // Sixty letters without a "b" cannot match the last pattern. A matcher that tried each placement
  // of its five a's would face 5,461,512 of them before giving up, so this case also guards the
  // running time.
  static const std::string many(60, 'a');
  struct Case {
    const char *pattern, *text;
    int32_t match;
  } cases[] = {
      {"T*", "table", 1}, {"T*", "T", 1},   {"?", "", 0},      {"a*b*c", "aXbYc", 1}, {"", "", 1},
      {"", "x", 0},       {"*x", "abc", 0}, {"a?c", "ABC", 1}, {"a**", "a", 1},       {"*a*a*a*a*a*b", many.c_str(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
    EXPECT_EQ(yolwcrd(c.pattern, static_cast<int32_t>(std::strlen(c.pattern)), c.text,
                      static_cast<int32_t>(std::strlen(c.text))),
              c.match);
  }
}

TEST(ItemStoreNames, StoresAreDeletedAndRenamedInTheirLibrary) {
  testing_support::TempLibraries libraries("names");
  IsHandle h = 0;
  ASSERT_EQ(xysopen(0, &h, "QUVUSER.OLD", 11, nullptr, is_kind::store, is_access::update, nullptr), 0);
  ASSERT_EQ(xysclos(h, 0), 0);
  // The library in the new name is not used: the store stays in its own library, which is why it
  // is deleted below as QUVUSER.NEW and not WORK.NEW.
  EXPECT_EQ(yolrens("QUVUSER.OLD", 11, "WORK.NEW", 8), 0);
  EXPECT_EQ(xysopen(0, &h, "QUVUSER.OLD", 11, nullptr, is_kind::store, is_access::read, nullptr), is_st::not_found);
  EXPECT_EQ(yoldels("QUVUSER.NEW", 11), 0);
  // The second deletion finds nothing, which shows that the first one really removed the store.
  EXPECT_EQ(yoldels("QUVUSER.NEW", 11), is_st::not_found);
  EXPECT_EQ(yolkill(nullptr, is_st::access), is_st::access);
}

}  // namespace
