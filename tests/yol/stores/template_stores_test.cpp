// Writing, deleting and creating template stores along the path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/yol/stores/template_path_fixture.h"

using namespace testing_support;

namespace {
// A store notice's words are in the machine's order.
int32_t native32(const uint8_t* at) {
  // The bytes are copied rather than read through a cast pointer, because a field of a byte record
  // need not be aligned for its type.
  int32_t v = 0;
  std::memcpy(&v, at, 4);
  return v;
}
int16_t native16(const uint8_t* at) {
  int16_t v = 0;
  std::memcpy(&v, at, 2);
  return v;
}

// Each test sends the path manager the same messages a program would. The helpers build the item
// lists, and the tests judge a call by its status, the notices waiting in the results list and the
// text read back.
class TemplateStores : public TemplatePathTest {
 protected:
  // These two items, put behind a call's own items, tie the call to one member of WORK instead of
  // the whole path.
  std::vector<AttributeItem> in(std::string_view member) {
    return {item_text(attr::library, "WORK"), item_text(attr::member, member)};
  }
  // The name comes first, followed by three integer items that the call can fill with its answers.
  // The store items must come after these four, since the positional ones are told apart by their
  // order.
  Status ptype_in(std::string_view member, std::string_view name) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_of(attr::positional, ty::i32), item_of(attr::positional, ty::i32),
                                        item_of(attr::positional, ty::i32)};
    auto where = in(member);
    items.insert(items.end(), where.begin(), where.end());
    return call(sel::ptype, items);
  }
  Status delete_tmpl(std::string_view name, std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_i32(attr::positional, 1)};
    items.insert(items.end(), more.begin(), more.end());
    return call(sel::delete_tmpl, items);
  }
  // The library and member of each notice's record, and its name.
  static std::string where(const ResultsNotice& n) {
    // The library takes 8 bytes, blanks included, so a notice for WORK reads "WORK    |S2|T". The
    // member and the name are cut to the lengths stored at offsets 8 and 44, which leaves their
    // padding out.
    const auto* r = reinterpret_cast<const char*>(n.record.data());
    const auto member_length = static_cast<size_t>(native16(n.record.data() + 8));
    return std::string(r, 8) + "|" + std::string(r + 10, member_length) + "|" +
           std::string(r + 48, native32(n.record.data() + 44));
  }
};

// The target store moves as the path changes: first the one yolsitm set up, then WORK.LATER once
// that is removed, then none.
TEST_F(TemplateStores, WritesGoToTheFirstStoreThatIsNotRead) {
  ASSERT_EQ(yolsitm(manager_), 0);
  ASSERT_EQ(persist("Base.T", "one"), 0);
  std::vector<ResultsNotice> notices = host_results_take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].arg, storenotice::written);
  EXPECT_EQ(where(notices[0]), "QUVUSER |TEMPLAT|Base.T");

  // With the first store gone and LATER added for writing only, the next write has to land in
  // LATER.
  ASSERT_EQ(call(sel::remove, {item_text(attr::library, "QUVUSER"), item_text(attr::member, "TEMPLAT")}), 0);
  ASSERT_EQ(add("WORK", "LATER", osaccess::write), 0);
  ASSERT_EQ(persist("Base.T", "two"), 0);
  EXPECT_EQ(where(host_results_take().at(0)), "WORK    |LATER|Base.T");

  ASSERT_EQ(call(sel::remove, {item_text(attr::library, "WORK"), item_text(attr::member, "LATER")}), 0);
  // No store on the path can be written now, so the write is refused, and it must not announce
  // itself with a notice either.
  EXPECT_EQ(persist("Base.T", "three"), osmst::not_written);
  EXPECT_TRUE(host_results_take().empty());
}

TEST_F(TemplateStores, AFailedWriteKeepsTheOldTemplateAndHidesNothing) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(add("WORK", "S2", osaccess::update), 0);
  ASSERT_EQ(persist("Old.T", "first version", in("S1")), 0);
  ASSERT_EQ(persist("New.T", "further down", in("S2")), 0);

  EXPECT_EQ(persist("Old.T", "broken"), osmst::not_written);
  // This write would have to make the folder New in S1 before it fails. If the folder stayed, S1
  // would seem to hold something under that name ahead of the real New.T in S2.
  EXPECT_EQ(persist("New.T", "broken"), osmst::not_written);
  EXPECT_EQ(restore("Old.T"), "first version");
  EXPECT_EQ(restore("New.T"), "further down");
  EXPECT_EQ(ptype_in("S1", "New"), osmst::store_not_found);  // no folder left behind
}

TEST_F(TemplateStores, ReplacingReportsTheReplacementWhenTraced) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("T", "old"), 0);
  // With this trace bit on, replacing answers the status replaced and logs message 164. With it
  // off, as for the link further down, replacing answers 0.
  write_trace_word(&block_->trace_mask, block_->trace_mask | trace::template_proc);
  EXPECT_EQ(persist("T", "new"), osmst::replaced);
  EXPECT_TRUE(logged("[164 T]"));
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::template_proc);
  EXPECT_EQ(restore("T"), "new");
  ASSERT_EQ(link("T", "Other"), 0);  // a link replaces a template as well
  AttributeItem items[4] = {item_text(attr::positional, "T"), item_of(attr::positional, ty::i32), item_of(attr::positional, ty::i32), item_of(attr::positional, ty::i32)};
  // The second item comes back with the kind of thing stored under the name, which is how the test
  // sees that the link took the template's place.
  ASSERT_EQ(send(manager_, sel::ptype, items), 0);
  EXPECT_EQ(items[1].v.i32, is_kind::link);
}

// A is a template and B is a folder, so each of them is asked for as the other kind.
TEST_F(TemplateStores, LevelsMustBeOfTheirKind) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("A", "template"), 0);
  ASSERT_EQ(persist("B.C", "template"), 0);
  PathEntry e{};
  // The entry is filled and opened by hand so that open_levels can be called directly and its
  // exact status seen. It is closed again before the path manager writes to the same store.
  ASSERT_EQ(osm_fill_entry(&e, "WORK", "S1", osaccess::update, '.'), 0);
  ASSERT_EQ(osm_open_entry(&e, true), 0);
  LevelChain chain;
  bool replaced = false;
  // The level path separates its levels with a backslash, while the name beside it uses dots. A
  // would have to be a folder to hold X.
  EXPECT_EQ(open_levels(&e, "A\\X", "A.X", {}, &chain, &replaced), osmst::folder_is_template);
  EXPECT_EQ(open_levels(&e, "B", "B", {}, &chain, &replaced), osmst::wrong_level_kind);
  EXPECT_EQ(osm_close_entry(&e, 1), 0);
  // Through the path manager the same clash shows only as the general status not_written, and the
  // template A must survive it.
  EXPECT_EQ(persist("A.X", "anything"), osmst::not_written);
  EXPECT_EQ(restore("A"), "template");
}

TEST_F(TemplateStores, DeleteFindsTheStoreThatHoldsTheName) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(add("WORK", "S2", osaccess::update), 0);
  ASSERT_EQ(persist("T", "second", in("S2")), 0);
  // Taking the notices empties the list, so the single notice counted below can only come from the
  // delete.
  host_results_take();
  ASSERT_EQ(delete_tmpl("T"), 0);
  std::vector<ResultsNotice> notices = host_results_take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].arg, storenotice::deleted);
  EXPECT_EQ(where(notices[0]), "WORK    |S2|T");
  EXPECT_TRUE(logged("[6 T WORK    |S2]"));
  EXPECT_EQ(restore("T"), "<none>");

  log_.clear();
  // The name is gone from both stores now, so a second delete reports message 129 and does not
  // pass silently.
  EXPECT_EQ(delete_tmpl("T"), st::reported);
  EXPECT_TRUE(logged("[129 T]"));
  EXPECT_TRUE(logged("NOTE:"));  // the not-found note, with the name
}

TEST_F(TemplateStores, NewTemplateStoreTakesTheFirstFreeName) {
  // MINE and MINE1 are both taken, so a request for MINE with the free-name item must end at
  // MINE2.
  make_store("WORK.MINE", 2);
  make_store("WORK.MINE1", 2);
  ASSERT_EQ(call(sel::new_template, {item_text(attr::positional, "WORK"), item_text(attr::positional, "MINE"), item_i32(attr::free_name, 1)}),
            0);
  std::vector<ResultsNotice> notices = host_results_take();
  ASSERT_EQ(notices.size(), 1u);
  // A notice about a whole store carries no template name: the length at offset 44 is 0 and blanks
  // stand where the name would begin.
  EXPECT_EQ(notices[0].record.size(), 52u);
  EXPECT_EQ(where(notices[0]), "WORK    |MINE2|");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(notices[0].record.data()) + 48, 2), "  ");
  ASSERT_EQ(add("WORK", "MINE2", osaccess::read), 0);
  EXPECT_FALSE(logged("[504"));
  EXPECT_EQ(call(sel::new_template, {item_text(attr::positional, "NOLIB"), item_text(attr::positional, "X")}), st::reported);
}

// The fields are checked one by one: library in bytes 0 to 7, member length at 8, member in 10 to
// 41, name length at 44, and the name with its closing zero from 48.
TEST_F(TemplateStores, StoreNoticeRecordLayout) {
  std::vector<uint8_t> r = store_item_message("QUVUSER", "TEMPLAT", "a.b", false);
  ASSERT_EQ(r.size(), 56u);  // 53 + 3
  EXPECT_EQ(std::string(r.begin(), r.begin() + 8), "QUVUSER ");
  EXPECT_EQ(native16(r.data() + 8), 7);
  EXPECT_EQ(std::string(r.begin() + 10, r.begin() + 42), "TEMPLAT" + std::string(25, ' '));
  EXPECT_EQ(native32(r.data() + 44), 3);
  EXPECT_EQ(std::string(r.begin() + 48, r.begin() + 52), std::string("a.b\0", 4));
}

TEST_F(TemplateStores, ATemplateWrittenByOneProcessIsFoundByAnother) {
  // The path is set up before the fork, so parent and child start with the same one.
  ASSERT_EQ(yolsitm(manager_), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Status s = persist("Shared.T", "from the child");
    // The child leaves through _exit so that it doesn't run the test program's exit handlers or
    // flush output buffers copied from the parent. A failed check in the child would not reach the
    // parent, so the exit code carries the result.
    _exit(s == 0 ? 0 : 1);
  }
  int status = 0;
  // Waiting here makes sure the child has finished writing before the parent looks for the
  // template.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(restore("Shared.T"), "from the child");
}

}  // namespace
