// GENDOC.ENV_MGR: the environment cache, the stack limits, unknown element
// names, fonts and the style sheet.
#include <functional>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "gendoc_fixture.h"
#include "host/graphics/printer_device.h"

namespace testing_support {
namespace {

AttributeItem named(const char* element) { return item_text(attr::style, element); }

// Each test starts inside a row of an open table. The table's environment is current and the
// document's is saved beneath it, so the depth is 1 before a test opens anything.
class EnvManager : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
    ASSERT_EQ(send(doc_, sel::doc_start, {named("Body")}), 0);
    ASSERT_EQ(send(doc_, sel::table_start), 0);
    ASSERT_EQ(send(doc_, sel::row_start), 0);
  }
  // The document goes before the fixture's own parts, whether or not the test closed its brackets.
  void TearDown() override {
    host_delete(doc_);
    GendocTest::TearDown();
  }
  // One cell bracket; the environment it had.
  Object* cell(std::vector<AttributeItem> items) {
    // The environment is read between start and end, because the end makes the enclosing one
    // current again. The pointer returned holds no reference; after the end it is the cache that
    // keeps the environment alive, so without caching it is good for comparing at most.
    EXPECT_EQ(send(doc_, sel::cell_start, items), 0);
    Object* environment = gendoc_data(doc_)->environment;
    EXPECT_EQ(send(doc_, sel::cell_end), 0);
    return environment;
  }
  EnvMgrData* m() { return manager_of(doc_); }
  Object* doc_ = nullptr;
};

TEST_F(EnvManager, RepeatedCellsShareOneEnvironmentAndAHitMovesToTheFront) {
  EXPECT_EQ(m()->cache_count, 0) << "the document and table brackets are not cached";
  // The header comes second and so stands in front of the data cell. Asking for the data cell
  // again is a hit: nothing is made, and the two entries change places.
  Object* data = cell({named("DataCell"), item_i32(attr::keep_blanks, 1)});
  Object* header = cell({named("HeaderCell")});
  ASSERT_EQ(m()->cache_count, 2);
  EXPECT_EQ(m()->cache[0].environment, header);
  const int32_t made = recorder().environments_made;
  EXPECT_EQ(cell({named("DataCell"), item_i32(attr::keep_blanks, 1)}), data);
  EXPECT_EQ(recorder().environments_made, made);
  EXPECT_EQ(m()->cache[0].environment, data);
  EXPECT_EQ(m()->cache[1].environment, header);
  // Another value of a slot item is another environment.
  EXPECT_NE(cell({named("DataCell"), item_i32(attr::keep_blanks, 2)}), data);
}

// A cached environment is named after each bracket that finds it: the text
// the bracket gave, or else its element's own name (read from the element
// once for the cache entry), whatever name it had before.
TEST_F(EnvManager, ACachedEnvironmentIsNamedAfterEachBracket) {
  // Both names lead to one element object. The cache goes by the element and not by its name, so a
  // bracket for Alias finds the environment made for DataCell.
  Object* element = style_elements()["DataCell"];
  style_elements()["Alias"] = element;  // a second name of the same element
  const AttributeItem by_object = item_obj(attr::style, element);
  Object* environment = nullptr;
  struct Step {
    const char* what;
    AttributeItem style;
    const char* renamed;  // a name set on the environment before the bracket, or null
    const char* name;
  };
  // The order matters, since each step must replace the name left by the one before. The last step
  // sets a name directly on the environment, which the next bracket must overwrite as well.
  const Step steps[] = {
      {"the element's name", by_object, nullptr, "DataCell"},
      {"a given name of the same element", named("Alias"), nullptr, "Alias"},
      {"the element's name again", by_object, nullptr, "DataCell"},
      {"the element's name, kept since", by_object, nullptr, "DataCell"},
      {"after a name was set", by_object, "Other", "DataCell"},
  };
  for (const Step& step : steps) {
    // The environment is known from the first step on, and that step sets no name.
    if (step.renamed) {
      ASSERT_EQ(send(environment, sel::set_attrs, {item_text(attr::name, step.renamed)}), 0);
    }
    ASSERT_EQ(send(doc_, sel::cell_start, {step.style}), 0) << step.what;
    if (!environment) environment = gendoc_data(doc_)->environment;
    EXPECT_EQ(gendoc_data(doc_)->environment, environment) << step.what;
    EXPECT_EQ(gendoc_data(doc_)->element_name.view(), step.name) << step.what;
    EXPECT_EQ(genenv_data(environment)->name.view(), step.name) << step.what;
    ASSERT_EQ(send(doc_, sel::cell_end), 0);
  }
}

TEST_F(EnvManager, TheTwentyFirstEnvironmentDropsTheLeastRecentlyUsed) {
  std::vector<Object*> made;
  // The loop runs from 0 to kEnvCacheSize inclusive, one environment more than the cache holds, so
  // key 0 is the one pushed out.
  for (int32_t i = 0; i <= kEnvCacheSize; ++i) made.push_back(cell({named("DataCell"), item_i32(attr::keep_blanks, i)}));
  EXPECT_EQ(m()->cache_count, kEnvCacheSize);
  const int32_t count = recorder().environments_made;
  // The newest key is asked for first because a hit drops nothing. Asking for key 0 is a miss,
  // which makes an environment and pushes out another entry.
  cell({named("DataCell"), item_i32(attr::keep_blanks, kEnvCacheSize)});
  EXPECT_EQ(recorder().environments_made, count) << "the newest is cached";
  cell({named("DataCell"), item_i32(attr::keep_blanks, 0)});
  EXPECT_EQ(recorder().environments_made, count + 1) << "the oldest was dropped";
}

// Marked cells and table starts get a new environment every time: two cells and two tables make
// four, and the cache stays empty. The second table is left open for the teardown to clear up.
TEST_F(EnvManager, NoCacheItemsAndTableStartsBypassTheCache) {
  const int32_t count = recorder().environments_made;
  cell({named("DataCell"), item_i32(attr::no_cache, 1)});
  cell({named("DataCell"), item_i32(attr::no_cache, 1)});
  EXPECT_EQ(recorder().environments_made, count + 2);
  EXPECT_EQ(m()->cache_count, 0);
  ASSERT_EQ(send(doc_, sel::table_start, {named("DataCell")}), 0);
  ASSERT_EQ(send(doc_, sel::table_end), 0);
  ASSERT_EQ(send(doc_, sel::table_start, {named("DataCell")}), 0);
  EXPECT_EQ(recorder().environments_made, count + 4);
  EXPECT_EQ(m()->cache_count, 0);
  EXPECT_FALSE(envmgr_table_start(gendoc_data(doc_)->env_mgr)) << "cleared once the table exists";
}

// Two cells that differ only in a double are two environments.
TEST_F(EnvManager, CacheComparesEveryValueByItsBytes) {
  // The low four bytes of 1.5 and of 2.5 are all zero, so comparing these items as 32-bit integers
  // would find them equal and hand the second cell the wrong environment.
  Object* a = cell({named("DataCell"), item_double(attr::keep_blanks, 1.5)});
  Object* b = cell({named("DataCell"), item_double(attr::keep_blanks, 2.5)});
  EXPECT_NE(a, b);
  EXPECT_EQ(cell({named("DataCell"), item_double(attr::keep_blanks, 1.5)}), a);
  // Both texts have length 1, so the characters must be compared and not just the lengths.
  Object* t = cell({named("DataCell"), item_text(attr::text_align, "L")});
  EXPECT_NE(cell({named("DataCell"), item_text(attr::text_align, "R")}), t);
}

// An unknown element is a warning to the user, not a failure: both cells are written, and the
// failed flag stays clear.
TEST_F(EnvManager, UnknownElementIsReportedOncePerName) {
  cell({named("NoSuchCell")});
  cell({named("NoSuchCell")});
  size_t n = 0;
  // Each search starts one character past the last find, so every occurrence is counted.
  for (size_t at = log_.find("M389 NoSuchCell"); at != std::string::npos; at = log_.find("M389 NoSuchCell", at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << log_;
  EXPECT_EQ(gendoc_data(doc_)->failed, 0);
}

// An empty name (a report cell with no style record) asks for no element:
// the cell is written without one and nothing is reported.
TEST_F(EnvManager, AnEmptyElementNameIsNotReported) {
  cell({named("")});
  cell({named("")});
  EXPECT_EQ(log_.find("M389"), std::string::npos) << log_;
  EXPECT_EQ(gendoc_data(doc_)->failed, 0);
}

TEST_F(EnvManager, MoreThanAHundredOpenBracketsFailTheDocument) {
  int32_t i = 0;
  Status s = 0;
  // The bound of 200 just stops the loop should no bracket ever fail. The stack starts at depth 1,
  // so it is full after kEnvStackDepth - 1 paragraphs.
  for (; i < 200 && !failed(s); ++i) s = send(doc_, sel::paragraph_start, {named("UserText")});
  EXPECT_EQ(s, st::reported);
  // The refused bracket must not count: the depth stays at the limit.
  EXPECT_EQ(m()->depth, kEnvStackDepth);
  EXPECT_EQ(gendoc_data(doc_)->failed, 1);
  EXPECT_NE(log_.find("Environment stack overflow"), std::string::npos) << log_;
  EXPECT_EQ(host_log_error_count(), 1);
  // The failed flag also blocks ends, so the open brackets stay until the document is deleted.
  EXPECT_EQ(send(doc_, sel::paragraph_end), st::reported);
}

// Stack entries are references that become null when their object is deleted. With both enclosing
// environments gone the end finds nothing to return to; it runs down to depth 0 and fails the
// document instead of making a dead environment current.
TEST_F(EnvManager, AnEndWithNoLiveEnclosingEnvironmentFails) {
  ASSERT_EQ(send(doc_, sel::paragraph_start, {named("UserText")}), 0);
  // The table's and the document's environments go away underneath the paragraph.
  ASSERT_EQ(m()->depth, 2);
  host_delete(m()->stack[1].object);
  host_delete(m()->stack[0].object);
  EXPECT_EQ(send(doc_, sel::paragraph_end), st::reported);
  EXPECT_EQ(m()->depth, 0);
  EXPECT_EQ(m()->current, nullptr);
  EXPECT_EQ(gendoc_data(doc_)->failed, 1);
  EXPECT_NE(log_.find("Environment stack"), std::string::npos) << log_;
}

// How many references point at an object (a broken chain stops at 1,000).
int32_t references_to(Object* object) {
  int32_t n = 0;
  for (ObjectRef* r = object ? object->references : nullptr; r && n < 1000; r = r->link) ++n;
  return n;
}

// An end leaves the popped stack entry linked, so that the next bracket at
// that depth, which mostly encloses the same environment, finds the link made.
TEST_F(EnvManager, AStackEntryStaysLinkedForTheNextBracketAtItsDepth) {
  ASSERT_EQ(send(doc_, sel::paragraph_start, {named("UserText")}), 0);
  ASSERT_EQ(send(doc_, sel::paragraph_end), 0);
  // After the end the table's environment is current again, and the entry at the present depth,
  // just above the live part of the stack, still refers to it.
  Object* table = m()->current;
  const int32_t depth = m()->depth;
  EXPECT_EQ(m()->stack[depth].object, table);
  // The next bracket saves the same environment in the same entry. Linking it a second time would
  // raise this count.
  const int32_t links = references_to(table);
  ASSERT_EQ(send(doc_, sel::paragraph_start, {named("UserText")}), 0);
  EXPECT_EQ(references_to(table), links) << "the kept link is used, not a second one";
  ASSERT_EQ(send(doc_, sel::paragraph_end), 0);
  EXPECT_EQ(m()->current, table);
  // The table's environment goes with its table: the kept entry is cleared,
  // and the next table's is linked in its place.
  ASSERT_EQ(send(doc_, sel::row_end), 0);
  ASSERT_EQ(send(doc_, sel::table_end), 0);
  EXPECT_EQ(m()->stack[depth].object, nullptr);
  ASSERT_EQ(send(doc_, sel::table_start), 0);
  Object* next = m()->current;
  ASSERT_EQ(send(doc_, sel::paragraph_start, {named("UserText")}), 0);
  EXPECT_EQ(m()->stack[depth].object, next);
  ASSERT_EQ(send(doc_, sel::paragraph_end), 0);
  EXPECT_EQ(m()->current, next);
}

// A cached environment whose bracket ended stays alive for the next bracket
// that finds it. Whichever way the cache then lets it go, it is deleted at
// that moment, once, and never while a bracket still has it open.
TEST_F(EnvManager, AnEnvironmentTheCacheLetsGoIsDeletedThenAndOnce) {
  Object* manager = gendoc_data(doc_)->env_mgr;
  // Each key value makes a different cache entry, so a case can ask for its own environment again
  // or for new ones beside it.
  auto opened = [&](int32_t key) {
    return std::vector<AttributeItem>{named("DataCell"), item_i32(attr::keep_blanks, key)};
  };
  // One way for the cache to lose an environment. The action gets the environment and the key that
  // finds it again.
  struct Case {
    const char* what;
    std::function<void(Object* environment, int32_t key)> let_go;
  };
  const Case cases[] = {
      {"the cache is emptied", [&](Object*, int32_t) { EXPECT_EQ(send(manager, sel::end_run), 0); }},
      {"it is marked stale and the next bracket looks",
       [&](Object* environment, int32_t) {
         // Marking it stale removes nothing by itself. The entry is dropped when the next bracket
         // searches the cache, even one for another element.
         ASSERT_EQ(send(environment, sel::set_attrs, {item_i32(attr::stale, 1)}), 0);
         cell({named("HeaderCell")});
       }},
      {"twenty newer environments crowd it out",
       [&](Object*, int32_t key) {
         // The new keys run from key + 1 to key + kEnvCacheSize, enough to fill the whole cache
         // and push the first entry out.
         for (int32_t i = 1; i <= kEnvCacheSize; ++i) cell(opened(key + i));
       }},
      {"the cache is emptied while a bracket has it open",
       [&](Object* environment, int32_t key) {
         ASSERT_EQ(send(doc_, sel::cell_start, opened(key)), 0);
         ASSERT_EQ(gendoc_data(doc_)->environment, environment);
         // Emptying the cache gives up its reference but must not delete the environment under the
         // open cell. The cell's own reference is the last, and cell_end deletes the environment.
         ASSERT_EQ(send(manager, sel::end_run), 0);
         EXPECT_EQ(genenv_data(environment)->references, 1) << "the open bracket's own";
         ASSERT_EQ(send(doc_, sel::cell_end), 0);
       }},
      {"it was open twice, one bracket inside the other",
       [&](Object* environment, int32_t key) {
         ASSERT_EQ(send(doc_, sel::cell_start, opened(key)), 0);
         // The paragraph has the same element and key as the cell around it, so one environment is
         // open at two levels and each bracket holds its own reference. Both ends must give theirs
         // back before the cache gives up the last.
         ASSERT_EQ(send(doc_, sel::paragraph_start, opened(key)), 0);
         ASSERT_EQ(gendoc_data(doc_)->environment, environment);
         ASSERT_EQ(send(doc_, sel::paragraph_end), 0);
         ASSERT_EQ(send(doc_, sel::cell_end), 0);
         ASSERT_EQ(send(manager, sel::end_run), 0);
       }},
  };
  int32_t key = 1000;
  for (const Case& c : cases) {
    // A step of 100 is wider than the run of keys the crowding case uses, so no case finds an
    // environment left by another.
    key += 100;
    Object* environment = cell(opened(key));
    ASSERT_NE(environment, nullptr) << c.what;
    // Two hits come before the action. If a hit kept a reference after its bracket ended, the
    // environment would outlive the cache entry and the check below would fail.
    EXPECT_EQ(cell(opened(key)), environment) << c.what;
    EXPECT_EQ(cell(opened(key)), environment) << c.what;
    // A linked reference is set to null when its object is deleted, so the test can see the
    // deletion without touching the environment itself.
    ObjectRef watch{};
    obj_ref_link(&watch, environment);
    const int32_t deleted = recorder().environments_deleted;
    c.let_go(environment, key);
    EXPECT_EQ(watch.object, nullptr) << c.what;
    // If the environment is still alive, the link must be taken out before watch goes out of
    // scope, or the object would refer to dead stack memory.
    if (watch.object) obj_ref_unlink(&watch);
    // At least one, because other environments may go at the same time, such as all those in the
    // cache when it is emptied.
    EXPECT_GE(recorder().environments_deleted, deleted + 1) << c.what;
  }
}

// A bracket reads its items along their continuations: an array goes on in
// the one its continuation names, and what follows that item is not read.
TEST_F(EnvManager, ABracketFollowsItsItemsAcrossContinuations) {
  // The second style is there to show that the first one read wins.
  AttributeItem inner[2] = {named("UserText"), named("HeaderCell")};
  AttributeItem deeper[1] = {gen_continue(2, inner)};
  AttributeItem empty[1] = {named("HeaderCell")};
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    const char* name;
  };
  // A continuation replaces the rest of its own array. In the second case DataCell follows the
  // continuation and is skipped; with a count of 0 the list simply ends, so the bracket has no
  // style and the name is empty. In the last case DataCell is read before the continuation, so the
  // later UserText does not replace it.
  const Case cases[] = {
      {"the style behind a continuation", {gen_continue(2, inner)}, "UserText"},
      {"items after a continuation are not read", {gen_continue(2, inner), named("DataCell")}, "UserText"},
      {"two continuations in a row", {gen_continue(1, deeper), named("DataCell")}, "UserText"},
      {"a continuation to nothing ends the items", {gen_continue(0, nullptr), named("DataCell")}, ""},
      {"an empty continuation ends them too", {gen_continue(0, empty), named("DataCell")}, ""},
      {"the style before a continuation", {named("DataCell"), gen_continue(2, inner)}, "DataCell"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(send(doc_, sel::paragraph_start, c.items), 0) << c.what;
    EXPECT_EQ(gendoc_data(doc_)->element_name.view(), c.name) << c.what;
    ASSERT_EQ(send(doc_, sel::paragraph_end), 0) << c.what;
  }
}

TEST_F(EnvManager, EndAtDepthZeroLeavesNoCurrentEnvironment) {
  // A document of its own is used, since the fixture's has a table open and would not be at depth
  // 0.
  Object* doc = document();
  ASSERT_EQ(send(doc, sel::doc_start, {named("Body")}), 0);
  ASSERT_EQ(send(doc, sel::doc_end), 0);
  EXPECT_EQ(gendoc_data(doc)->environment, nullptr);
  EXPECT_EQ(gendoc_data(doc)->record, nullptr);
  EXPECT_EQ(manager_of(doc)->current, nullptr);
  host_delete(doc);
}

TEST_F(EnvManager, SameFontKeyGivesTheSameFont) {
  AttributeItem* record = gendoc_data(doc_)->record;
  ASSERT_NE(record, nullptr);
  Object* mgr = gendoc_data(doc_)->env_mgr;
  // Passes a record in and takes the font out. The calls go straight to the manager, without a
  // bracket.
  auto font = [&](AttributeItem* r) {
    AttributeItem items[2] = {gen_record_item(0, r), item_obj_out(0)};
    EXPECT_EQ(wobmth(mgr, nullptr, sel::get_font, 2, items), 0);
    return items[1].v.obj;
  };
  Object* first = font(record);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(font(record), first);
  EXPECT_EQ(recorder().fonts_made, 1);
  // The copy differs from the record in the weight slot alone, which must be enough to get another
  // font.
  AttributeItem other[kEnvSlots];
  std::copy(record, record + kEnvSlots, other);
  other[envslot::font_weight] = item_i32(attr::font_weight, 9);
  EXPECT_NE(font(other), first);
  EXPECT_EQ(recorder().fonts_made, 2);
}

TEST_F(EnvManager, PageGlobalsBringTheDefaultFont) {
  Object* mgr = gendoc_data(doc_)->env_mgr;
  PageGlobals globals{};
  globals.default_colours[0] = 0x102030;
  globals.default_colours[1] = 0xFFFFFF;
  // Says that the two colours above are already known. No device is set here, so they must be
  // taken as they stand.
  globals.default_colours_read = 1;
  AttributeItem set = item_ptr(attr::page_globals, &globals);
  ASSERT_EQ(wobmth(mgr, nullptr, sel::set_attrs, 1, &set), 0);
  EXPECT_EQ(recorder().fonts_made, 1);
  EXPECT_EQ(recorder().colours_made, 3) << "the device's two default colours and a blue";
  for (Object* colour : globals.colour_objects) EXPECT_NE(colour, nullptr);
  // A colour specification holds red, green and blue in bytes 8 to 10, so 0x102030 puts 0x10 in
  // byte 8 and 0x30 in byte 10.
  EXPECT_EQ(globals.colour_specs[0][8], 0x10);
  EXPECT_EQ(globals.colour_specs[0][10], 0x30);
  EXPECT_EQ(globals.colour_specs[2][10], 0xFF) << "the third is blue";
  AttributeItem get[2] = {item_text(0, {}), item_obj_out(0)};
  ASSERT_EQ(wobmth(m()->fonts, nullptr, sel::get, 2, get), 0);
  EXPECT_NE(get[1].v.obj, nullptr);
  m()->globals = nullptr;  // the stand-in page globals go with the test
}

// The default colours come from the device: its two colour numbers, asked
// for their 16-bit components. A number the device cannot answer gives white
// for the first and black for the second.
TEST_F(EnvManager, DefaultColoursAreAskedOfTheDevice) {
  // -1 and 0x1000000 lie outside the 24-bit range that ends at 0xFFFFFF. They are the two numbers
  // the device cannot answer, one in each position.
  const struct {
    int32_t numbers[2];
    uint8_t first[3], second[3];
  } cases[] = {
      {{0x102030, 0xFFFFFF}, {0x10, 0x20, 0x30}, {0xFF, 0xFF, 0xFF}},
      {{-1, 0x123456}, {0xFF, 0xFF, 0xFF}, {0x12, 0x34, 0x56}},
      {{0xABCDEF, 0x1000000}, {0xAB, 0xCD, 0xEF}, {0, 0, 0}},
  };
  Object* mgr = gendoc_data(doc_)->env_mgr;
  for (const auto& c : cases) {
    PrinterDescription d;
    d.colours[0] = c.numbers[0];
    d.colours[1] = c.numbers[1];
    // The description must be set before the device is opened, because the device is to answer
    // with these colours.
    host_printer_describe(d);
    PrinterDevice* device = nullptr;
    ASSERT_EQ(yuggpre(0, &device), 0);
    PageGlobals globals{};
    // default_colours_read is still 0 here, so the manager has to ask the device.
    globals.drawing_device = globals.measuring_device = device;
    AttributeItem set = item_ptr(attr::page_globals, &globals);
    ASSERT_EQ(wobmth(mgr, nullptr, sel::set_attrs, 1, &set), 0);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(globals.colour_specs[0][8 + k], c.first[k]) << c.numbers[0];
      EXPECT_EQ(globals.colour_specs[1][8 + k], c.second[k]) << c.numbers[1];
    }
    // The manager drops its pointer before the device is closed and the local globals go out of
    // scope at the end of the pass.
    m()->globals = nullptr;
    yuggcls(device);
  }
  host_printer_describe(PrinterDescription{});
}

TEST_F(EnvManager, GetColorWithAnEmptyDescriptionGivesNoColour) {
  Object* mgr = gendoc_data(doc_)->env_mgr;
  const uint8_t spec[12] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 0};
  // The first entry has no value and the second points at a specification of 10, 20, 30. The index
  // sent with the list chooses between them.
  AttributeItem list[2] = {item_of(attr::background_color, 0), item_ptr(attr::background_color, const_cast<uint8_t*>(spec))};
  list[1].type = ty::v64;
  // Index 0 gives status 0 and no object. Index 1 is asked for twice and yet one colour is made,
  // so the second request reuses the first one's.
  for (int32_t index : {0, 1, 1}) {
    AttributeItem items[3] = {item_list(0, list, 2), item_i32(0, index), item_obj_out(0)};
    ASSERT_EQ(wobmth(mgr, nullptr, sel::get_color, 3, items), 0);
    EXPECT_EQ(items[2].v.obj != nullptr, index == 1);
  }
  EXPECT_EQ(recorder().colours_made, 1);
}

TEST_F(EnvManager, WriteStylesSkipsElementsNotInTheSheet) {
  element("Hidden", {item_i32(attr::not_in_sheet, 1)});
  Object* mgr = gendoc_data(doc_)->env_mgr;
  AttributeItem target = item_obj(0, doc_);
  ASSERT_EQ(wobmth(mgr, nullptr, sel::write_styles, 1, &target), 0);
  // The comparison covers the order too: the names come out sorted, and Hidden would stand between
  // HeaderCell and UserText.
  const std::vector<std::string> expected = {"Body", "DataCell", "HeaderCell", "UserText"};
  EXPECT_EQ(recorder().styles_written, expected);
}

}  // namespace
}  // namespace testing_support
