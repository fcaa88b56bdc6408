// Every selector and accessor id that any class binds has a name in the
// registry's table, so that no trace line or message shows a bare number.
#include <gtest/gtest.h>

#include <string>

#include "host/classes/host_classes.h"
#include "standins/standins.h"
#include "host/core/ids.h"
#include "yol/core/setups.h"
#include "yolm/quvyolm.h"

namespace {

TEST(BoundSelectors, EveryClassOfEveryModuleBindsOnlyNamedSelectors) {
  host_classes_reset();
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolm", quvyolm);
  auto classes = host_own_classes();
  for (auto& c : standins_classes()) classes.push_back(c);
  for (auto& c : quvyol_classes()) classes.push_back(c);
  for (const auto& [package, name] : classes) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class(package, name, &cls), 0) << package << "." << name;
  }
  const auto bound = host_bound_selectors();
  EXPECT_GT(bound.size(), 100u) << "the classes were built";
  std::string unnamed;
  for (int32_t s : bound)
    if (!selector_name(s)) unnamed += " " + std::to_string(s);
  EXPECT_EQ(unnamed, "") << "bound without a name in host/core/ids.def";
  std::string unnamed_attributes;
  for (int32_t a : host_bound_accessors())
    if (!attribute_id_name(a)) unnamed_attributes += " " + std::to_string(a);
  EXPECT_EQ(unnamed_attributes, "") << "accessor without an attribute name in host/core/ids.def";
  host_classes_reset();
}

TEST(IdNames, TracesUseTheSystemsNamesAndSelectorsComeBeforeAttributes) {
  EXPECT_STREQ(selector_name(sel::new_), "new");
  EXPECT_STREQ(selector_name(sel::add_string), "add");  // one text, two numbers
  EXPECT_STREQ(selector_name(sel::add), "add");
  EXPECT_STREQ(selector_name(sel::length), "length");          // 289 is a selector here
  EXPECT_STREQ(attribute_id_name(attr::max_length), "max_length");  // and an attribute there
  EXPECT_STREQ(selector_name(attr::class_name), "class_name");      // an accessor's id
  EXPECT_EQ(selector_name(0), nullptr);
  EXPECT_EQ(selector_name(32000), nullptr);
  for (auto table : {selector_names(), attribute_names()})
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].number, table[i].number);
}

}  // namespace
