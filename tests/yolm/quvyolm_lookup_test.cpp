// The template compiler's lookup entry: which set-up a class name gets, run
// the way the class system runs a class's second module.
#include <gtest/gtest.h>

#include <string>

#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/include/template_element.h"
#include "yolm/quvyolm.h"

namespace {

class QuvyolmLookup : public ::testing::Test {
 protected:
  void TearDown() override { host_classes_reset(); }

  // Runs the entry for a class name on a fresh class under construction.
  Status request(const std::string& name, ClassRecord** cls) {
    static const char* const modules[] = {"PROBE   ", "QUVYOLM "};
    static constexpr Method declared[] = {{sel::persist, nullptr, Bind::declared, 1},
                                          {sel::persist_yourself, nullptr, Bind::declared, 1}};
    names_.push_back("PROBE" + std::to_string(names_.size()));
    ClassRequest r{};
    r.class_name = name.data();
    r.class_length = size32(name.size());
    r.package_name = "template";
    r.package_length = 8;
    ClassSpec spec{"TEMPLATE", names_.back().c_str(), nullptr, modules};
    EXPECT_EQ(describe_class(&r, spec, declared), 0);
    *cls = r.result;
    ClassRequest* rp = &r;
    return quvyolm(1, &rp);
  }

  // The routine bound to a selector at the class's own level, or null.
  static MethodFn bound(const ClassRecord* cls, int32_t selector) {
    for (MethodEntry* e = cls->buckets[selector & cls->hash_mask]; e; e = e->next)
      if (e->selector == selector) return e->callable ? e->callable->code : nullptr;
    return nullptr;
  }

  std::vector<std::string> names_;
};

TEST_F(QuvyolmLookup, TitleHeaderAndFooterInAnyCaseGetTheTitleSetUp) {
  ClassRecord* title = nullptr;
  ASSERT_EQ(request("title", &title), 0);
  const MethodFn title_persist = bound(title, sel::persist_yourself);
  ASSERT_NE(title_persist, nullptr);
  EXPECT_EQ(bound(title, sel::persist), nullptr);

  for (const char* name : {"header", "HEADER", "HeAdEr", "footer", "Title"}) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(request(name, &cls), 0) << name;
    EXPECT_EQ(bound(cls, sel::persist_yourself), title_persist) << name;
  }
}

TEST_F(QuvyolmLookup, EachClassGetsItsOwnMethods) {
  ClassRecord* base = nullptr;
  ClassRecord* column = nullptr;
  ClassRecord* table = nullptr;
  ClassRecord* title = nullptr;
  ClassRecord* style = nullptr;
  ClassRecord* event = nullptr;
  ASSERT_EQ(request("TEMPLATE", &base), 0);
  ASSERT_EQ(request("column", &column), 0);
  ASSERT_EQ(request("Table", &table), 0);
  ASSERT_EQ(request("title", &title), 0);
  ASSERT_EQ(request("style", &style), 0);
  ASSERT_EQ(request("Event", &event), 0);
  EXPECT_NE(bound(event, sel::print_cmd), nullptr);
  EXPECT_NE(bound(base, sel::persist), nullptr);
  EXPECT_EQ(bound(column, sel::persist), nullptr);
  const MethodFn writers[] = {bound(base, sel::persist_yourself), bound(column, sel::persist_yourself),
                              bound(table, sel::persist_yourself), bound(title, sel::persist_yourself),
                              bound(style, sel::persist_yourself), bound(event, sel::persist_yourself)};
  for (size_t i = 0; i < std::size(writers); ++i) {
    ASSERT_NE(writers[i], nullptr);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(writers[i], writers[j]) << i << " " << j;
  }
}

TEST_F(QuvyolmLookup, OtherNamesAreClassesNotFound) {
  // One letter more or less, and a title alias of the main module only.
  for (const char* name : {"headers", "heade", "note", "trees", "events", ""}) {
    ClassRecord* cls = nullptr;
    EXPECT_TRUE(status_is(request(name, &cls), st::class_not_found)) << name;
    EXPECT_EQ(bound(cls, sel::persist_yourself), nullptr) << name;
  }
  ClassRecord* cls = nullptr;
  EXPECT_EQ(request("Tree", &cls), 0);
  request("headers", &cls);
  EXPECT_EQ(host_status_text(st::class_not_found), "Class headers was not found in module QUVYOLM.");
}

TEST_F(QuvyolmLookup, InitialisationAndRequestsWithoutAClassUnderConstruction) {
  EXPECT_EQ(quvyolm(0, nullptr), 0);
  ClassRequest r{};
  r.class_name = "title";
  r.class_length = 5;
  ClassRequest* rp = &r;
  EXPECT_EQ(quvyolm(0, &rp), 0);
  EXPECT_EQ(r.bound, 0);  // flag 0 leaves the request alone
  // Called as a first module: there is no class to add methods to.
  EXPECT_TRUE(status_is(quvyolm(1, &rp), st::class_not_found));
  EXPECT_EQ(r.result, nullptr);
  EXPECT_TRUE(status_is(quvyolm(1, nullptr), st::class_not_found));
}

}  // namespace
