// The source of templates and links as tokens for a source writer: the define
// statement with its store clause, links with and without following, and the
// names that are no template.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "host/core/pools.h"
#include "tests/yol/stores/template_source_fixture.h"

using namespace testing_support;

namespace {

TEST_F(SourceTest, TemplateInAnUpdateStoreIsWrittenWithItsStore) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Base.T", "one"), 0);
  ASSERT_EQ(source("Base.T", "WORK", "S1"), 0);
  EXPECT_EQ(joined(), "define plain Base.T / store = WORK #-5 . #-5 S1 #-1 #-3 head body:one:7 #-4 end #-1");
  EXPECT_EQ(cell(library_cell_), "WORK");
  EXPECT_EQ(cell(member_cell_), "S1");

  // Empty cells look along the path, write no store clause and learn the store.
  ASSERT_EQ(source("Base.T", "", "", srcopt::empty_line), 0);
  EXPECT_EQ(joined(), "define plain Base.T #-1 #-3 head body:one:7 #-4 end #-1 #-2");
  EXPECT_EQ(cell(library_cell_), "WORK");
  EXPECT_EQ(cell(member_cell_), "S1");
}

TEST_F(SourceTest, StoresReadOnlyGetANoteInsteadOfAClause) {
  // The master store is written through a second name of its directory.
  ASSERT_EQ(host_library_assign("SHIP", (libraries_.root() / "help").string(), false), 0);
  ASSERT_EQ(persist("Base.M", "master",
                    {item_text(attr::library, "SHIP"), item_text(attr::member, "TMPLMST"),
                     item_i32(attr::access, osaccess::update)}),
            0);
  ASSERT_EQ(persist("Base.R", "read", {item_text(attr::library, "WORK"), item_text(attr::member, "R1")}), 0);
  ASSERT_EQ(add("WORK", "R1", osaccess::read), 0);

  ASSERT_EQ(source("Base.M", "QUVHELP", "TMPLMST", srcopt::report_store), 0);
  EXPECT_EQ(joined(), "define plain Base.M #-1 #-3 head body:master:7 #-4 end #-1");
  EXPECT_TRUE(logged("[336 QUVHELP|TMPLMST]")) << log_;

  ASSERT_EQ(source("Base.R", "WORK", "R1", srcopt::report_store), 0);
  EXPECT_EQ(joined(), "define plain Base.R #-1 #-3 head body:read:7 #-4 end #-1");
  EXPECT_TRUE(logged("[336 WORK    |R1]")) << log_;

  // Without the option the note is not written.
  log_.clear();
  ASSERT_EQ(source("Base.R", "WORK", "R1"), 0);
  EXPECT_FALSE(logged("[336"));
  host_library_deassign("SHIP");
}

TEST_F(SourceTest, KeywordIsTheNameTheTemplateWasMadeUnder) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Base.H", "header"), 0);
  ASSERT_EQ(source("Base.H"), 0);
  EXPECT_EQ(joined(), "define header Base.H #-1 #-3 head body:header:7 #-4 end #-1");
}

TEST_F(SourceTest, LinkWithoutFollowingIsOnlyTheLinkStatement) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Base.T", "one"), 0);
  ASSERT_EQ(link("Base.L", "Base.T"), 0);
  ASSERT_EQ(source("Base.L"), 0);
  EXPECT_EQ(joined(), "link Base.L to Base.T / notes = \"notes\" #-1");

  ASSERT_EQ(source("Base.L", nullptr, nullptr, srcopt::follow_links), 0);
  EXPECT_EQ(joined(),
            "link Base.L to Base.T / notes = \"notes\" #-1 define plain Base.T #-1 #-3 head body:one:7 #-4 end #-1");
}

// A path manager whose stores keep link labels of up to 4094 characters (the
// host's item store keeps 1024): `ptype` answers a link to Base.T whose label
// is g_label, in texts of the session pool as the real one gives them.
std::string g_label;

char* session_copy(std::string_view text) {
  auto* copy = static_cast<char*>(pool_alloc(yolggcb(host_current_context())->block_pool,
                                             static_cast<int64_t>(text.size()) + 1));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

Status long_label_ptype(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return st::bad_item;
  items[1] = item_i32(items[1].id, is_kind::link);
  for (auto [at, text] : {std::pair<int, std::string_view>{2, "Base.T"}, {3, g_label}}) {
    items[at] = item_text(items[at].id, std::string_view(session_copy(text), text.size()));
  }
  return 0;
}

// The longest label a link can have, every character of it doubled by the
// quoting, is written whole; a label with "%" (or "&") goes in single quotes,
// which a program reads back as it stands.
TEST_F(SourceTest, TheLongestLabelIsQuotedWhole) {
  add_test_class({"TESTSRC", "LONGLABELS", "BASE.OBJECT", 8, {{sel::ptype, long_label_ptype}}, {}});
  Object* paths = nullptr;
  ASSERT_EQ(host_new_inst("TESTSRC", "LONGLABELS", &paths, nullptr), 0);
  block_->path_manager = paths;
  for (const char fill : {'%', '"'}) {
    g_label.assign(4094, fill);
    EXPECT_EQ(source("Base.L"), 0) << fill;
    const std::string quoted =
        fill == '%' ? "'" + std::string(4094, fill) + "'" : "\"" + std::string(2 * 4094, fill) + "\"";
    EXPECT_EQ(joined(), "link Base.L to Base.T / notes = " + quoted + " #-1") << fill;
  }
  // Longer labels are cut to 4094 characters.
  g_label.assign(5000, 'x');
  EXPECT_EQ(source("Base.L"), 0);
  EXPECT_EQ(joined(), "link Base.L to Base.T / notes = \"" + std::string(4094, 'x') + "\" #-1");
  block_->path_manager = manager_;
  host_delete(paths);
}

TEST_F(SourceTest, ChainLongerThanThirtyTwoLinksStopsAfterThirtyTwo) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Base.T", "one"), 0);
  constexpr int kLinks = 40;
  for (int i = 0; i < kLinks; ++i)
    ASSERT_EQ(link("Base.L" + std::to_string(i), i + 1 < kLinks ? "Base.L" + std::to_string(i + 1) : "Base.T"), 0);
  ASSERT_EQ(source("Base.L0", nullptr, nullptr, srcopt::follow_links | srcopt::empty_line), 0);
  EXPECT_EQ(std::count(tokens_.begin(), tokens_.end(), "link"), 32);
  EXPECT_EQ(std::count(tokens_.begin(), tokens_.end(), "define"), 0);
  EXPECT_EQ(tokens_.back(), "#-1");  // ends there, without the empty line
}

TEST_F(SourceTest, NamesThatAreNoTemplateWriteNothing) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Base.T", "one"), 0);
  const struct {
    const char* name;
    Status status;
    const char* message;
    const char* tokens;
  } cases[] = {
      {"Base", st::make(0x80000000u), "[202 Base]", ""},
      {"Base.T._def_", st::make(0x80000000u), "[204 Base.T._def_]", ""},
      {"Base.Nowhere", osmst::store_not_found, nullptr, "#-2"},  // a failed ptype still ends the output
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(source(c.name, nullptr, nullptr, srcopt::empty_line), c.status) << c.name;
    EXPECT_EQ(joined(), c.tokens) << c.name;
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << log_;
    }
  }
}

TEST_F(SourceTest, RefusesWithoutPathManagerOrWriter) {
  EXPECT_EQ(source(""), st::bad_item);
  block_->path_manager = nullptr;
  EXPECT_EQ(source("Base.T"), osmst::not_restored);
}

}  // namespace
