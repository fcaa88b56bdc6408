// Definitions compiled, stored, restored by the main module's reader, listed
// as source and compiled again: the second store holds the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "listing_fixture.h"

namespace {
using testing_support::ListingTest;

// Takes definitions through a full circle: compile and store, restore, list as source, compile
// that source and store again, then compare the two stores. Equal bytes show that the listing lost
// nothing the store holds. The restore runs with the edit bit set, because the listing needs the
// declarations to compile again.
class DefinitionRoundTrip : public ListingTest {
 protected:
  // The probe template serves only to reach the trace flags through its pointer. The bit is
  // cleared after the restore whatever it was before, so the compile and store steps that follow
  // run without it.
  Object* restored(std::string_view cls, std::string_view name) {
    Object* probe = make("template");
    *template_data(probe)->yol.trace |= kEditRestoreBit;  // declarations are kept for editing only
    Object* r = restore(cls, name);
    *template_data(probe)->yol.trace &= ~kEditRestoreBit;
    return r;
  }
};

TEST_F(DefinitionRoundTrip, SourceOfARestoredDefinitionCompilesToTheSameBytes) {
  struct Case {
    const char* cls;
    const char* text;
  };
  // In the nested definitions each END closes the innermost DEFINE: the first after hx ends the
  // header, the next ends column x.
  const Case cases[] = {
      {"header", "TEXT 'Made by ' who; TEXT2 'rows ' n 8.2; JUST=C TRUNCATE SPACE=1;"},
      {"column", "DYNAMIC v; HEADER=v; COMPUTE AS v * 2 + 1; WIDTH=8 PRINT=OFF FORMAT=8.2;"},
      {"column", "HEADER=Base.Hdr; DATANAME=amount;"},
      {"tree", "STYLE=Data [foreground=red];"},
      {"column", "MVAR m; TRANSLATE _val_ > 1 INTO m, _val_ = . INTO 'none'; CELLSTYLE _val_ < 0 AS Low,"
                 " _val_ > 9 AS Data {BACKGROUND = red};"},
      {"table",
       "MVAR title; DYNAMIC amt;"
       "COLUMN name (sum total) * (x y) z1-z3;"
       "HEADER 'Sales' title h; FOOTER 'End';"
       "DEFINE HEADER h; TEXT 'Sub'; END;"
       "DEFINE COLUMN total; HEADER='Total'; COMPUTE AS amt * 2; END;"
       "DEFINE COLUMN spare / NOLIST; GENERIC; END;"
       "DEFINE COLUMN x; DEFINE HEADER hx; TEXT amt; END; HEADER=hx; END;"
       "CENTER=OFF PANELS=2 SUMMARY='s';"},
      {"style",
       "STYLE Cell FROM Container 'cells' / BACKGROUND = light blue CELLWIDTH = 2cm JUST = C;"
       "STYLE Data FROM Cell / FONT = ('Arial', 10pt, bold italic) FOREGROUND = #0A0B0C;"
       "REPLACE Header FROM Data / BORDERWIDTH = * PRETEXT = 'x''y';"},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The counter moves on only in the second name, so both names of a case share a number: first0
    // with second0, then first1 with second1.
    const std::string first = "first" + std::to_string(n), second = "second" + std::to_string(n++);
    ParseControl control{};
    Object* t = define(c.cls, c.text, &control);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(control.state, parse_state::ok) << log_;
    ASSERT_EQ(persist(t, first), 0);
    Object* r = restored(c.cls, first);
    ASSERT_NE(r, nullptr);
    const std::string source = statements(r);
    // The same control is used again; define overwrites it with the result of this second parse.
    Object* again = define(c.cls, source, &control);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(control.state, parse_state::ok) << source << log_;
    ASSERT_EQ(persist(again, second), 0);
    EXPECT_EQ(stored(second), stored(first)) << source;
    EXPECT_EQ(stored(second, "_strings_"), stored(first, "_strings_")) << source;
  }
}
}  // namespace
