// The listings of stored output: print_scalars lists what the stored object
// writes into its listing, then the entry's path; the listing is the one
// factoid of the document's template, made for each call and broadcast
// through an output manager. print_bygroups lists the by-group values stored
// with the output of an entry or a walked directory.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bygroup_store.h"
#include "host/core/narrowing.h"
#include "host/formats/formats.h"
#include "listing_recorder.h"
#include "tree_fixture.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

// What listings were made, with what, and what they were given.
struct Listing {
  std::string template_name, name, label;
  std::vector<std::pair<std::string, std::string>> facts;  // label, value
  int32_t terms = 0;
};
std::vector<Listing>& listings() {
  static std::vector<Listing> l;
  return l;
}
Object*& listing_strings() {
  static Object* s = nullptr;
  return s;
}

std::string text_of(const AttributeItem& it) {
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type != ty::handle || !it.v.ptr) return {};
  return yolgstr_copy(listing_strings(), static_cast<StringHandle>(it.v.ptr));
}

Status listing_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Listing l;
  for (const AttributeItem& it : Items(n, items)) {
    if (it.id == attr::template_name) l.template_name = text_of(it);
    if (it.id == attr::name) l.name = text_of(it);
    if (it.id == attr::header_text) l.label = text_of(it);
  }
  listings().push_back(l);
  // The object itself is a plain one: the listing's items are only written down.
  std::vector<AttributeItem> plain;
  for (const AttributeItem& it : Items(n, items))
    if (it.id != attr::template_name && it.id != attr::name && it.id != attr::label && it.id != attr::separator)
      plain.push_back(it);
  Status s = call_fixed(self, ctx->parent, sel::new_, size32(plain.size()), plain.data());
  items[0] = plain[0];
  return s;
}
Status listing_add(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Items in(n, items);
  const AttributeItem* label = in.find(attr::label);
  const AttributeItem* value = in.find(attr::scalar_value);
  listings().back().facts.push_back({label ? text_of(*label) : "", value ? text_of(*value) : ""});
  return 0;
}
Status listing_term(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++listings().back().terms;
  return 0;
}

// A stored object that writes its value into a listing as the scalar
// "value", and nothing when its value is 0.
Status scalared_print(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  ClassRecord* stored = nullptr;
  if (n < 1 || failed(host_find_class("test", "stored", &stored))) return st::bad_item;
  const int32_t value = data_of<StoredData>(self, stored)->value;
  (void)ctx;
  if (value == 0) return 0;
  return send(items[0].v.obj, sel::add, item_text(attr::label, "value"),
              item_text(attr::scalar_value, std::to_string(value)));
}

class DocstoreListings : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    listings().clear();
    listing_strings() = strings_;
    testing_support::add_test_class({"TEST", "SCALARED", "TEST.STORED", sizeof(StoredData),
                                     {{sel::print_scalars, scalared_print, 1}}, {}});
    testing_support::add_test_class({"YOL", "FACTOID", "BASE.OBJECT", 16,
                                     {{sel::new_, listing_new, 0}, {sel::add, listing_add, 1},
                                      {sel::term, listing_term, 1}},
                                     {}});
    // The procedure's manager, which a listing's manager is another use of.
    ASSERT_EQ(host_new_inst("YOL", "Manager", &principal_, nullptr), 0);
  }
  void TearDown() override {
    // The manager goes last: the task's strings, which the document uses, go with it.
    for (Object* o : made_) host_delete(o);
    made_.clear();
    if (d_) {
      EXPECT_EQ(release(d_), 0);
    }
    d_ = nullptr;
    if (principal_) host_delete(principal_);
    TreeTest::TearDown();
  }
  Object* principal_ = nullptr;

  // An output entry at `path` storing a TEST.SCALARED object of `value`.
  Status scalared(const char* path, int32_t value) {
    if (Status s = make(path, 2, 1, {}); failed(s)) return s;
    Object* o = nullptr;
    if (Status s = host_new_inst("test", "scalared", &o, nullptr); failed(s)) return s;
    ClassRecord* stored = nullptr;
    EXPECT_EQ(host_find_class("test", "stored", &stored), 0);
    data_of<StoredData>(o, stored)->value = value;
    made_.push_back(o);
    AttributeItem store[] = {item_text(attr::positional, path), item_obj(attr::positional, o)};
    return send(d_, sel::make_output, std::span<AttributeItem>(store));
  }
};

TEST_F(DocstoreListings, StoredScalarsAreListedWithTheEntrysPath) {
  ASSERT_EQ(dir("\\D"), 0) << log_;
  ASSERT_EQ(scalared("\\D\\Full", 42), 0) << log_;
  ASSERT_EQ(scalared("\\Empty", 0), 0) << log_;
  const std::string document = name_of(d_);
  const struct {
    const char* path;
    std::vector<std::pair<std::string, std::string>> facts;
  } cases[] = {
      {"\\D\\Full", {{"value", "42"}, {"pathname", document + "\\D\\Full"}}},
      // An object without scalars still lists the path.
      {"\\Empty", {{"pathname", document + "\\Empty"}}},
  };
  for (const auto& c : cases) {
    listings().clear();
    ASSERT_EQ(send(d_, sel::print_scalars, item_text(attr::positional, c.path)), 0) << c.path << log_;
    ASSERT_EQ(listings().size(), 1u) << c.path;
    const Listing& l = listings().front();
    EXPECT_EQ(l.template_name, "Base.Document.Dynamics");
    EXPECT_EQ(l.name, "Dynamics");
    EXPECT_EQ(l.label, "Stored Scalars");
    EXPECT_EQ(l.facts, c.facts) << c.path;
    EXPECT_EQ(l.terms, 1) << c.path;
  }
  // Nothing stays open: the document can still be changed.
  EXPECT_EQ(dir("\\After"), 0) << log_;
}

TEST_F(DocstoreListings, OnlyAStoredOutputHasScalarsToList) {
  ASSERT_EQ(dir("\\D"), 0) << log_;
  for (const char* path : {"\\D", "\\Nowhere"}) {
    EXPECT_TRUE(failed(send(d_, sel::print_scalars, item_text(attr::positional, path)))) << path;
    EXPECT_TRUE(listings().empty()) << path;
  }
  EXPECT_EQ(send(d_, sel::print_scalars, item_text(attr::positional, "\\D")), st::make(0x801221BBu));
  EXPECT_EQ(dir("\\After"), 0) << log_;
}

}  // namespace
}  // namespace document_test

// The by-group listings: print_bygroups through a recording output manager,
// which writes down each listing it is given (its template, name, label,
// scalars and columns) and reads the listing's rows as a reader of its data
// object.
namespace document_test {
namespace {

class DocstoreBygroupListings : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    by_recording() = ByRecording{};
    by_recording().strings = strings_;
    install_listing_recorder();
    IsHandle s = open_store("WORK.TREE", is_access::update);
    meta_ = store_by_description(d_, strings_, s);
    other_ = store_by_description(d_, strings_, s);
    xysclos(s, 0);
    ASSERT_GT(meta_, 0);
    ASSERT_GT(other_, 0);
  }
  void TearDown() override {
    release_listing_recorder();
    TreeTest::TearDown();
  }
  int32_t values(double x, const std::string& g) {
    IsHandle s = open_store("WORK.TREE", is_access::update);
    const int32_t n = store_by_values(s, x, g);
    xysclos(s, 0);
    return n;
  }
  // An output entry whose object keeps the by-group values `buffers` of
  // description `meta` (0: none).
  Status output(const std::string& path, int32_t buffers, int32_t meta) {
    if (Status s = make(path, 2, 1, {}); failed(s)) return s;
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_obj(attr::positional, stored(1))};
    if (buffers) {
      items.push_back(item_i32(attr::bygroup_buffers, buffers));
      items.push_back(item_i32(attr::bygroup_meta, meta));
    }
    return send(d_, sel::make_output, std::span<AttributeItem>(items));
  }
  Status list(const char* path, std::vector<AttributeItem> options = {}) {
    by_recording().listings.clear();
    std::vector<AttributeItem> items = {item_text(attr::positional, path)};
    items.insert(items.end(), options.begin(), options.end());
    return send(d_, sel::print_bygroups, std::span<AttributeItem>(items));
  }
  static std::vector<std::string> scalar_texts(const ByListing& l) {
    std::vector<std::string> out;
    for (const auto& [k, v] : l.scalars) out.push_back(k + "=" + v);
    return out;
  }
  int32_t meta_ = 0, other_ = 0;
};

TEST_F(DocstoreBygroupListings, AnOutputEntryIsOneRowWithoutAPath) {
  ASSERT_EQ(dir("\\D"), 0) << log_;
  ASSERT_EQ(output("\\D\\A", values(1.5, "Ab"), meta_), 0) << log_;
  ASSERT_EQ(list("\\D\\A"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 1u);
  const ByListing& l = by_recording().listings[0];
  EXPECT_EQ(l.template_name, "Base.Document.Bygroups");
  EXPECT_EQ(l.name, "Bygroups");
  EXPECT_EQ(l.label, "By-Group Values");
  EXPECT_EQ(scalar_texts(l), (std::vector<std::string>{"pathname=" + name_of(d_) + "\\D\\A", "order=Insertion",
                                                       "levels=All"}));
  EXPECT_EQ(l.columns, (std::vector<std::string>{"Type/", "x/_numvar_", "g/_charvar_"}));
  EXPECT_EQ(l.rows, (std::vector<std::string>{"Output|1.5|Ab"}));
  EXPECT_TRUE(l.ended);
  // An output without a by-group lists nothing.
  ASSERT_EQ(output("\\D\\None", 0, 0), 0) << log_;
  ASSERT_EQ(list("\\D\\None"), 0) << log_;
  EXPECT_TRUE(by_recording().listings.empty());
}

// A walk: entries sharing the values listed before add no row, an entry
// without a by-group none, a new description a new listing; at depth 0 the
// headings are name and copy number and "levels" is 1.
TEST_F(DocstoreBygroupListings, ADirectoryListsEachValueSetOnceByDescription) {
  const int32_t first = values(1, "A");
  ASSERT_EQ(output("\\A", first, meta_), 0) << log_;
  ASSERT_EQ(output("\\B", first, meta_), 0) << log_;
  ASSERT_EQ(output("\\C", 0, 0), 0) << log_;
  ASSERT_EQ(dir("\\D"), 0) << log_;
  ASSERT_EQ(output("\\D\\E", values(2, "B"), meta_), 0) << log_;
  ASSERT_EQ(output("\\F", values(3, "Cdefgh"), other_), 0) << log_;
  ASSERT_EQ(list("\\"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 2u) << log_;
  const ByListing& a = by_recording().listings[0];
  const ByListing& b = by_recording().listings[1];
  EXPECT_EQ(a.columns, (std::vector<std::string>{"Path/", "Type/", "x/_numvar_", "g/_charvar_"}));
  EXPECT_EQ(a.rows, (std::vector<std::string>{"\\A|Output|1|A", "\\D\\E|Output|2|B"}));
  EXPECT_EQ(b.rows, (std::vector<std::string>{"\\F|Output|3|Cdef"}));
  EXPECT_TRUE(a.ended && b.ended);
  EXPECT_EQ(scalar_texts(b), (std::vector<std::string>{"pathname=" + name_of(d_) + "\\", "order=Insertion",
                                                       "levels=All"}));

  ASSERT_EQ(list("\\", {item_i32(attr::depth_limit, 0), item_i32(attr::walk_order, 3)}), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 2u) << log_;
  EXPECT_EQ(by_recording().listings[0].rows, (std::vector<std::string>{"A#1|Output|1|A"}));
  EXPECT_EQ(by_recording().listings[1].rows, (std::vector<std::string>{"F#1|Output|3|Cdef"}));
  EXPECT_EQ(scalar_texts(by_recording().listings[0]),
            (std::vector<std::string>{"pathname=" + name_of(d_) + "\\", "order=Alphabetic", "levels=1"}));
}

// A number described narrower than 8 bytes keeps the leading bytes of its
// value: read back at its width it is the value stored.
TEST_F(DocstoreBygroupListings, ANarrowNumberIsListedAsStored) {
  IsHandle s = open_store("WORK.TREE", is_access::update);
  const int32_t narrow = store_by_description(d_, strings_, s, 4);
  xysclos(s, 0);
  ASSERT_GT(narrow, 0);
  ASSERT_EQ(output("\\N", values(1234.5, "N"), narrow), 0) << log_;
  ASSERT_EQ(list("\\N"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 1u);
  EXPECT_EQ(by_recording().listings[0].rows, (std::vector<std::string>{"Output|1234.5|N"}));
}

TEST_F(DocstoreBygroupListings, WhatCannotBeListedIsRefused) {
  // Values shorter than their description: the listing opened is closed.
  IsHandle s = open_store("WORK.TREE", is_access::update);
  IsHandle m = 0;
  int32_t n = -1;
  ASSERT_EQ(xysopen(s, &m, "_sys_\\_bygroups_\\_buffers_", 26, &n, is_kind::member, is_access::write_new, nullptr), 0);
  ASSERT_EQ(xyswrit(m, "l", int64_t{4}), 0);
  ASSERT_EQ(xyswrit(m, "d", 1.0), 0);
  xysclos(s, 0);
  ASSERT_EQ(output("\\Short", n, meta_), 0) << log_;
  EXPECT_EQ(list("\\Short"), st::short_read);
  ASSERT_EQ(by_recording().listings.size(), 1u);
  EXPECT_TRUE(by_recording().listings[0].rows.empty());
  EXPECT_TRUE(by_recording().listings[0].ended);
  EXPECT_NE(log_.find("Short"), std::string::npos) << log_;
  const struct {
    const char* path;
    std::vector<AttributeItem> options;
  } refused[] = {{"\\Nowhere", {}}, {"\\", {item_i32(attr::walk_order, 4)}}, {"\\", {item_i32(attr::depth_limit, -2)}}};
  for (const auto& r : refused) {
    EXPECT_TRUE(failed(list(r.path, r.options))) << r.path;
    EXPECT_TRUE(by_recording().listings.empty()) << r.path;
  }
  // Nothing stays open: the document can still be changed.
  EXPECT_EQ(dir("\\After"), 0) << log_;
}

}  // namespace
}  // namespace document_test
