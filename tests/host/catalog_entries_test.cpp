// Catalog and entry handles: dotted names, the open-write-close order, and
// what is refused before anything is stored.
#include "host/stores/catalog_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "support/temp_libraries.h"

namespace {
using V = std::vector<std::string>;

TEST(NameSplitter, DottedNamesUpToTheLimit) {
  struct Case {
    const char* name;
    int32_t most;
    V parts;  // empty: refused
  } cases[] = {
      {"entry", 3, {"entry"}},
      {"cat.entry", 3, {"cat", "entry"}},
      {"lib.cat.entry", 3, {"lib", "cat", "entry"}},
      {"lib.cat.entry", 2, {}},
      {"a.b.c.d", 3, {}},
      {"", 3, {}},
      {"a..b", 3, {}},
      {".a", 3, {}},
      {"a.", 3, {}},
      {"a", 0, {}},
  };
  for (const Case& c : cases) {
    // Three slots match the largest limit in the table; a case with a higher limit needs a larger
    // array.
    std::string_view parts[3];
    // Starts at -1 so that a refusal must itself write 0: the refused cases expect a count equal
    // to their empty list of parts.
    int32_t count = -1;
    const Status s = znamdiv(c.name, c.most, parts, &count);
    EXPECT_EQ(s, c.parts.empty() ? file_st::bad_request : 0) << c.name;
    // Asserted rather than expected, since a count above the expected one would make the loop
    // below index past c.parts.
    ASSERT_EQ(count, int32_t(c.parts.size())) << c.name;
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(parts[i], c.parts[size_t(i)]) << c.name;
  }
}

class CatalogEntries : public ::testing::Test {
 protected:
  // The records of an entry, read through the handles.
  static V records(const char* library, const char* catalog, const char* entry) {
    CatalogHandle* cat = nullptr;
    EntryHandle* e = nullptr;
    V out;
    // Failures come back as marker records, so a caller can tell a missing catalog, a missing
    // entry and an entry without records apart in one comparison.
    if (failed(xlopen(library, catalog, catalog_access::read, &cat))) return {"(no catalog)"};
    if (failed(xlmopen(cat, entry, "SOURCE  ", entry_mode::read, &e))) {
      xlclose(cat);
      return {"(no entry)"};
    }
    // Holds any record these tests write, the longest being five bytes. The loop ends at the first
    // nonzero status, whichever it is.
    char buffer[64];
    int32_t length = 0;
    while (xlmread(e, buffer, sizeof buffer, &length) == 0) out.emplace_back(buffer, size_t(length));
    // The entry goes first: a catalog refuses to close while one of its entries is open.
    EXPECT_EQ(xlmclos(e), 0);
    EXPECT_EQ(xlclose(cat), 0);
    return out;
  }
  testing_support::TempLibraries libraries_{"xlcat", testing_support::TempLibraries::Help::present};
};

TEST_F(CatalogEntries, RecordsAreStoredAtTheEntrysClose) {
  CatalogHandle* cat = nullptr;
  ASSERT_EQ(xlopen("QUVUSER ", "notes", catalog_access::write, &cat), 0);
  EntryHandle* e = nullptr;
  ASSERT_EQ(xlmopen(cat, "day1", "SOURCE  ", entry_mode::write, &e), 0);
  // The empty middle record must come back as a record of length 0 and not end the reading early.
  const RecordDescriptor lines[] = {{"first", 5}, {"", 0}, {"third", 5}};
  ASSERT_EQ(xlmwrit(e, lines, 3), 0);
  // Reads through a second pair of handles while the writing pair is still open.
  EXPECT_EQ(records("QUVUSER ", "notes", "day1"), V{"(no entry)"});  // not yet stored
  EXPECT_EQ(xlclose(cat), file_st::bad_request);                    // an entry is still open
  ASSERT_EQ(xlmclos(e), 0);
  ASSERT_EQ(xlclose(cat), 0);
  // Names in the other case reach the same library, catalog and entry.
  EXPECT_EQ(records("quvuser ", "NOTES", "DAY1"), (V{"first", "", "third"}));
}

TEST_F(CatalogEntries, RefusalsStoreNothing) {
  // Shared by all the refused opens and null from the start, so each of them must leave the handle
  // untouched or null.
  CatalogHandle* cat = nullptr;
  struct Open {
    const char* library;
    const char* catalog;
    int32_t access;
    Status status;
  } opens[] = {
      {"NOSUCH  ", "notes", catalog_access::write, lib_st::no_library},
      {"QUVHELP ", "notes", catalog_access::write, file_st::read_only},
      {"QUVUSER ", "../x", catalog_access::write, file_st::bad_request},
      {"QUVUSER ", "notes", 3, file_st::bad_request},
      {"QUV/SER ", "notes", catalog_access::read, file_st::bad_request},
  };
  for (const Open& o : opens) {
    EXPECT_EQ(xlopen(o.library, o.catalog, o.access, &cat), o.status) << o.library << o.catalog;
    EXPECT_EQ(cat, nullptr);
  }
  // Opening for reading succeeds although this test has stored nothing; the absence shows only
  // when the entry is asked for, as entry_not_found.
  ASSERT_EQ(xlopen("QUVUSER ", "notes", catalog_access::read, &cat), 0);
  EntryHandle* e = nullptr;
  EXPECT_EQ(xlmopen(cat, "day1", "SOURCE  ", entry_mode::write, &e), file_st::wrong_direction);
  EXPECT_EQ(xlmopen(cat, "a/b", "SOURCE  ", entry_mode::read, &e), file_st::bad_request);
  EXPECT_EQ(xlmopen(cat, "day1", "SOURCE  ", entry_mode::read, &e), st::entry_not_found);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(xlclose(cat), 0);
}
}  // namespace
