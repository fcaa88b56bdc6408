// Memory variables found again by a name whose text stands where an earlier
// name's stood: a variable removed and set again, a name buffer holding
// another name, and names in capitals all find the variable they name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "destinations/markup/interpreter/memory_variables.h"

namespace {

std::string text_of(const MemoryValue* v) { return v ? v->entry.text : "<none>"; }

TEST(MemoryVariables, ANameFoundAgainIsTheVariableItNamesNow) {
  MemoryVariables m;
  m.set("cell_separator", {tval::text, 0, ","});
  m.set("other", {tval::text, 0, "o"});
  char name[32];
  const auto named = [&](const char* text) {
    std::strcpy(name, text);
    return m.find(std::string_view(name, std::strlen(text)));
  };
  EXPECT_EQ(text_of(named("cell_separator")), ",");
  EXPECT_EQ(text_of(named("cell_separator")), ",");  // found again where it was found
  EXPECT_EQ(text_of(named("other")), "o");            // another name in the same bytes
  EXPECT_EQ(text_of(named("CELL_Separator")), ",");   // capitals
  m.remove("cell_separator");
  EXPECT_EQ(named("cell_separator"), nullptr);
  m.set("cell_separator", {tval::text, 0, ";"});
  EXPECT_EQ(text_of(named("cell_separator")), ";");
  m.clear();
  EXPECT_EQ(named("other"), nullptr);
  m.set("other", {tval::text, 0, "again"});
  EXPECT_EQ(text_of(named("other")), "again");
}

}  // namespace
