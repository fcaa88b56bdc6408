// The template-store path: editing it, asking about it, and the store-type check.
#include <gtest/gtest.h>

#include "tests/yol/stores/template_path_fixture.h"

using namespace testing_support;

namespace {

// Edits the manager's ordered path of template stores by messages and checks the result as text,
// where each entry reads like " WORK.A(READ)", or through the messages that were logged. The
// helpers here wrap single requests to the manager_ of the base fixture, which also supplies add,
// call, path_text and the log. Path and log both build up during a test, so tests clear them where
// a later check must see only what follows.
class OsManager : public TemplatePathTest {
 protected:
  // True as soon as the path holds an entry for update, false for an empty path or one with READ
  // entries only.
  bool writable() {
    AttributeItem it = item_of(attr::writable, ty::flag);
    EXPECT_EQ(send(manager_, sel::get_attrs, it), 0);
    return it.p.flag != 0;
  }
  // The answer is written into the third item of the vector passed in: the access of the entry, 0
  // when the store is not on the path, or -1 when the path is empty.
  int32_t query(std::string_view library, std::string_view member) {
    std::vector<AttributeItem> items = {item_text(attr::positional, library), item_text(attr::positional, member), item_of(attr::positional, ty::i32)};
    EXPECT_EQ(call(sel::query, items), 0);
    return items[2].v.i32;
  }
  // The filter limits removal to entries with that access, osaccess::any matching whatever they
  // have. Finding nothing still returns 0; only a report of 1 leaves a message about it.
  Status remove(std::string_view library, std::string_view member, int32_t filter, int32_t report) {
    return call(sel::remove, {item_i32(attr::access, filter), item_i32(attr::report, report),
                                 item_text(attr::library, library), item_text(attr::member, member)});
  }
};

TEST_F(OsManager, DefaultPathIsPublishedExactly) {
  EXPECT_FALSE(writable());
  EXPECT_EQ(path_text(), "");
  ASSERT_EQ(yolsitm(manager_), 0);
  EXPECT_EQ(path_text(), " QUVUSER.TEMPLAT(UPDATE) QUVHELP.TMPLMST(READ)");
  EXPECT_TRUE(writable());
  ASSERT_EQ(remove("QUVUSER", "TEMPLAT", osaccess::any, 1), 0);
  EXPECT_EQ(path_text(), " QUVHELP.TMPLMST(READ)");
  EXPECT_FALSE(writable());
}

// Positions count from 1 and shift later entries back. In the first case A at 1 gives A X Y, B at
// 2 gives A B X Y, and C at 3 gives A B C X Y. A position past the end appends: 7 puts B behind X
// Y A. Position 0 puts A between X and Y, and -4 then puts B directly after X.
TEST_F(OsManager, PositionsPlaceEntries) {
  struct Case {
    std::vector<int32_t> positions;  // for A, B, C added in turn to the path X, Y
    const char* path;
  } cases[] = {
      {{1, 2, 3}, " WORK.A(READ) WORK.B(READ) WORK.C(READ) WORK.X(READ) WORK.Y(READ)"},
      {{kAppendPosition, 7}, " WORK.X(READ) WORK.Y(READ) WORK.A(READ) WORK.B(READ)"},
      {{0, -4}, " WORK.X(READ) WORK.B(READ) WORK.A(READ) WORK.Y(READ)"},
      {{2, 3}, " WORK.X(READ) WORK.A(READ) WORK.B(READ) WORK.Y(READ)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(call(sel::clear), 0);
    ASSERT_EQ(add("WORK", "X", osaccess::read), 0);
    ASSERT_EQ(add("WORK", "Y", osaccess::read), 0);
    const char* names[] = {"A", "B", "C"};
    // Runs over the positions, not the names, so a case may add fewer than three stores but never
    // more.
    for (size_t i = 0; i < c.positions.size(); ++i) ASSERT_EQ(add("WORK", names[i], osaccess::read, c.positions[i]), 0);
    EXPECT_EQ(path_text(), c.path);
  }
}

TEST_F(OsManager, AddChecksTheKindOfAnExistingStore) {
  make_store("WORK.OTHER", 1);
  make_store("WORK.PLAIN", 0);
  make_store("WORK.MARKED", 2);
  // The refusal does not show in the status: add returns 0, message 504 is logged and the store
  // stays off the path. A store that does not exist, like ABSENT below, is accepted.
  ASSERT_EQ(add("WORK", "OTHER", osaccess::read), 0);
  EXPECT_TRUE(logged("[504 WORK.OTHER]"));
  ASSERT_EQ(add("WORK", "ABSENT", osaccess::read), 0);
  ASSERT_EQ(add("WORK", "PLAIN", osaccess::update), 0);
  ASSERT_EQ(add("WORK", "MARKED", osaccess::read), 0);
  EXPECT_EQ(path_text(), " WORK.ABSENT(READ) WORK.PLAIN(UPDATE) WORK.MARKED(READ)");
}

TEST_F(OsManager, UnmarkedStoreIsRefusedForReadingAndMarkedForUpdate) {
  make_store("WORK.PLAIN", 0);
  AttributeItem kind = item_of(attr::positional, ty::i32), two = item_of(attr::positional, ty::i32), three = item_of(attr::positional, ty::i32);
  std::vector<AttributeItem> ask = {
      item_text(attr::positional, "A"), kind, two, three, item_text(attr::library, "WORK"), item_text(attr::member, "PLAIN")};
  EXPECT_EQ(call(sel::ptype, ask), osmst::not_template_store);
  ASSERT_EQ(add("WORK", "PLAIN", osaccess::update), 0);
  ASSERT_EQ(persist("A", "body"), 0);
  // The items are built anew because the call writes its answers into them; the kind comes back in
  // the second one.
  ask = {item_text(attr::positional, "A"), kind, two, three, item_text(attr::library, "WORK"), item_text(attr::member, "PLAIN")};
  EXPECT_EQ(call(sel::ptype, ask), 0);
  EXPECT_EQ(ask[1].v.i32, is_kind::directory);
}

TEST_F(OsManager, RemoveReportsWhatIsNotOnThePath) {
  ASSERT_EQ(add("WORK", "A", osaccess::read), 0);
  // The same store with another access is a second entry, which lets the update filter below take
  // one and leave the READ entry.
  ASSERT_EQ(add("WORK", "A", osaccess::update), 0);
  ASSERT_EQ(remove("WORK", "NONE", osaccess::any, 1), 0);
  // The library is padded to eight characters in messages, hence the four blanks after WORK.
  EXPECT_TRUE(logged("[17 WORK    |NONE]"));
  log_.clear();
  ASSERT_EQ(remove("WORK", "NONE", osaccess::any, 0), 0);
  EXPECT_EQ(log_, "");
  ASSERT_EQ(remove("WORK", "A", osaccess::update, 1), 0);
  EXPECT_EQ(path_text(), " WORK.A(READ)");
}

TEST_F(OsManager, RemoveDupsKeepsFirstOrLastOccurrence) {
  // Gives A(READ) B(READ) A(READ) A(UPDATE). Duplicates must agree in access too, so A(UPDATE)
  // survives both runs; the default drops the third entry, last_wins the first.
  auto build = [&] {
    ASSERT_EQ(call(sel::clear), 0);
    ASSERT_EQ(add("WORK", "A", osaccess::read), 0);
    ASSERT_EQ(add("WORK", "B", osaccess::read), 0);
    ASSERT_EQ(add("WORK", "A", osaccess::read), 0);
    ASSERT_EQ(add("WORK", "A", osaccess::update), 0);
  };
  build();
  ASSERT_EQ(call(sel::remove_dups), 0);
  EXPECT_EQ(path_text(), " WORK.A(READ) WORK.B(READ) WORK.A(UPDATE)");
  build();
  ASSERT_EQ(call(sel::remove_dups, {item_flag(attr::last_wins, 1)}), 0);
  EXPECT_EQ(path_text(), " WORK.B(READ) WORK.A(READ) WORK.A(UPDATE)");
}

TEST_F(OsManager, QueryTellsHowAStoreIsOnThePath) {
  EXPECT_EQ(query("QUVHELP", "TMPLMST"), -1);
  ASSERT_EQ(add("WORK", "MINE", osaccess::write), 0);
  // Lower-case names find the entry added in capitals.
  EXPECT_EQ(query("work", "mine"), osaccess::write);
  EXPECT_EQ(query("WORK", "OTHER"), 0);
}

TEST_F(OsManager, ShowListsTheEntries) {
  ASSERT_EQ(call(sel::show), 0);
  EXPECT_TRUE(logged("[180 3 YOL PATH Empty]"));
  // The bracket is left open on purpose, so that the check covers entry lines with any number and
  // name.
  EXPECT_FALSE(logged("[222"));
  log_.clear();
  ASSERT_EQ(add("", "MINE", osaccess::update), 0);
  ASSERT_EQ(add("QUVHELP", "TMPLMST", osaccess::read), 0);
  ASSERT_EQ(call(sel::show), 0);
  EXPECT_TRUE(logged("[180 3 YOL PATH ]"));
  EXPECT_TRUE(logged("[222 1 WORK    |MINE UPDATE]"));
  EXPECT_TRUE(logged("[222 2 QUVHELP |TMPLMST READ]"));
}

TEST_F(OsManager, SavedPathsComeBack) {
  ASSERT_EQ(call(sel::previous), 0);  // nothing saved: nothing changes
  ASSERT_EQ(yolsitm(manager_), 0);
  const std::string original = path_text();
  ASSERT_EQ(call(sel::save), 0);
  // Saving moves the path away and leaves an empty one, while copypath below keeps a copy and
  // leaves the path in use.
  EXPECT_EQ(path_text(), "");
  ASSERT_EQ(add("WORK", "TEMP", osaccess::update), 0);
  ASSERT_EQ(call(sel::previous), 0);
  EXPECT_EQ(path_text(), original);

  ASSERT_EQ(call(sel::copypath), 0);
  EXPECT_EQ(path_text(), original);
  ASSERT_EQ(remove("QUVUSER", "TEMPLAT", osaccess::any, 1), 0);
  ASSERT_EQ(call(sel::previous), 0);
  EXPECT_EQ(path_text(), original);

  // Leaves a saved path behind for the full clear to forget; otherwise the last previous would
  // bring the original back.
  ASSERT_EQ(call(sel::save), 0);
  ASSERT_EQ(add("WORK", "TEMP", osaccess::update), 0);
  ASSERT_EQ(call(sel::clear, {item_i32(attr::positional, 0)}), 0);  // only closes the stores
  EXPECT_EQ(path_text(), " WORK.TEMP(UPDATE)");
  ASSERT_EQ(call(sel::clear), 0);  // drops the saved paths too
  EXPECT_EQ(path_text(), "");
  ASSERT_EQ(call(sel::previous), 0);
  EXPECT_EQ(path_text(), "");
}

TEST_F(OsManager, BlankLibraryIsFilledInByALookupThatReportsIt) {
  ASSERT_EQ(add("", "MINE", osaccess::update), 0);
  EXPECT_EQ(path_text(), " WORK.MINE(UPDATE)");
  // The path text shows WORK, but the entry itself still has a blank library, so naming WORK does
  // not match it.
  ASSERT_EQ(remove("WORK", "MINE", osaccess::any, 0), 0);  // still blank: no match
  EXPECT_EQ(path_text(), " WORK.MINE(UPDATE)");
  ASSERT_EQ(persist("T", "body"), 0);
  // Each buffer takes a two-byte length followed by the characters, hence the 2 added to the
  // longest name.
  char library[2 + kPathLibraryLength] = {}, member[2 + kPathMemberLength] = {};
  EXPECT_EQ(
      restore("T", nullptr, nullptr, {item_ptr(attr::library_out, library), item_ptr(attr::member_out, member)}),
      "body");
  int16_t n = 0;
  // Copied out with memcpy because a char array need not be aligned for an int16_t.
  std::memcpy(&n, library, 2);
  EXPECT_EQ(std::string(library + 2, static_cast<size_t>(n)), "WORK");
  std::memcpy(&n, member, 2);
  EXPECT_EQ(std::string(member + 2, static_cast<size_t>(n)), "MINE");
  // Reporting is on this time, so the absence of message 17 proves that the entry was matched.
  ASSERT_EQ(remove("WORK", "MINE", osaccess::any, 1), 0);  // the entry now names WORK itself
  EXPECT_FALSE(logged("[17"));
  EXPECT_EQ(path_text(), "");
}

}  // namespace
