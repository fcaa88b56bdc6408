// The listings of stored output: print_scalars lists what the stored object
// writes into its listing, then the entry's path; the listing is the one
// factoid of the document's template, made for each call and broadcast
// through an output manager.
#include "tree_fixture.h"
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
  Status s = call_fixed(self, ctx->parent, sel::new_, static_cast<int32_t>(plain.size()), plain.data());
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
