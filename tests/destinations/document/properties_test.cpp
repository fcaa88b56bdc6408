// properties: each entry kind described as asked, a link by itself, and the
// entry alone answering whether it is there.
#include <cstring>

#include "host/core/options.h"
#include "tree_fixture.h"

namespace document_test {
namespace {

using DocstoreProperties = TreeTest;

struct Described {
  Status status = 0;
  doc_entry_ext header{};
  std::string label, path, target;
  double size = -1;
  int32_t uses = -1, object = -1, hidden = -1, system = -1;
};

Described describe(Object* d, const std::string& entry) {
  AttributeItem items[] = {item_text(attr::positional, entry),   item_of(attr::entry_info, ty::pointer),
                           item_of(attr::label, ty::text),       item_of(attr::path, ty::text),
                           item_of(attr::link_target_text, ty::text), item_of(attr::node_size, ty::dbl),
                           item_of(attr::entry_use_count, ty::i32),   item_of(attr::stored_object, ty::i32),
                           item_of(attr::entry_hidden, ty::flag),     item_of(attr::entry_system, ty::flag)};
  Described r;
  r.status = send(d, sel::properties, std::span<AttributeItem>(items));
  if (failed(r.status)) return r;
  decode_doc_entry_ext(static_cast<const uint8_t*>(items[1].v.ptr), &r.header);
  r.label = std::string(items[2].text_view());
  r.path = std::string(items[3].text_view());
  r.target = std::string(items[4].text_view());
  r.size = items[5].v.d;
  r.uses = items[6].v.i32;
  r.object = items[7].v.i32;
  r.hidden = items[8].p.flag;
  r.system = items[9].p.flag;
  return r;
}

TEST_F(DocstoreProperties, EachKindOfEntryIsDescribed) {
  ASSERT_EQ(dir("\\D", {item_text(attr::label, "Reports")}), 0);
  ASSERT_EQ(output("\\D\\Out"), 0) << log_;
  link("WORK.TREE", "L", "Work.Other", "\\T\\U");
  link("WORK.TREE", "Same", "", "\\D");

  const Described d = describe(d_, "\\D");
  ASSERT_EQ(d.status, 0) << log_;
  EXPECT_EQ(d.header.type_flags, 1);
  EXPECT_EQ(d.label, "Reports");
  EXPECT_EQ(d.path, "\\D");
  EXPECT_EQ(d.target, "");
  EXPECT_EQ(d.object, 0);
  EXPECT_EQ(d.hidden, 0);
  EXPECT_EQ(d.system, 0);

  const Described o = describe(d_, "\\D\\Out");
  ASSERT_EQ(o.status, 0) << log_;
  EXPECT_EQ(o.header.type_flags, 2);
  EXPECT_EQ(o.object, o.header.keys[0]);
  EXPECT_GT(o.object, 0);
  EXPECT_GT(o.size, 0);  // the stored object's bytes

  // A link is described itself, never followed (its target need not exist).
  const Described l = describe(d_, "\\L");
  ASSERT_EQ(l.status, 0) << log_;
  EXPECT_EQ(l.header.type_flags, 4);
  EXPECT_EQ(l.target, "\\Work.Other\\T\\U");
  EXPECT_EQ(describe(d_, "\\Same").target, "\\D");
}

TEST_F(DocstoreProperties, TheEntryAloneAnswersWhetherItIsThere) {
  ASSERT_EQ(dir("\\D"), 0);
  EXPECT_EQ(send(d_, sel::properties, item_text(attr::positional, "\\D")), 0);
  EXPECT_EQ(send(d_, sel::properties, item_text(attr::positional, "\\Missing")), st::make(0x80122163u)) << log_;
}

TEST_F(DocstoreProperties, GenericSizesAreZero) {
  ASSERT_EQ(output("\\Out"), 0) << log_;
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  const Described o = describe(d_, "\\Out");
  host_options_reset();
  ASSERT_EQ(o.status, 0) << log_;
  EXPECT_EQ(o.size, 0);
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

using DocstoreTotals = TreeTest;

double asked(Object* d, const std::string& entry, int16_t id) {
  AttributeItem items[] = {item_text(attr::positional, entry), item_of(id, ty::dbl)};
  EXPECT_EQ(send(d, sel::properties, std::span<AttributeItem>(items)), 0) << entry;
  return items[1].v.d;
}

// The total size of a directory is the sum of the outputs below it at any
// depth; an output's total is its own size, measured even under GENERIC,
// while a directory's total comes from sizes the walk reports as 0 then.
TEST_F(DocstoreTotals, ADirectoryTotalsTheOutputsBelowIt) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(output("\\D\\O1"), 0) << log_;
  ASSERT_EQ(dir("\\D\\S"), 0);
  ASSERT_EQ(output("\\D\\S\\O2"), 0) << log_;
  const double one = asked(d_, "\\D\\O1", attr::node_size), two = asked(d_, "\\D\\S\\O2", attr::node_size);
  ASSERT_GT(one, 0);
  EXPECT_EQ(asked(d_, "\\D", attr::total_size), one + two);
  EXPECT_EQ(asked(d_, "\\D\\S", attr::total_size), two);
  EXPECT_EQ(asked(d_, "\\D\\O1", attr::total_size), one);
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  EXPECT_EQ(asked(d_, "\\D", attr::total_size), 0);
  EXPECT_EQ(asked(d_, "\\D\\O1", attr::total_size), one);
  host_options_reset();
}

// An entry that is no output has no template name to give; the store's own
// integer is 0.
TEST_F(DocstoreTotals, TemplateNameAndStoreIntegerOfOtherEntries) {
  ASSERT_EQ(dir("\\D"), 0);
  AttributeItem items[] = {item_text(attr::positional, "\\D"), item_of(attr::template_name, ty::text),
                           item_i32(attr::store_integer, -1)};
  ASSERT_EQ(send(d_, sel::properties, std::span<AttributeItem>(items)), 0) << log_;
  EXPECT_EQ(items[1].type, ty::text);
  EXPECT_EQ(items[1].text_view(), "");
  EXPECT_EQ(items[2].v.i32, 0);
}

}  // namespace
}  // namespace document_test
