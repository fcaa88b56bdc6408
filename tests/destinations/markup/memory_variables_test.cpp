// Memory variables found again by a name whose text stands where an earlier
// name's stood: a variable removed and set again, a name buffer holding
// another name, and names in capitals all find the variable they name.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// A removal drops only the hints at the variable removed: the others are
// found through theirs, the removed one is gone, and set again (through the
// same name text) it is the new value that is found.
TEST(MemoryVariables, ARemovalLeavesTheOtherVariablesFound) {
  MemoryVariables m;
  const std::string separator = "cell_separator", style = "cell_style", absent = "never_set";
  m.set(separator, {tval::text, 0, ","});
  m.set(style, {tval::text, 0, "bold"});
  for (int32_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(text_of(m.find(separator)), ",");
    ASSERT_EQ(text_of(m.find(style)), "bold");
    m.remove(separator);
    m.remove(absent);  // removes nothing, drops nothing
    EXPECT_EQ(m.find(separator), nullptr);
    EXPECT_EQ(text_of(m.find(style)), "bold");
    m.set(separator, {tval::text, 0, std::to_string(row)});
    EXPECT_EQ(text_of(m.find(separator)), std::to_string(row));
    m.set(separator, {tval::text, 0, ","});
  }
  EXPECT_EQ(m.size(), 2u);
}

}  // namespace

// A find kept by a statement (its value and the set's version) gives what a
// plain find gives after every kind of change between two runs: a value
// changed in place, a variable removed, made again, made when it was absent,
// the set cleared, and a second set in which the same name means another
// variable.
TEST(MemoryVariables, AKeptFindIsWhatAFindGivesAfterEveryChange) {
  MemoryVariables m, other;
  other.set("sep", {tval::text, 0, "other set"});
  const std::string name = "sep";
  MemoryValue* kept = nullptr;
  uint64_t version = 0;
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* expected;
  };
  const Step steps[] = {
      {"absent", [] {}, "<none>"},
      {"made", [&] { m.set(name, {tval::text, 0, ","}); }, ","},
      {"unchanged", [] {}, ","},
      {"changed in place", [&] { m.set(name, {tval::text, 0, ";"}); }, ";"},
      {"another made", [&] { m.set("x", {tval::text, 0, "x"}); }, ";"},
      {"removed", [&] { m.remove(name); }, "<none>"},
      {"made again", [&] { m.set(name, {tval::text, 0, "again"}); }, "again"},
      {"made a list", [&] { m.collection(name, false, true)->list.push_back({tval::text, 0, "1"}); }, ""},
      {"cleared", [&] { m.clear(); }, "<none>"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(text_of(m.find(name, kept, version)), step.expected);
    EXPECT_EQ(m.find(name, kept, version), m.find(name));
  }
  // The other set's version never matches this one's: its own variable is found.
  EXPECT_EQ(text_of(other.find(name, kept, version)), "other set");
}
