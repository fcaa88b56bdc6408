// The small generic views over stand-in root views: the tree table (nothing
// but the destination's hook without data; continuation lines inside the
// value cell), the batch listing's page and blank-line controls, and the null
// view handing the document and adapter to the data object and taking them
// back. Also each view through the allocation-failure loop.
#include <gtest/gtest.h>

#include <cstring>

#include "../adapter/adapter_fixture.h"
#include "destinations/generic/views/views.h"
#include "destinations/oda/include/tree_view.h"
#include "host/classes/dependents.h"
#include "host/core/narrowing.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

// The trace shared by all recording methods. It must be emptied between the steps a test wants to
// compare separately.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Answers to give instead of 0, keyed by selector alone. An entry therefore applies to the
// document, the view and the output object alike.
std::map<int32_t, Status>& failing() {
  static std::map<int32_t, Status> f;
  return f;
}

// Records the call before looking up its answer, so a call that is made to fail is still in the
// trace, as its last entry if the caller stops there.
Status record_as(std::string_view who, int32_t selector, int32_t count, AttributeItem* items) {
  events().push_back(trace_line(who, selector, count, items));
  auto f = failing().find(selector);
  return f == failing().end() ? 0 : f->second;
}
Status record_doc(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record_as("doc", selector, count, items);
}
Status record_view(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record_as("view", selector, count, items);
}
Status record_oda(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return record_as("oda", selector, count, items);
}
// Accepts a call without tracing it, for methods whose calls would only clutter the expected
// lists.
Status quiet(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// The lines the stand-in root tree view lays out: label, value, continuations.
struct FakeLine {
  std::string left, right;
  std::vector<std::string> more;
};
std::vector<FakeLine>& tree_lines() {
  static std::vector<FakeLine> l;
  return l;
}

// One block per line: the record, then its two texts.
TreeLine* make_line(Pool* pool, const std::string& left, const std::string& right) {
  // The two extra bytes leave one spare byte after each text. With left "Y" the right text starts
  // 2 bytes after the left one. Since everything is one block, freeing the record frees its texts
  // too.
  auto* l = static_cast<TreeLine*>(pool_alloc(pool, sizeof(TreeLine) + left.size() + right.size() + 2));
  if (!l) return nullptr;
  *l = TreeLine{};
  l->left = reinterpret_cast<char*>(l + 1);
  l->right = l->left + left.size() + 1;
  std::memcpy(l->left, left.data(), left.size());
  std::memcpy(l->right, right.data(), right.size());
  l->left_length = size32(left.size());
  l->right_length = size32(right.size());
  return l;
}

// Lines form a chain, and each line heads a second chain of continuations. Both links are read
// before their block is freed. Clearing first_line at the end makes a repeated call harmless, as
// happens when a delivery is followed by the delete.
void free_lines(Object* self, TreeViewData* d) {
  for (TreeLine* l = d->first_line; l;) {
    TreeLine* next = l->next;
    for (TreeLine* part = l; part;) {
      TreeLine* more = part->continuation;
      pool_free(self->pool, part);
      part = more;
    }
    l = next;
  }
  d->first_line = nullptr;
}

// The lines go first, while the object and its pool still exist. The parent's delete then takes
// care of the rest.
Status fake_tree_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  free_lines(self, data_of<TreeViewData>(self, context));
  return wobmth(self, context->parent, selector, count, items);
}

// Replaces the lines of an earlier delivery with those in tree_lines(), or with none when the data
// pointer is null. Each line is linked as soon as it is made, so when memory runs out halfway the
// lines so far hang from first_line and the delete method frees them.
Status fake_tree_root(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto* d = data_of<TreeViewData>(self, context);
  free_lines(self, d);
  if (count < 1 || !items[0].v.ptr) return 0;
  // Points at the link to fill next: first the head, then the last line's next field. The first
  // line therefore needs no special case.
  TreeLine** tail = &d->first_line;
  for (const FakeLine& f : tree_lines()) {
    TreeLine* l = make_line(self->pool, f.left, f.right);
    if (!l) return st::out_of_memory;
    d->left_width = std::max<int64_t>(d->left_width, l->left_length);
    d->right_width = std::max<int64_t>(d->right_width, l->right_length);
    *tail = l;
    tail = &l->next;
    TreeLine* part = l;
    for (const std::string& m : f.more) {
      if (!(part->continuation = make_line(self->pool, "", m))) return st::out_of_memory;
      part = part->continuation;
      // Continuations share the value column, so the widest of them can set its width. The label
      // width comes from the main lines alone.
      d->right_width = std::max<int64_t>(d->right_width, part->right_length);
    }
  }
  return 0;
}

// Registers the destination's classes under TVW, with the generic classes as parents, and simple
// root views that supply just the data those parents read. It runs before the session starts, so
// that no root class is built from another definition first.
void add_view_classes() {
  add_test_class({"TVW", "ODA", "GENDOC.ODA", static_cast<int32_t>(sizeof(GenOdaData)),
                  {{sel::new_page, record_oda}, {sel::renew, quiet}, {sel::make_dir, quiet}}, {}});
  std::vector<TestMethod> methods = {{sel::new_, doc_new, 0}};
  for (int32_t s : {sel::table_start, sel::table_end, sel::colspec_start, sel::colspec, sel::colspec_end,
                    sel::head_start, sel::head_end, sel::body_start, sel::body_end, sel::foot_start, sel::foot_end,
                    sel::row_start, sel::row_end, sel::cell_start, sel::cell_end, sel::format_cell, sel::break_line,
                    sel::put_string, sel::paragraph})
    methods.push_back({s, record_doc});
  // These two are accepted silently, so starting a document leaves no trace entries from them.
  methods.push_back({sel::doc_start, quiet});
  methods.push_back({sel::new_envmgr, quiet});
  // The test's own fields begin right after the inherited data: the failure flag at base and the
  // reference name 4 bytes later. The table counter lies past the end of RecordingDocument, in the
  // 8 bytes added to the instance size above.
  const int32_t base = static_cast<int32_t>(sizeof(YolData));
  add_test_class({"TVW", "DOCUMENT", "YOL.YOL", static_cast<int32_t>(sizeof(RecordingDocument)) + 8, methods,
                  {{attr::failed, base, attraccess::read_write, ty::i32, 0, 0, 0},
                   {attr::reference_name, base + 4, attraccess::read_write, ty::text, 300, 0, 0},
                   {attr::table_counter, static_cast<int32_t>(sizeof(RecordingDocument)), attraccess::read_write,
                    ty::i32, 0, 0, 0}}});
  // Stand-ins for the root views.
  add_test_class({"YOL", "VIEW", "BASE.OBJECT", static_cast<int32_t>(sizeof(ViewData)),
                  {{sel::setup, quiet}}, {}});
  add_test_class({"YOL", "TREE_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(TreeViewData)),
                  {{sel::process_data, fake_tree_root}, {sel::delete_, fake_tree_delete}}, {}});
  add_test_class({"YOL", "BATCH_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(BatchViewData)), {}, {}});
  // The destination's views.
  add_test_class({"TVW", "TREE_VIEW", "GENDOC.TREE_VIEW", static_cast<int32_t>(sizeof(TreeViewData)),
                  {{sel::pre_table, record_view}, {sel::header_specs, record_view}}, {}});
  add_test_class({"TVW", "BATCH_VIEW", "GENDOC.BATCH_VIEW", static_cast<int32_t>(sizeof(GenBatchViewData)), {}, {}});
  add_test_class({"TVW", "NULL_VIEW", "GENDOC.NULL_VIEW", static_cast<int32_t>(sizeof(GenNullViewData)), {}, {}});
}

class Views : public AdapterTest {
 protected:
  void SetUp() override {
    add_view_classes();  // before the session builds any root view
    AdapterTest::SetUp();
    events().clear();
    failing().clear();
    tree_lines().clear();
    adapter_ = started("tvw");
    // Cleared a second time, because starting the adapter may itself call recording methods. Each
    // test then sees only what its view does.
    events().clear();
  }
  Object* view(std::string_view name) {
    Object* v = nullptr;
    EXPECT_EQ(host_new_inst("tvw", name, &v, nullptr), 0);
    if (v) {
      made_.push_back(v);
      // The views are created without a creation context, so the link to the adapter is set by
      // hand. It has to be there before a message that reaches the document is sent.
      data_of<ViewData>(v, v->cls)->adapter = adapter_;
    }
    return v;
  }
  // Asks the document through its attributes, the same way a view would, and so also depends on
  // the table_counter entry registered for the document class.
  int32_t table_counter() {
    AttributeItem counter = item_of(attr::table_counter, ty::i32);
    EXPECT_EQ(send(data(adapter_)->document, sel::get_attrs, counter), 0);
    return item_int(counter);
  }
  Object* adapter_ = nullptr;
};

TEST_F(Views, ATreeWithoutDataRunsOnlyTheDestinationsHook) {
  Object* v = view("tree_view");
  ASSERT_NE(v, nullptr);
  // A line is ready to be laid out, but the null data pointer below keeps the fake root from
  // making it. The trace thus shows that the missing data, not an empty tree, stops the table.
  tree_lines() = {{"Y", "a + b", {}}};
  AttributeItem none[] = {item_ptr(0, nullptr), item_i32(0, 0), item_i32(0, 0)};
  ASSERT_EQ(send(v, sel::process_data, std::span<AttributeItem>(none)), 0);
  EXPECT_EQ(events(), std::vector<std::string>{"view pre_table"});
}

TEST_F(Views, ATreeLineWithContinuationsKeepsThemInItsValueCell) {
  Object* v = view("tree_view");
  ASSERT_NE(v, nullptr);
  tree_lines() = {{"Y", "0.5 * a +", {"2 * b +", "c"}}};
  // The fake root only checks that the pointer is not null, so the address of any variable serves
  // as data.
  int root = 1;
  AttributeItem delivery[] = {item_ptr(0, &root), item_i32(0, 0), item_i32(0, 0)};
  ASSERT_EQ(send(v, sel::process_data, std::span<AttributeItem>(delivery)), 0);
  // The column widths come from the texts: "Y" gives 1, and "0.5 * a +" gives 9, which is wider
  // than "2 * b +" with 7. Each continuation becomes a line break and a string before the cell
  // ends, so the tree line stays one table row.
  const std::vector<std::string> want = {
      "view pre_table",
      "doc table_start 380=null 1830=null",
      "view header_specs",
      "doc colspec_start",
      "doc colspec =1 ='l' =20 =0",
      "doc colspec =9 ='l' =20 =0",
      "doc colspec_end",
      "doc body_start",
      "doc row_start",
      "doc format_cell 153=\"Y\" 2343='R' 2634='T' 380=null 1830=null",
      "doc cell_start 153=\"0.5 * a +\" 2343='L' 380=null 1830=null",
      "doc break_line",
      "doc put_string 153=\"2 * b +\" 2343='L'",
      "doc break_line",
      "doc put_string 153=\"c\" 2343='L'",
      "doc cell_end",
      "doc row_end",
      "doc body_end",
      "doc foot_start",
      "doc foot_end",
      "doc table_end",
  };
  EXPECT_EQ(events(), want);
}

TEST_F(Views, ATreeStopsAtTheFirstFailingEvent) {
  Object* v = view("tree_view");
  ASSERT_NE(v, nullptr);
  tree_lines() = {{"Y", "a", {}}, {"Z", "b", {}}};
  const Status broken = st::make(0x80122099u);
  // The first row's end fails, so the second line must not start a row and no closing events
  // follow. The view returns the document's own status unchanged.
  failing()[sel::row_end] = broken;
  int root = 1;
  AttributeItem delivery[] = {item_ptr(0, &root), item_i32(0, 0), item_i32(0, 0)};
  EXPECT_EQ(send(v, sel::process_data, std::span<AttributeItem>(delivery)), broken);
  EXPECT_EQ(events().back(), "doc row_end");
  EXPECT_EQ(std::count(events().begin(), events().end(), "doc row_start"), 1);
}

// A destination that failed and said so takes no more trees: the delivery
// answers that it went well, so the data object goes on to the other
// destinations, and a later tree reaches this document no more.
TEST_F(Views, ADestinationThatFailedAndSaidSoTakesNoMoreTrees) {
  Object* v = view("tree_view");
  ASSERT_NE(v, nullptr);
  tree_lines() = {{"Y", "a", {}}, {"Z", "b", {}}};
  // Unlike an ordinary failure, this status is turned into 0 for the caller. Writing still stops
  // at once, so only the first of the two rows is started.
  failing()[sel::row_end] = st::reported;
  int root = 1;
  AttributeItem delivery[] = {item_ptr(0, &root), item_i32(0, 0), item_i32(0, 0)};
  EXPECT_EQ(send(v, sel::process_data, std::span<AttributeItem>(delivery)), 0);
  EXPECT_EQ(std::count(events().begin(), events().end(), "doc row_start"), 1);
  // The second delivery must add nothing at all, not even the pre_table hook that a delivery
  // without data would run.
  const size_t before = events().size();
  EXPECT_EQ(send(v, sel::process_data, std::span<AttributeItem>(delivery)), 0);
  EXPECT_EQ(events().size(), before) << "the second tree is not written";
}

// A listing line: the length word, then the text, as the root view hands it.
struct ListingLine {
  // Must stay directly in front of text: the view is given the address of the text only, and the
  // length belongs to the word before it.
  int32_t length;
  char text[60];
};

class BatchViews : public Views {
 protected:
  // Sends one line to the view as the root listing would. Every call reuses buffer_, so a text is
  // valid until the next call, and it may have at most 60 characters.
  void line(Object* v, char control, std::string_view text) {
    auto* d = data_of<GenBatchViewData>(v, v->cls);
    buffer_.length = size32(text.size());
    std::memcpy(buffer_.text, text.data(), text.size());
    d->batch.control = static_cast<uint8_t>(control);
    d->batch.line_text = reinterpret_cast<const uint8_t*>(buffer_.text);
    ASSERT_EQ(send(v, sel::format_row), 0);
  }
  ListingLine buffer_{};
};

// The counter is compared with its value just before setup, so the test does not depend on where
// the document starts counting.
TEST_F(BatchViews, SetUpCountsTheListingAmongTheDocumentsTables) {
  Object* v = view("batch_view");
  ASSERT_NE(v, nullptr);
  const int32_t before = table_counter();
  ASSERT_EQ(send(v, sel::setup), 0);
  EXPECT_EQ(table_counter(), before + 1);
}

// The first "1" finds no open table, so it only opens one. The later "1" must close the cell, row
// and table before the page break and then open them again. The plain line between them adds its
// string to the open cell.
TEST_F(BatchViews, APageControlOnTheFirstLineOpensATableWithoutANewPageButLaterItStartsOne) {
  Object* v = view("batch_view");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(send(v, sel::setup), 0);
  line(v, '1', "Page one");
  line(v, ' ', "more");
  line(v, '1', "Page two");
  const std::string put = "doc put_string 153=\"%s\" 917=0 1779=0 396=-1 821=1";
  // Puts the text in place of the two characters %s, so both expected strings share one pattern.
  auto text = [&](const char* t) { return put.substr(0, put.find("%s")) + t + put.substr(put.find("%s") + 2); };
  const std::vector<std::string> want = {
      "doc table_start 380=\"Batch\"",
      "doc row_start",
      "doc cell_start 380=\"batch\" 2343='l' 1779=1",
      text("Page one"),
      text("more"),
      "doc cell_end",
      "doc row_end",
      "doc table_end",
      "doc paragraph",
      "oda new_page 949=1 950=1 2024=1",
      "doc table_start 380=\"Batch\"",
      "doc row_start",
      "doc cell_start 380=\"batch\" 2343='l' 1779=1",
      text("Page two"),
  };
  EXPECT_EQ(events(), want);
  events().clear();
  // No line closed the last table, so the delete has to do it. The view is then taken out of
  // made_, which would otherwise keep a pointer to a deleted object.
  host_delete(v);
  std::erase(made_, v);
  EXPECT_EQ(events(), (std::vector<std::string>{"doc cell_end", "doc row_end", "doc table_end"}));
}

TEST_F(BatchViews, BlankLineControlsWriteCellsOfFiveBlanksInOneRowPerLineMode) {
  Object* v = view("batch_view");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(send(v, sel::setup), 0);
  // Set before the first line, because the table's opening attributes already depend on it:
  // compare this table_start with the one in the page test.
  data_of<GenBatchViewData>(v, v->cls)->one_row_per_line = 1;
  line(v, '-', "text");
  const std::string blank = "doc put_string 153=\"     \" 917=0 1779=1 821=0";
  const std::string open = "doc cell_start 380=\"batch\" 2343='l' 1779=1";
  // The "-" control yields two blank rows and then the text, 3 rows in all. In this mode each line
  // closes its own cell and row, while the table stays open for the next line.
  const std::vector<std::string> want = {
      "doc table_start 380=\"Batch\" 673=0 679=\"none\"",
      "doc row_start", open, blank, "doc cell_end", "doc row_end",
      "doc row_start", open, blank, "doc cell_end", "doc row_end",
      "doc row_start", open, "doc put_string 153=\"text\" 917=0 1779=0 396=-1 821=0", "doc cell_end",
      "doc row_end",
  };
  EXPECT_EQ(events(), want);
  events().clear();
  // This control is the letter O, and it puts one blank row before the text where "-" puts two.
  // The trace was emptied above, so the count covers this line alone.
  line(v, 'O', "x");
  EXPECT_EQ(std::count(events().begin(), events().end(), blank), 1);
}

TEST_F(Views, TheNullViewHandsTheDocumentAndAdapterToTheDataAndTakesThemBack) {
  Object* target = nullptr;
  ASSERT_EQ(host_new_inst("base", "object", &target, nullptr), 0);
  made_.push_back(target);
  Object* v = view("null_view");
  ASSERT_NE(v, nullptr);
  // Setup takes the data object from here, so it has to be filled in first. Setup then registers a
  // dependency on that object, and deleting the view removes it again. None of this reaches the
  // document, hence the empty trace.
  data_of<ViewData>(v, v->cls)->interface_copy.data = target;
  ASSERT_EQ(send(v, sel::setup), 0);
  EXPECT_TRUE(host_has_dependents(target));
  host_delete(v);
  std::erase(made_, v);
  EXPECT_FALSE(host_has_dependents(target));
  EXPECT_TRUE(events().empty());
}

// The reverse order of the test above. Deleting the data object must clear the view's reference to
// it, or the view's own delete would reach into freed memory. The target is not added to made_,
// because the test deletes it itself.
TEST_F(Views, ANullViewWhoseDataWentFirstLeavesItAlone) {
  Object* target = nullptr;
  ASSERT_EQ(host_new_inst("base", "object", &target, nullptr), 0);
  Object* v = view("null_view");
  ASSERT_NE(v, nullptr);
  data_of<ViewData>(v, v->cls)->interface_copy.data = target;
  ASSERT_EQ(send(v, sel::setup), 0);
  host_delete(target);
  EXPECT_EQ(data_of<GenNullViewData>(v, v->cls)->data_ref.object, nullptr);
  host_delete(v);
  std::erase(made_, v);
}

// ---- the allocation-failure loop ----

struct LoopEnv : AdapterWorld {
  // Builds the world that the three cases share. The classes are registered before start() for the
  // same reason as in the fixture. The single tree line has a continuation, so the allocations for
  // a main line and for a continued one are both exercised.
  LoopEnv() {
    add_view_classes();
    start();
    tree_lines() = {{"Y", "a", {"b"}}};
    adapter_object = adapter("tvw");
    EXPECT_EQ(present(adapter_object, {item_text(attr::style, "Plain")}), 0);
    EXPECT_EQ(host_new_inst("base", "object", &target, nullptr), 0);
    made_.push_back(target);
  }
  ~LoopEnv() { stop(); }
  Object* adapter_object = nullptr;
  Object* target = nullptr;
};

// Sets by hand the two links that the views need before their first message. It cannot fail, so
// the callers ignore its status.
Status attached(LoopEnv& e, Object* v) {
  data_of<ViewData>(v, v->cls)->adapter = e.adapter_object;
  data_of<ViewData>(v, v->cls)->interface_copy.data = e.target;
  return 0;
}

// Gives a view one complete delivery. The status of process_data is passed back, so a failed
// allocation in the fake root or in the view shows up as the result of the case.
Status tree_life(LoopEnv& e) {
  return object_life("tvw", "tree_view", {}, [&e](Object* v) {
    attached(e, v);
    int root = 1;
    AttributeItem delivery[] = {item_ptr(0, &root), item_i32(0, 0), item_i32(0, 0)};
    return send(v, sel::process_data, std::span<AttributeItem>(delivery));
  });
}

Status batch_life(LoopEnv& e) {
  return object_life("tvw", "batch_view", {}, [&e](Object* v) {
    attached(e, v);
    // Static, so that line_text still points at live memory after the callback returns. The 4 is
    // the length of "text".
    static ListingLine listing{4, "text"};
    Status s = send(v, sel::setup);
    auto* d = data_of<GenBatchViewData>(v, v->cls);
    // This control makes the view write blank lines as well as the text, which takes the longer
    // path through format_row.
    d->batch.control = '-';
    d->batch.line_text = reinterpret_cast<const uint8_t*>(listing.text);
    // A failed setup is returned as it is, and no line is sent to a view that was only partly set
    // up.
    return failed(s) ? s : send(v, sel::format_row);
  });
}

// Setup is the whole working life of this view: it registers with the data object and has no lines
// to write.
Status null_life(LoopEnv& e) {
  return object_life("tvw", "null_view", {}, [&e](Object* v) {
    attached(e, v);
    return send(v, sel::setup);
  });
}

// Each entry pairs the class under test with the function that runs its life. A new view needs
// such a function and an entry here to be covered by the loop.
const FailureCase<LoopEnv> kLoopCases[] = {
    {"GENDOC.TREE_VIEW", tree_life},
    {"GENDOC.BATCH_VIEW", batch_life},
    {"GENDOC.NULL_VIEW", null_life},
};
YOL_FAILURE_LOOP(ViewsLoop, LoopEnv, kLoopCases);

}  // namespace
