// The base compile side through the tree grammar: each statement's attribute,
// binding or message, and the pure-link test.
#include <gtest/gtest.h>

#include "compile_fixture.h"

namespace {
using testing_support::CompileTest;

// Statements are compiled on a tree template, and the result is read directly from its attribute
// entries, flag areas and bindings, or through messages sent to it.
class TemplateCompile : public CompileTest {};

struct Case {
  const char* text;
  int16_t id;          // attribute looked at (0: none)
  const char* want;    // the value as text: a byte, a number, a text, "bind:NAME", "flag:1"/"flag:0", "" unset
  const char* logged;  // a piece of the log, or null
  bool failed = false; // the parse state ends at 2
};

TEST_F(TemplateCompile, StatementsSetTheirAttributes) {
  // Justifications are stored as one upper-case letter, so 'r' gives R and middle gives M.
  // FORMAT=5.8 is dropped with a message because the width 5 is less than the 8 decimals, yet the
  // parse does not fail. The rows with id 0 are about the message and the parse state alone.
  const Case cases[] = {
      {"JUST=LEFT;", 273, "L", nullptr},
      {"JUST='r';", 273, "R", nullptr},
      {"VJUST=middle;", 274, "M", nullptr},
      {"LHS='y = ' CONNECTOR='*';", 363, "y = ", nullptr},
      {"REPEAT=3;", 576, "3", nullptr},
      {"TYPE=EQUATION;", 103, "EQUATION", nullptr},
      {"MVAR v; TYPE=v;", 103, "bind1:544", nullptr},
      {"FORMAT=8.2;", 269, "8.2", nullptr},
      {"FORMAT=5.8;", 269, "", "less than its decimals"},
      {"LHS=nothing;", 363, "", "nothing is not a declared variable (DYNAMIC/MVAR/NMVAR)", true},
      {"MVAR a; DYNAMIC a;", 0, "", "a is declared or used as another kind already", true},
      {"DEFINE column c; END;", 0, "", "cannot hold nested definitions", true},
      {"STYLE=Data [color=red];", 0, "", "found \"color\"", true},
      {"LHS 'x';", 0, "", "Syntax error at line 1 column 5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log_.clear();
    ParseControl control{};
    Object* t = define("tree", c.text, &control);
    ASSERT_NE(t, nullptr);
    if (c.id) {
      const ElementEntry* e = attribute(t, c.id);
      // The stored type decides how the value is turned into text. A value bound to a variable is
      // stored as a list, and its text is "bind1:" with the id of the first item, so TYPE=v with
      // MVAR v reads "bind1:544". An absent attribute gives an empty string.
      std::string got = !e ? "" : e->item.type == ty::byte ? std::string(1, static_cast<char>(e->item.v.b))
                              : e->item.type == ty::i32  ? std::to_string(e->item.v.i32)
                              : e->item.type == ty::handle ? text_of(e)
                              : e->item.type == ty::list ? "bind1:" + std::to_string(e->item.p.items[0].id)
                                                         : "type";
      EXPECT_EQ(got, c.want);
    }
    if (c.logged) {
      EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    }
    EXPECT_EQ(control.state == parse_state::failed, c.failed) << log_;
  }
}

TEST_F(TemplateCompile, BooleanOptionsAndTheirBindings) {
  // Two bit areas work together: flags holds the value and set_mask records that the option was
  // given at all.
  const int32_t bit = 60;  // COMPRESS_BLANKS
  Object* on = define("tree", "COMPRESS_BLANKS;");
  Object* off = define("tree", "COMPRESS_BLANKS=OFF;");
  Object* bound = define("tree", "MVAR m; COMPRESS_BLANKS=m;");
  Object* undefined = define("tree", "COMPRESS_BLANKS=_UNDEF_;");
  ASSERT_TRUE(on && off && bound && undefined);
  EXPECT_TRUE(flag_bit(template_data(on)->flags, bit));
  EXPECT_TRUE(flag_bit(template_data(on)->set_mask, bit));
  EXPECT_FALSE(flag_bit(template_data(off)->flags, bit));
  // The mask bit is what tells an explicit OFF from an option that was never mentioned, since the
  // value bit is clear in both cases.
  EXPECT_TRUE(flag_bit(template_data(off)->set_mask, bit));
  // An option bound to a variable keeps the variable's name in a binding entry, under the same id
  // 544 that a bound attribute uses for an MVAR.
  const ElementEntry* b = binding(bound, 634);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->inline_area.nested.id, 544);
  EXPECT_EQ(text(static_cast<StringHandle>(b->inline_area.nested.v.ptr)), "m");
  // The value _UNDEF_ also leaves a binding, but one with id 0 and no name. The entry itself must
  // exist, or the setting would be lost.
  const ElementEntry* u = binding(undefined, 634);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->inline_area.nested.id, 0);
  EXPECT_EQ(u->inline_area.nested.v.ptr, nullptr);
}

TEST_F(TemplateCompile, ParentAndNotesOnlyIsALink) {
  Object* link = define("tree", "PARENT=base.trees.fn; NOTES 'the tree';");
  Object* full = define("tree", "PARENT=base.trees.fn; REPEAT=2;");
  ASSERT_TRUE(link && full);
  for (Object* t : {link, full}) {
    AttributeItem items[2] = {item_of(0, ty::handle), item_of(0, ty::handle)};
    ASSERT_EQ(send(t, sel::is_link, std::span(items)), 0);
    // One statement beyond PARENT and NOTES, here REPEAT=2, is enough to make a template a full
    // definition. The message still returns 0 then, so callers have to look at the items and not
    // at the return code.
    const bool is_link = t == link;
    EXPECT_EQ(text(static_cast<StringHandle>(items[0].v.ptr)), is_link ? "base.trees.fn" : "");
    EXPECT_EQ(text(static_cast<StringHandle>(items[1].v.ptr)), is_link ? "the tree" : "");
  }
}

TEST_F(TemplateCompile, CurrentOptionIdIsKeptPerTemplate) {
  Object* t = make("template");
  ASSERT_NE(t, nullptr);
  AttributeItem out = item_of(0, ty::i32);
  ASSERT_EQ(send(t, sel::get_current_optid, out), 0);
  // Before any option id has been set, the answer is -1.
  EXPECT_EQ(out.v.i32, -1);
  ASSERT_EQ(send(t, sel::set_current_optid, item_i32(0, 273)), 0);
  ASSERT_EQ(send(t, sel::get_current_optid, out), 0);
  EXPECT_EQ(out.v.i32, 273);
}
}  // namespace

namespace {
using testing_support::CompileTest;

// Each definition goes through the whole cycle twice, and the stored bytes of both passes are
// compared, so anything the listing drops or changes shows up as a difference.
class CompileRoundTrip : public CompileTest {};

// DEFINE, store, restore, list, compile the listing again: the same "_def_"
// and "_strings_" bytes.
TEST_F(CompileRoundTrip, TreeListsBackToTheSameStream) {
  // The second text holds an undefined and a variable-bound option; the third holds &, %,
  // parentheses and doubled quotes, which the listing has to quote so that they read back
  // unchanged.
  const char* const definitions[] = {
      "NOTES 'A function tree'; MVAR depth 'levels shown' width; DYNAMIC d;"
      "TYPE=FUNCTION LHS='y = ' CONNECTOR='*'; REPEAT=depth; COMPRESS_BLANKS; CONTENTS=OFF;"
      "JUST=C VJUST=T FORMAT=8.2 PARENT=base.trees;",
      "REPEAT=2; COMPRESS_BLANKS=_UNDEF_; MVAR m; CONTENTS=m;",
      "NOTES 'R&D, 100%'; LHS='a&b (50%) ''q''';",
  };
  int32_t n = 0;
  for (const char* text : definitions) {
    SCOPED_TRACE(text);
    // The counter is raised only in the second declarator, which is evaluated after the first, so
    // both names get the same number: first0 with second0, then first1 with second1.
    const std::string first = "first" + std::to_string(n), second = "second" + std::to_string(n++);
    ParseControl control{};
    Object* t = define("tree", text, &control);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(control.state, parse_state::ok) << log_;
    ASSERT_EQ(persist(t, first), 0);
    // Restored for editing: notes and declarations are kept.
    *template_data(t)->yol.trace |= kEditRestoreBit;
    // The edit bit is set just for this restore and cleared right after it. Without the notes and
    // declarations that it keeps, the listing would lack them and the second stream would differ.
    Object* restored = restore("tree", first);
    *template_data(t)->yol.trace &= ~kEditRestoreBit;
    ASSERT_NE(restored, nullptr);
    const std::string listing = source_text(restored);
    Object* again = define("tree", listing, &control);
    ASSERT_NE(again, nullptr);
    // The listing must be accepted as source before comparing bytes means anything; on failure
    // both the listing and the log are printed.
    ASSERT_EQ(control.state, parse_state::ok) << listing << log_;
    ASSERT_EQ(persist(again, second), 0);
    EXPECT_EQ(stored(first), stored(second)) << listing;
    // The texts are stored apart from the definition, so equal definition bytes alone would not
    // prove that the texts match.
    EXPECT_EQ(stored(first, "_strings_"), stored(second, "_strings_")) << listing;
  }
}
}  // namespace

namespace {
using testing_support::CompileTest;
using Elements = std::vector<std::string>;

// A listing is checked here as its separate elements, before they are joined into lines. Entries
// such as "#-1" and "#-2" are layout marks between the words: "#-1" ends a statement and "#-2"
// sets off a labelled declaration.
class SourceListing : public CompileTest {};

TEST_F(SourceListing, HeadingNotesAndDeclarations) {
  Object* t = define("tree", "NOTES 'x'; MVAR a b 'lbl'; DYNAMIC d;");
  ASSERT_NE(t, nullptr);
  // Newest first; a labelled declaration stands on a line of its own.
  EXPECT_EQ(source_elements(t, srcpart::heading),
            (Elements{"notes", "\"x\"", "#-1", "dynamic", "d", "#-1", "mvar", "#-2", "b", "'lbl'", "#-2", "a", "#-1"}));
}

TEST_F(SourceListing, BodyValuesByType) {
  // Part 0 is the body alone: in the rows that declare MVAR m, the declaration does not appear
  // among the expected elements.
  struct Case {
    const char* text;
    Elements want;
  } cases[] = {
      {"COMPRESS_BLANKS;", {"compress_blanks", "#-1"}},
      {"COMPRESS_BLANKS=OFF;", {"compress_blanks", "=", "OFF", "#-1"}},
      {"REPEAT=_UNDEF_;", {"repeat", "=", "_undef_", "#-1"}},
      {"MVAR m; REPEAT=m;", {"repeat", "=", "m", "#-1"}},
      {"JUST=C;", {"just", "=", "C", "#-1"}},
      {"LHS='it''s';", {"lhs", "=", "\"it's\"", "#-1"}},
      // A program's "&name" is replaced in double quotes only: a text with
      // "&" lists in single quotes, so a program that holds the listing
      // reads it back as it stands.
      {"LHS='100%';", {"lhs", "=", "\"100%\"", "#-1"}},
      {"LHS='R&D';", {"lhs", "=", "'R&D'", "#-1"}},
      {"LHS=\"it's &x\";", {"lhs", "=", "'it''s &x'", "#-1"}},
      {"STYLE=Data;", {"style", "=", "Data", "#-1"}},
      {"MVAR m; COMPRESS_BLANKS=m;", {"compress_blanks", "=", "m", "#-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Object* t = define("tree", c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(source_elements(t, 0), c.want);
  }
}

TEST_F(SourceListing, AByteOtherThanAJustificationIsQuoted) {
  Object* t = make("tree");
  ASSERT_NE(t, nullptr);
  // The same letter C lists bare for JUST, where it is a justification. Under id 396 it is an
  // ordinary byte, so it must come out quoted. The item is set directly, without any source
  // statement.
  AttributeItem byte = item_of(396, ty::byte);
  byte.v.b = 'C';
  set_item(t, byte);
  const Elements got = source_elements(t, 0);
  // The four elements are the name, the equals sign, the value and the closing mark, which makes
  // index 2 the value.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2], "\"C\"");
}
}  // namespace
