/*
 * Restores templates from hand-built tagged streams and checks the element that results, the
 * messages logged and the calls made to other objects. A test composes a "_def_" member with the
 * stream helpers, stores it beside its string table in a new directory, reopens that for reading
 * and sends `restore` to an element. Names of other templates go to a path manager double, which
 * looks them up in path_calls(), so a test registers its templates there before it restores. That
 * record and leaf_deletes are global, because the class methods are plain functions, and SetUp
 * resets both for each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "support/class_builder.h"
#include "tests/yol/templates/template_fixture.h"
#include "hostcm/tagged_stream.h"

using namespace testing_support;

namespace {

// ---- Doubles ----
// The path manager: `restore` answers the template registered under the name.
struct PathManagerCalls {
  // Keyed by the exact spelling the stream gives. A null entry counts as not found.
  std::map<std::string, Object*> templates;
  std::vector<std::string> names;
  // The id of the cache item in each request, which tells the attribute the template was asked
  // for. It runs parallel to `names`, misses included.
  std::vector<int16_t> cache_ids;
};
PathManagerCalls& path_calls() {
  static PathManagerCalls c;
  return c;
}

Status path_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Items 0 to 3 are the name's handle, the object that resolves it, the cache and the slot for
  // the answer, so a shorter list must be refused before it is indexed.
  if (count < 4) return st::bad_item;
  const std::string name = yolgstr_copy(items[1].v.obj, static_cast<StringHandle>(items[0].v.ptr));
  path_calls().names.push_back(name);
  path_calls().cache_ids.push_back(items[2].id);
  auto it = path_calls().templates.find(name);
  // The slot is written on a miss too, with a null object, and the status is then derived from it.
  items[3] = item_obj(attr::positional, it == path_calls().templates.end() ? nullptr : it->second);
  return items[3].v.obj ? 0 : st::make(0x80122032u);
}

// An object stored with a header: its body is an end tag.
int leaf_deletes = 0;
Status leaf_restore(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  auto* cursor = static_cast<TaggedCursor*>(items[0].v.ptr);
  // Reading moves the caller's own cursor, so the outer reader goes on right behind the leaf's end
  // tag. The callback refuses whatever tag comes before that.
  return read_tagged_object(*cursor, [](int16_t) { return st::stream_unreadable; });
}
Status leaf_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ++leaf_deletes;
  // Counting is all the leaf adds. The deletion itself is left to the parent class, found through
  // the class this method belongs to.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

class TemplateReader : public TemplateTest {
 protected:
  // ---- Streams ----
  static std::string area(uint8_t first) {
    std::string a(kFlagAreaSize, '\0');
    a[0] = static_cast<char>(first);
    return a;
  }
  // The first 58 bytes of every base section.
  static Bytes head(uint8_t flags = 0x60, uint8_t mask = 0x40) {
    Bytes b;
    // Tag 105 carries the flags and 615 the mask of those explicitly set. By default two flags are
    // on and only one of them is in the mask, so a mix-up of the two areas shows.
    b.i16(613).i64(1).i16(105).counted(area(flags)).i16(615).counted(area(mask));
    return b;
  }
  // The text is not in the stream: type 66 gives its index in the directory's string table,
  // followed by the kind that says how the text is to be taken.
  static Bytes& string_item(Bytes& b, int16_t id, int16_t index, int32_t kind) {
    return b.i16(id).i16(66).i16(index).i32(kind);
  }
  static Bytes& int_item(Bytes& b, int16_t id, int32_t value) { return b.i16(id).i16(3).i32(value); }
  // An object header and the body of a leaf: its end tag.
  static Bytes& leaf(Bytes& b) { return b.i16(143).counted("TEST").i16(138).counted("LEAF").i16(614); }

  void SetUp() override {
    TemplateTest::SetUp();
    path_calls() = {};
    leaf_deletes = 0;
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, path_restore}}, {}});
    add_test_class(
        {"TEST", "LEAF", "BASE.OBJECT", 0, {{sel::restore_yourself, leaf_restore}, {sel::delete_, leaf_delete}}, {}});
    // COLUMN and OTHER add no methods or data, so TEMPLATE.TEMPLATE does their reading. COLUMN is
    // what class code -1 in an object entry creates, and OTHER serves as a parent of the wrong
    // class.
    add_test_class({"TEMPLATE", "COLUMN", "TEMPLATE.TEMPLATE", static_cast<int32_t>(sizeof(TemplateData)), {}, {}});
    add_test_class({"TEST", "OTHER", "TEMPLATE.TEMPLATE", static_cast<int32_t>(sizeof(TemplateData)), {}, {}});
    ASSERT_EQ(host_new_inst("test", "paths", &paths_, nullptr), 0);
    ASSERT_EQ(host_new_inst("test", "leaf", &cache_, nullptr), 0);
  }
  void TearDown() override {
    // Parent links are cut before anything is deleted, so no element is left pointing at a
    // template that has already gone. One test even makes a parent point back at its child.
    for (Object* o : made_) template_data(o)->parent = nullptr;
    // This runs leaf_delete as well, so leaf_deletes is meaningful only inside a test body.
    host_delete(cache_);
    host_delete(paths_);
    TemplateTest::TearDown();
  }

  // A template directory holding "_def_" and the strings the indexes name.
  IsHandle directory(const Bytes& def, const std::vector<StringHandle>& strings = {}) {
    // Numbered names ("T1", "T2") keep the directories apart when one test stores several streams.
    const std::string name = "T" + std::to_string(++directories_);
    IsHandle dir = 0;
    EXPECT_EQ(xysopen(store_, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      is_access::write_new, nullptr),
              0);
    StringTable* t = table(dir, tblmode::write);
    // Strings are entered in order because the streams name them by position: strings[0] is index
    // 0, and so on.
    for (StringHandle h : strings) {
      int16_t index = -1;
      EXPECT_EQ(yolsstr(t, h, &index, 0), 0);
    }
    EXPECT_EQ(del_table(t), 0);
    put_member(dir, "_def_", def.b);
    EXPECT_EQ(xysclos(dir, 1), 0);
    // Reopened for reading, since the restore is to see a finished directory.
    EXPECT_EQ(xysopen(store_, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      is_access::read, nullptr),
              0);
    open_.push_back(dir);
    return dir;
  }
  Status restore(Object* e, IsHandle dir, int16_t asked_as = 0) {
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_), item_obj(attr::positional, paths_),
                              item_obj(asked_as, cache_)};
    return send(e, sel::restore, items);
  }
  // Restores a stream into a new element; the element.
  Object* restored(const Bytes& def, const std::vector<StringHandle>& strings, Status* status) {
    // The element is returned even when the restore fails, so that a test can look at what was
    // left in it.
    Object* e = element();
    *status = restore(e, directory(def, strings));
    return e;
  }
  static std::string name_of(const ElementEntry* e) {
    return e ? yolgstr_copy(nullptr, static_cast<StringHandle>(e->item.v.ptr)) : "";
  }

  Object* paths_ = nullptr;
  Object* cache_ = nullptr;
  int directories_ = 0;
};

TEST_F(TemplateReader, MinimalSectionSetsFlagsAndMask) {
  Bytes def = head(0x60, 0x40);
  def.i16(630).i16(0).i16(614);
  Status s = -1;
  Object* e = restored(def, {}, &s);
  ASSERT_EQ(s, 0);
  const TemplateData* d = template_data(e);
  EXPECT_EQ(d->flags[0], 0x60);
  EXPECT_EQ(d->set_mask[0], 0x40);
  const ElementEntry* mask = template_find_attribute(d, attr::set_mask);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->mark, 1);
  // The entry points at the element's own mask area, not at a copy of it.
  EXPECT_EQ(mask->item.v.ptr, static_cast<const void*>(d->set_mask));
  ASSERT_NE(template_find_attribute(d, attr::first_list_attr), nullptr);
  EXPECT_EQ(template_find_attribute(d, attr::first_list_attr)->mark, 1);
  EXPECT_EQ(d->parent, nullptr);
  EXPECT_EQ(log_, "");
}

TEST_F(TemplateReader, DamagedStreamsAreUnreadableAndReportedOnce) {
  struct Case {
    const char* what;
    Bytes def;
  };
  std::vector<Case> cases;
  // The counts that follow 628 must be known before the items of 622 can be read.
  cases.push_back({"622 before 628", int_item(head().i16(622), 801, 1).i16(614)});
  // The count has to be checked against the bytes left in the member, as it fits an int32 but no
  // stream of this size.
  cases.push_back(
      {"count beyond the member", int_item(head().i16(628).i32(0x7FFFFFFF).i32(0).i32(0).i16(622), 801, 1)});
  cases.push_back({"negative count", head().i16(628).i32(-1).i32(0).i32(0).i16(614)});
  // The counts after 628 are attributes, extra items and objects, in that order. Here the second
  // is 0, so a 623 block has nothing it may read.
  cases.push_back({"623 with no extra items counted", head().i16(628).i32(1).i32(0).i32(0).i16(623).i16(614)});
  cases.push_back({"105 larger than the area", head().i16(105).counted(std::string(15, 'x')).i16(614)});
  cases.push_back({"declarations beyond the member", head().i16(1814).i32(1000).i32(0).i32(0).i16(614)});
  // Code 0 announces an object with a header and -1 a column. -7 names no class, even though a
  // well-formed leaf follows.
  cases.push_back({"class code below the table",
                   leaf(head().i16(628).i32(0).i32(0).i32(1).i16(144).i16(0).i16(66).i16(-1).i16(0).i16(-7))});
  cases.push_back({"no end tag", head()});
  for (auto& c : cases) {
    log_.clear();
    Status s = 0;
    restored(c.def, {}, &s);
    EXPECT_EQ(s, st::stream_unreadable) << c.what;
    // Exactly one report: neither silence nor a second message from an outer level will do.
    EXPECT_EQ(logged("ERROR"), 1) << c.what << "\n" << log_;
  }
}

TEST_F(TemplateReader, ObjectsComeBackReversedAttributesAndExtrasInOrder) {
  StringHandle first = handle("first"), second = handle("second"), title = handle("Top");
  Bytes def = head();
  def.i16(628).i32(3).i32(2).i32(2);
  // An object entry: item id 0, type 66, string index 0 ("first"), link flag 1, class code 0. The
  // link flag comes back as the entry's mark.
  def.i16(144).i16(0).i16(66).i16(0).i16(1).i16(0);
  leaf(def);
  def.i16(0).i16(66).i16(1).i16(0).i16(0);
  leaf(def);
  int_item(int_item(def.i16(623), 701, 1), 702, 2);
  string_item(int_item(def.i16(622).i16(801).i16(20).counted("a text"), 802, 5), attr::name, 2, tkind::plain_text);
  def.i16(614);
  Status s = -1;
  Object* e = restored(def, {first, second, title}, &s);
  ASSERT_EQ(s, 0);
  const TemplateData* d = template_data(e);
  ASSERT_NE(d->object_list, nullptr);
  // Each object read is put at the head of the list, so the last one in the stream comes first.
  EXPECT_EQ(name_of(d->object_list), "second");
  EXPECT_EQ(name_of(d->object_list->next), "first");
  EXPECT_EQ(d->object_list->next->mark, 1);
  EXPECT_EQ(d->object_count, 2);
  std::vector<int16_t> ids;
  // Entries read from the stream have mark 0 and precede the marked ones, so the walk stops at the
  // first mark.
  for (const ElementEntry* x = d->attribute_list; x && x->mark == 0; x = x->next) ids.push_back(x->item.id);
  EXPECT_EQ(ids, (std::vector<int16_t>{801, 802, attr::name}));
  ASSERT_NE(d->extra_list, nullptr);
  EXPECT_EQ(d->extra_list->item.id, 701);
  EXPECT_EQ(d->extra_list->next->item.id, 702);
  EXPECT_EQ(d->name, title);
  EXPECT_EQ(get(e, item_of(801, ty::text)).text_view(), "a text");
  EXPECT_NE(exported(e, item_text(attr::positional, "first")), nullptr);
  EXPECT_NE(exported(e, item_text(attr::positional, "second")), nullptr);
  drop(e);  // the objects read from the stream go with the element
  EXPECT_EQ(leaf_deletes, 2);
}

TEST_F(TemplateReader, ChildReadsItsOwnSectionsInThePool) {
  StringHandle child_name = handle("col"), text = handle("in the child");
  Bytes whole = head();
  whole.i16(628).i32(1).i32(0).i32(1);
  // Class code -1 makes a TEMPLATE.COLUMN without any object header, so the child's own section
  // starts directly behind the entry.
  whole.i16(144).i16(0).i16(66).i16(0).i16(0).i16(-1);
  // The child's own section, then the parent's reading goes on.
  whole.i16(613).i64(1).i16(105).counted(area(0)).i16(615).counted(area(0));
  string_item(whole.i16(628).i32(1).i32(0).i32(0).i16(622), 850, 1, tkind::plain_text).i16(614);
  // The child's 614 ends the child only. The outer section then reads the single attribute its own
  // 628 counted, 851 with value 4.
  int_item(whole.i16(622), 851, 4).i16(614);
  Status s = -1;
  Object* e = restored(whole, {child_name, text}, &s);
  ASSERT_EQ(s, 0);
  Object* c = exported(e, item_text(attr::positional, "col"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->cls->layout->name, "TEMPLATE.COLUMN");
  // The child shares the pool of the element that contains it.
  EXPECT_EQ(c->pool, e->pool);
  EXPECT_EQ(template_data(c)->string_manager, manager_);
  // String index 1 in the child's section is looked up in the same table the outer section uses.
  EXPECT_EQ(get(c, item_of(850, ty::handle)).v.ptr, text);
  EXPECT_EQ(get(e, item_of(851, ty::i32)).v.i32, 4);
}

TEST_F(TemplateReader, NamedTemplateBecomesTheParent) {
  Object* base = element();
  ASSERT_EQ(set(base, {item_i32(850, 9), item_i32(851, 7)}), 0);
  path_calls().templates["Base"] = base;
  Bytes def = head();
  def.i16(628).i32(3).i32(0).i32(0).i16(622);
  string_item(def, attr::parent, 0, tkind::names_template);
  // "Missing" is not registered with the path manager. That costs one M44 message but does not
  // fail the restore.
  string_item(def, 860, 1, tkind::names_template);
  int_item(def, 850, 1).i16(614);
  Status s = -1;
  Object* e = restored(def, {handle("Base"), handle("Missing")}, &s);
  ASSERT_EQ(s, 0);
  const TemplateData* d = template_data(e);
  EXPECT_EQ(d->parent, base);
  EXPECT_EQ(path_calls().names, (std::vector<std::string>{"Base", "Missing"}));
  EXPECT_EQ(path_calls().cache_ids, (std::vector<int16_t>{attr::parent, 860}));
  EXPECT_EQ(logged("M44 Missing"), 1);
  // The handle is for "base" while the stream said "Base", so the object is found whatever the
  // case.
  EXPECT_EQ(template_find_object(d, handle("base"))->mark, 1);
  EXPECT_EQ(get(e, item_of(850, ty::i32)).v.i32, 1);  // own hides inherited
  EXPECT_EQ(get(e, item_of(851, ty::i32)).v.i32, 7);
}

TEST_F(TemplateReader, ParentProblemsAreReportedAndTheRestoreSucceeds) {
  struct Case {
    const char* what;
    int32_t kind;
    const char* package;  // the class of the template the name finds
    const char* parent_class;
    bool points_back;  // the parent's own parent is the element
    const char* message;
  } cases[] = {
      {"cycle", tkind::names_template, "template", "template", true, "M190 Top"},
      {"another class", tkind::names_template, "test", "other", false, "M48 Base"},
      {"names nothing", tkind::plain_text, nullptr, nullptr, false, "M186 Base"},
  };
  for (const auto& c : cases) {
    log_.clear();
    Object* e = element();
    Object* base = c.package ? element({}, c.parent_class, c.package) : nullptr;
    // The loop is prepared beforehand: base already has e as its parent, so linking e to base
    // would close the circle e, base, e.
    if (base && c.points_back) template_data(base)->parent = e;
    path_calls().templates["Base"] = base;
    Bytes def = head();
    def.i16(628).i32(2).i32(0).i32(0).i16(622);
    // The name follows the parent reference in the stream, yet the cycle message says "Top", so
    // the parent is checked only after the name has been read.
    string_item(def, attr::parent, 0, c.kind);
    string_item(def, attr::name, 1, tkind::plain_text).i16(614);
    EXPECT_EQ(restore(e, directory(def, {handle("Base"), handle("Top")})), 0) << c.what;
    // A refused parent is left out altogether, while the rest of the element, such as its name, is
    // kept.
    EXPECT_EQ(template_data(e)->parent, nullptr) << c.what;
    EXPECT_EQ(logged(c.message), 1) << c.what << "\n" << log_;
    EXPECT_EQ(logged("ERROR"), 0) << c.what;
    EXPECT_EQ(get(e, item_of(attr::name, ty::handle)).v.ptr, handle("Top")) << c.what;
  }
}

TEST_F(TemplateReader, UnknownTagStillLinksAndIndexes) {
  Object* base = element();
  ASSERT_EQ(set(base, {item_i32(851, 7)}), 0);
  path_calls().templates["Base"] = base;
  Bytes def = head();
  def.i16(628).i32(2).i32(0).i32(0).i16(622);
  string_item(def, attr::parent, 0, tkind::names_template);
  // Tag 4242 comes after both counted attributes, so everything needed for linking has been read
  // by the time the restore fails.
  int_item(def, 850, 1).i16(4242).i16(614);
  Status s = -1;
  Object* e = restored(def, {handle("Base")}, &s);
  EXPECT_EQ(s, st::stream_unreadable);
  // The failure is returned only after the parent has been linked and the attributes indexed: 850
  // answers from the element, 851 through the parent.
  EXPECT_EQ(template_data(e)->parent, base);
  EXPECT_EQ(get(e, item_of(850, ty::i32)).v.i32, 1);
  EXPECT_EQ(get(e, item_of(851, ty::i32)).v.i32, 7);
  // Unlike the damaged streams above, an unknown tag gives the status without an ERROR message.
  EXPECT_EQ(logged("ERROR"), 0);
}

TEST_F(TemplateReader, DeclarationsAreKeptOnlyForEditing) {
  // The order matters: the trace bit is switched on in the second round and stays on until the
  // loop is over.
  for (bool editing : {false, true}) {
    if (editing) write_trace_word(&block_->trace_mask, block_->trace_mask | trace::edit_restore);
    Bytes def = head();
    // The counts 1, 0 and 2 give the lengths of three lists. Pairs of name and text indexes
    // follow: (0,1) for the first list, (2,1) and (3,1) for the third.
    def.i16(1814).i32(1).i32(0).i32(2).i16(0).i16(1).i16(2).i16(1).i16(3).i16(1).i16(614);
    Status s = -1;
    Object* e = restored(def, {handle("dyn"), handle("text"), handle("n1"), handle("n2")}, &s);
    ASSERT_EQ(s, 0) << editing;
    const Declarations* decl = template_data(e)->declarations;
    if (!editing) {
      // Without the editing bit the pairs are read past but not kept, and the restore still
      // succeeds.
      EXPECT_EQ(decl, nullptr);
      continue;
    }
    ASSERT_NE(decl, nullptr);
    ASSERT_NE(decl->lists[0], nullptr);
    EXPECT_EQ(decl->lists[0]->name, handle("dyn"));
    EXPECT_EQ(decl->lists[0]->text, handle("text"));
    EXPECT_EQ(decl->lists[1], nullptr);
    ASSERT_NE(decl->lists[2], nullptr);
    EXPECT_EQ(decl->lists[2]->name, handle("n2"));  // the pair read last heads the list
    EXPECT_EQ(decl->lists[2]->next->name, handle("n1"));
  }
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::edit_restore);
}

}  // namespace
