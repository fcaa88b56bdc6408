// Listing template stores: the walk and its orders into a collection, the
// listing table with its columns and widths (through doubles of the output
// manager and its data object), the source form, and list_all over the path.
#include "yol/stores/template_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/yol/stores/template_source_fixture.h"
#include "yol/include/string_services.h"
#include "yol/stores/template_listing_internal.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

// Checks the template listing by having doubles write down, as text, the calls they receive, and
// comparing those lines with the expected ones. A collection double notes one line per row, while
// a manager double hands out a data double that notes columns and rows; all of them append to the
// one static vector behind recorded(). The Listing fixture fills a small store S1, and list()
// empties the vector first, so a test reads the lines of its last call. A test that calls list_all
// directly has to empty it itself. The source form goes to the inherited writer and leaves the
// vector empty.
std::vector<std::string>& recorded() {
  static std::vector<std::string> r;
  return r;
}

// Handles and text cells come out as their characters, and whatever is left is printed as its
// 32-bit integer. An object or pointer item would give part of an address that way, so the callers
// leave those out.
std::string text_of(const AttributeItem& it) {
  if (it.type == ty::handle) return yolgstr_copy(nullptr, static_cast<StringHandle>(it.v.ptr));
  if (it.type == ty::text) return std::string(it.text_view());
  return std::to_string(it.v.i32);
}

// ---- a collection that records its rows as "path|type|member" ----
Status collect_add(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  // A row arrives as a single pointer item; any other shape is refused, which the listing sees as
  // a failed add.
  if (n != 1 || items[0].type != ty::v64) return st::bad_item;
  const auto* row = static_cast<const ListingRow*>(items[0].v.ptr);
  recorded().push_back(yolgstr_copy(nullptr, row->path) + "|" + row->type + "|" + osm_entry_member(row->store));
  return 0;
}

// ---- the output manager and its data object ----
struct DataDouble {
  // Filled by the 338 calls and needed by the 329 calls, so the columns must be declared before
  // the first row is sent.
  int32_t obs, path, size;  // value offsets of the columns
};

Status data_call(Object* self, ClassRecord* ctx, int32_t selector, int32_t n, AttributeItem* items, Callable*) {
  auto* d = data_of<DataDouble>(self, ctx);
  std::string line = "data " + std::to_string(selector);
  if (selector == 329) {
    // The row comes as bare memory; its fields are found through the offsets noted earlier and
    // copied with memcpy, which asks nothing of their alignment.
    const auto* row = static_cast<const char*>(items[0].v.ptr);
    int32_t obs = 0, size = 0;
    ListingText path{};
    std::memcpy(&obs, row + d->obs, 4);
    std::memcpy(&size, row + d->size, 4);
    std::memcpy(&path, row + d->path, sizeof path);
    line = "row " + std::to_string(obs) + " " + std::string(path.text, static_cast<size_t>(path.length)) + " " +
           std::to_string(size);
  }
  for (int32_t i = 0; selector != 329 && i < n; ++i)
    line += " " + std::to_string(items[i].id) + "=" + text_of(items[i]);
  // A column declaration carries its name in items[1] and its offset in items[2]. Offsets are kept
  // for the three columns that the row lines print.
  if (selector == 338) {
    const std::string name = text_of(items[1]);
    if (name == "Obs") d->obs = items[2].v.i32;
    if (name == "Path") d->path = items[2].v.i32;
    if (name == "Size") d->size = items[2].v.i32;
  }
  recorded().push_back(line);
  return 0;
}

Status manager_call(Object*, ClassRecord*, int32_t selector, int32_t n, AttributeItem* items, Callable*) {
  std::string line = "manager " + std::to_string(selector);
  // Object items are skipped because their addresses change from run to run and could not be part
  // of an expected line.
  for (int32_t i = 0; i < n; ++i)
    if (items[i].type != ty::object) line += " " + std::to_string(items[i].id) + "=" + text_of(items[i]);
  recorded().push_back(line);
  // The double plays out the life of one data object: made here into items[2], handed back through
  // items[0] when the output is added, and deleted when the output ends.
  if (selector == sel::new_inst) return host_new_inst("TESTLIST", "DATA", &items[2].v.obj, nullptr);
  if (selector == sel::add_output) items[0].v.obj = items[1].v.obj;
  if (selector == sel::end_output) host_delete(items[0].v.obj);
  return 0;
}

class Listing : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    recorded().clear();
    add_test_class({"TESTLIST", "COLLECT", "BASE.OBJECT", 8, {{sel::add, collect_add}}, {}});
    add_test_class({"TESTLIST",
                    "DATA",
                    "BASE.OBJECT",
                    static_cast<int32_t>(sizeof(DataDouble)),
                    {{316, data_call}, {338, data_call}, {298, data_call}, {329, data_call}, {299, data_call}},
                    {}});
    add_test_class({"TESTLIST",
                    "MANAGER",
                    "BASE.OBJECT",
                    8,
                    {{sel::new_inst, manager_call}, {sel::add_output, manager_call}, {sel::end_output, manager_call}},
                    {}});
    host_message_define(139, 14, "[14 %1|%2]");
    host_message_define(139, 13, "Templates");
    ASSERT_EQ(host_new_inst("TESTLIST", "COLLECT", &collection_, nullptr), 0);
    ASSERT_EQ(host_new_inst("TESTLIST", "MANAGER", &output_manager_, nullptr), 0);
    ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
    // Walk order: One, Two, Tables, Lnk, Base, T, Other.
    ASSERT_EQ(persist("Base.Tables.One", "one"), 0);
    // Bodies of 3, 6 and 1 characters make the three template sizes differ, so a sort by size has
    // to tell them apart.
    ASSERT_EQ(persist("Base.Tables.Two", "twotwo"), 0);
    ASSERT_EQ(link("Base.Lnk", "Base.Tables.One"), 0);
    ASSERT_EQ(persist("Other.T", "x"), 0);
  }
  void TearDown() override {
    host_delete(collection_);
    host_delete(output_manager_);
    SourceTest::TearDown();
  }

  // An empty level lists the whole store. The extra items follow the three positional ones, whose
  // places carry their meaning.
  Status list(std::string_view level, std::string_view member, std::vector<AttributeItem> more) {
    recorded().clear();
    std::vector<AttributeItem> items = {item_text(attr::positional, level), item_text(attr::positional, "WORK"), item_text(attr::positional, member)};
    items.insert(items.end(), more.begin(), more.end());
    return call(sel::list, items);
  }
  // The sign of sort gives the direction, and 0 leaves the order by path. EXPECT is used because
  // ASSERT cannot leave a function that returns a value.
  std::vector<std::string> collected(std::string_view level, int32_t sort) {
    EXPECT_EQ(list(level, "S1", {item_i32(attr::list_sort, sort), item_obj(attr::collection, collection_)}), 0);
    return recorded();
  }

  Object* collection_ = nullptr;
  Object* output_manager_ = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(Listing, ByPathEachFolderComesBeforeItsContents) {
  EXPECT_EQ(collected("", 0), (Rows{"Base|Dir|S1", "Base.Lnk|Link|S1", "Base.Tables|Dir|S1", "Base.Tables.One|Plain|S1",
                                    "Base.Tables.Two|Plain|S1", "Other|Dir|S1", "Other.T|Plain|S1"}));
  EXPECT_EQ(collected("Base.Tables", 0),
            (Rows{"Base.Tables|Dir|S1", "Base.Tables.One|Plain|S1", "Base.Tables.Two|Plain|S1"}));
  // A level may name a single template, which is then the one row listed.
  EXPECT_EQ(collected("Other.T", -1), (Rows{"Other.T|Plain|S1"}));
}

TEST_F(Listing, EqualTypesKeepTheWalkOrderBothWays) {
  // The walk meets a folder after its contents, so among equal types Base.Tables stands before
  // Base, unlike in the order by path.
  EXPECT_EQ(collected("", listsort::type),
            (Rows{"Base.Tables|Dir|S1", "Base|Dir|S1", "Other|Dir|S1", "Base.Lnk|Link|S1", "Base.Tables.One|Plain|S1",
                  "Base.Tables.Two|Plain|S1", "Other.T|Plain|S1"}));
  // Descending order swaps the groups but not the rows inside them. Simply reversing the ascending
  // list would put Other.T first and fail here.
  EXPECT_EQ(collected("", -listsort::type),
            (Rows{"Base.Tables.One|Plain|S1", "Base.Tables.Two|Plain|S1", "Other.T|Plain|S1", "Base.Lnk|Link|S1",
                  "Base.Tables|Dir|S1", "Base|Dir|S1", "Other|Dir|S1"}));
}

TEST_F(Listing, TableHasItsColumnsWidthsAndRowsInOrder) {
  // The recorded lines have fixed places: 0 and 1 open the table, 2 to 8 declare the seven
  // columns, 9 and 10 stand between columns and rows, 11 to 17 are the rows, 18 and 19 close it.
  ASSERT_EQ(list("", "S1",
                 {item_i32(attr::list_sort, -listsort::size), item_i32(attr::list_columns, 15),
                  item_obj(attr::manager, output_manager_)}),
            0);
  const Rows& r = recorded();
  ASSERT_GE(r.size(), 19u) << ::testing::PrintToString(r);
  EXPECT_EQ(r[0], "manager 147 143=YOL 146=data 148=-1 138=Stats 296=Templates");
  EXPECT_EQ(r[1],
            "data 316 311=lib 287=WORK 311=mem 287=S1 311=filter 287=* 311=sort 287=SIZE 311=desc 287=DESCENDING");
  // Paths measure 5 to 16 with the leading separator: width max(5, 16/3 up) = 6.
  auto at = [](size_t offset) { return " 104=" + std::to_string(offset); };
  EXPECT_EQ(r[2], "data 338 103=3 138=Obs" + at(offsetof(ListingEntry, row)) + " 311=fw 287=1");
  EXPECT_EQ(r[3], "data 338 103=20 138=Path" + at(offsetof(ListingEntry, path)) + " 289=16 311=width_max 287=6");
  EXPECT_EQ(r[4], "data 338 103=20 138=Type" + at(offsetof(ListingEntry, type)) + " 289=5");
  // Base.Tables.One, the target of the one link, has 15 characters; unlike the paths it is
  // measured without a leading separator.
  EXPECT_EQ(r[5], "data 338 103=20 138=SymLink" + at(offsetof(ListingEntry, link)) + " 289=15 311=width_max 287=12");
  EXPECT_EQ(r[6], "data 338 103=20 138=Label" + at(offsetof(ListingEntry, label)) + " 289=5 311=width_max 287=5");
  EXPECT_EQ(r[7], "data 338 103=3 138=Size" + at(offsetof(ListingEntry, size)) + " 311=fw 287=2");
  EXPECT_EQ(r[8], "data 338 103=5 138=Created" + at(offsetof(ListingEntry, created)));
  EXPECT_EQ(r[9], "data 298");
  EXPECT_EQ(r[10], "manager 422 339=Base.Template.Stats");
  // Largest first; the folders (size 0) in the order the walk found them.
  const Rows rows(r.begin() + 11, r.begin() + 18);
  // The size is the number after the last space of the line; the paths hold no spaces.
  auto size_of = [&](size_t i) { return std::stoi(rows[i].substr(rows[i].rfind(' ') + 1)); };
  EXPECT_EQ(rows[0].substr(0, 22), "row 1 Base.Tables.Two ");
  EXPECT_EQ(rows[1].substr(0, 21), "row 2 Base.Tables.One");
  EXPECT_EQ(rows[2].substr(0, 13), "row 3 Other.T");
  EXPECT_EQ(rows[3].substr(0, 14), "row 4 Base.Lnk");
  EXPECT_EQ(size_of(0) - size_of(1), 3);  // a template's size is its members': "twotwo" against "one"
  // Three characters of "one" less the single one of "x" leave 2. Comparing differences rather
  // than sizes cancels whatever the templates have in common.
  EXPECT_EQ(size_of(1) - size_of(2), 2);
  EXPECT_EQ(rows[4], "row 5 Base.Tables 0");
  EXPECT_EQ(rows[5], "row 6 Base 0");
  EXPECT_EQ(rows[6], "row 7 Other 0");
  EXPECT_EQ(r[18], "data 299");
  EXPECT_EQ(r[19], "manager 428");
}

TEST_F(Listing, DisplayWidths) {
  // A third of 90 is 30, while a third of 150 would be 50 and the expected width stops at 40. The
  // last two cases share a longest label of 20 and differ in the unbroken first label, 8 against
  // 15 characters, which moves the width from 8 to 12.
  const struct {
    std::vector<std::string> labels;
    int32_t width;
  } cases[] = {
      {{std::string(90, 'a')}, 30},
      {{std::string(150, 'a')}, 40},
      {{"abcdefgh", "abc def ghi jkl mnop"}, 8},          // longest 20, measure 8
      {{"abcdefghijklmno", "abc def ghi jkl mnop"}, 12},  // measure 15
  };
  for (const auto& c : cases) {
    ListingMeasure m;
    for (const auto& label : c.labels) {
      m.take(size32(label.size()));
      m.take_words(label);
    }
    EXPECT_EQ(m.display_width(), c.width) << c.labels.back();
  }
}

TEST_F(Listing, SourceFormWritesEveryTemplateAndLink) {
  ASSERT_EQ(list("Base", "S1",
                 {item_obj(attr::list_source, writer_), item_i32(attr::source_value, 9),
                  item_obj(attr::manager, output_manager_)}),
            0);
  // The sources follow the walk, so the link comes last although its path sorts first. The 9
  // passed as source_value returns in each body word, and the folders write nothing.
  EXPECT_EQ(joined(),
            "define plain Base.Tables.One / store = WORK #-5 . #-5 S1 #-1 #-3 head body:one:9 #-4 end #-1 #-2 "
            "define plain Base.Tables.Two / store = WORK #-5 . #-5 S1 #-1 #-3 head body:twotwo:9 #-4 end #-1 #-2 "
            "link Base.Lnk to Base.Tables.One / notes = \"notes\" #-1 #-2");
  EXPECT_TRUE(recorded().empty()) << "no listing table";
  EXPECT_FALSE(logged("[14 "));
}

TEST_F(Listing, NothingListedIsReported) {
  ASSERT_EQ(add("WORK", "S2", osaccess::update), 0);
  // Writes a store that exists but holds no template, so the empty result does not come from a
  // missing store.
  make_store("WORK.S2", 2);
  // An empty listing still returns 0; it shows in the log, and the manager is not called at all.
  EXPECT_EQ(list("", "S2", {item_obj(attr::manager, output_manager_)}), 0);
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(logged("[14 WORK|S2]")) << log_;
  // A level that is not in the store is an error, unlike a store with nothing in it.
  EXPECT_EQ(list("Base.Nope", "S1", {}), osmst::store_not_found);
  EXPECT_EQ(call(sel::list, {item_text(attr::positional, ""), item_text(attr::positional, ""), item_text(attr::positional, "")}), 0) << "no store given";
}

TEST_F(Listing, ListAllCarriesTheCollectionAlongThePath) {
  ASSERT_EQ(add("WORK", "S2", osaccess::update), 0);
  // MISSING is on the path but was never written; it must not stop the listing of S1 and S2.
  ASSERT_EQ(add("WORK", "MISSING", osaccess::read), 0);
  ASSERT_EQ(persist("Other.U", "u", {item_text(attr::library, "WORK"), item_text(attr::member, "S2")}), 0);
  recorded().clear();
  std::vector<AttributeItem> items = {item_text(attr::positional, "Other"), item_obj(attr::collection, collection_)};
  ASSERT_EQ(call(sel::list_all, items), 0);
  EXPECT_EQ(items[1].v.obj, collection_);
  // Stores are listed in path order and each is sorted on its own, so the folder Other appears
  // once per store.
  EXPECT_EQ(recorded(), (Rows{"Other|Dir|S1", "Other.T|Plain|S1", "Other|Dir|S2", "Other.U|Plain|S2"}));

  // A path whose stores all fail lists nothing.
  ASSERT_EQ(call(sel::clear), 0);
  ASSERT_EQ(add("WORK", "MISSING", osaccess::read), 0);
  EXPECT_EQ(call(sel::list_all, {item_text(attr::positional, "")}), st::make(0x8001F8A1u));
}

}  // namespace
