// The style compile side: style statements and inline override lists to the
// values the elements hold, with the messages of bad settings.
#include <gtest/gtest.h>

#include <cstring>

#include "compile_fixture.h"
#include "yol/include/style_element.h"

namespace {
using testing_support::CompileTest;

// Compiles a definition with the base fixture's define and then looks straight into the StyleData
// of its elements, so the tests see what the compiler stored and not what a listing or a restore
// makes of it.
class StyleCompile : public CompileTest {
 protected:
  // The cast is unchecked: only pass objects whose own class keeps a StyleData, that is styles and
  // their elements.
  StyleData* data(Object* o) { return static_cast<StyleData*>(obj_data(o, o->cls)); }
  Object* element(Object* style, std::string_view name) {
    // The first item carries the name asked for and the second is an empty slot that the method
    // fills with the object. A failed send gives null, so callers check before they use the
    // result.
    AttributeItem ask[2] = {item_text(attr::positional, name), item_obj_out(attr::positional)};
    if (failed(send(style, sel::export_obj, std::span(ask)))) return nullptr;
    return ask[1].v.obj;
  }
  // The one value of the element's lists (attribute list first).
  const StyleAttribute* only_value(Object* e) {
    const StyleData* d = data(e);
    // Only the head of a list is returned, and the dynamic list counts only when the static one is
    // empty. The answer is therefore complete only for an element with a single setting.
    return d->static_list ? d->static_list : d->dynamic_list;
  }
  // A value as text: kind, then its fields.
  std::string describe(const StyleAttribute* r) {
    if (!r) return "none";
    const StyleValue& v = r->value;
    std::string out = std::to_string(r->type) + ":";
    // The record's type decides which part of the value is read. A type without a case adds
    // nothing, so `_undef_` comes out as "12:" alone.
    switch (r->type) {
      case stytype::function:
        out += std::to_string(v.function.sub_kind) + " " + text(v.function.value);
        // A reference carries a name or an attribute id, and just the one that is set is printed:
        // colors('headerfg') gives "1:0 colors 'headerfg'", while Header(background) gives "1:0
        // Header #427".
        if (v.function.ref_name) out += " '" + text(v.function.ref_name) + "'";
        if (v.function.ref_id) out += " #" + std::to_string(v.function.ref_id);
        break;
      case stytype::colour:
        out += text(v.colour.name) + " " + std::to_string(v.colour.kind) + " " + v.colour.text;
        break;
      case stytype::font:
        // Weight, style and width are written without blanks between them, so "510" at the end of
        // a font means weight 5, style 1, width 0.
        out += text(v.font.face) + " " + text(v.font.second) + " " + std::to_string(v.font.unit) + " " +
               std::to_string(v.font.weight) + std::to_string(v.font.style) + std::to_string(v.font.width);
        break;
      case stytype::dimension:
        // A star is recognised by its value, not by its number text: `cellpadding = *` gives "4:*
        // 0" and `borderwidth = 3` gives "4:3 0".
        out += (v.dimension.value == kDimensionStar ? std::string("*") : text(v.dimension.number)) + " " +
               std::to_string(v.dimension.unit);
        break;
      case stytype::text: out += text(v.text.text) + (v.text.flag ? " kw" : ""); break;
      case stytype::on_off: out += std::to_string(v.number); break;
      // The number holds a character code here, so `just = right` prints as R.
      case stytype::justify: out += std::string(1, static_cast<char>(v.number)); break;
      case stytype::weight: out += std::to_string(v.font.weight); break;
      case stytype::formatted: out += text(v.format); break;
      default: break;
    }
    if (r->local) out += " local";
    return out;
  }
};

TEST_F(StyleCompile, SettingsStoreTheirValues) {
  struct Case {
    const char* setting;
    const char* want;
  };
  // The wanted texts follow describe to the blank. "2:notacolour 99 " ends in one because the
  // colour text after it is empty, and "3:Courier  0 000" has two blanks around the missing second
  // part of the font.
  const Case cases[] = {
      {"background = light blue", "2:light_blue 0 #5757FF"},
      {"background = #0A0B0C", "2:#0A0B0C 0 #0A0B0C"},
      {"foreground = red", "2:red 0 #FF0000"},
      {"foreground = notacolour", "2:notacolour 99 "},
      {"foreground = dmsred", "2:dmsred 2 #FF0000"},
      {"font_size = 2ex", "4:2 8"},
      {"cellpadding = *", "4:* 0"},
      {"borderwidth = 3", "4:3 0"},
      {"foreground = colors('headerfg')", "1:0 colors 'headerfg'"},
      {"foreground = Header(background)", "1:0 Header #427"},
      {"background = symget('mycolor')", "1:2 mycolor"},
      {"font = (\"Arial\", 10pt, bold italic)", "3:Arial 10 1 510"},
      {"font = (Courier)", "3:Courier  0 000"},
      {"font_weight = bold", "8:5"},
      {"just = right", "7:R"},
      {"protectspecialchars = auto", "6:-1"},
      {"asis = on", "6:1"},
      {"frame = box", "5:box kw"},
      {"pretext = 'Hello'", "5:Hello"},
      {"foreground =| red", "2:red 0 #FF0000 local"},
      {"foreground = _undef_", "12:"},
      {"'mything' = 'x'", "5:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The log is emptied for each case, or the message of the unknown colour would still be found
    // in the cases after it.
    log_.clear();
    ParseControl control{};
    Object* s = define("style", std::string("style Data / ") + c.setting + ";", &control);
    ASSERT_NE(s, nullptr);
    // An unknown colour is no parse failure: it is stored with kind 99 and logged, and the state
    // stays ok.
    EXPECT_EQ(control.state, parse_state::ok) << log_;
    Object* e = element(s, "Data");
    ASSERT_NE(e, nullptr) << log_;
    EXPECT_EQ(describe(only_value(e)), c.want) << log_;
    // The wanted text itself tells which case is the unknown colour. The message has to appear for
    // that one and must be absent for the others.
    const bool unknown = std::string(c.want).find(" 99 ") != std::string::npos;
    EXPECT_EQ(log_.find("The colour notacolour is not known") != std::string::npos, unknown) << log_;
  }
}

TEST_F(StyleCompile, DeclaredVariablesBecomeFunctions) {
  // The two declarations end in different lists: the mvar name becomes a function of sub kind 2 in
  // the static list, the dynamic name one of sub kind 6 in the dynamic list.
  Object* s = define("style", "mvar v; dynamic d; style Data / background = v foreground = d;");
  ASSERT_NE(s, nullptr);
  Object* e = element(s, "Data");
  ASSERT_NE(e, nullptr) << log_;
  const StyleData* d = data(e);
  ASSERT_NE(d->static_list, nullptr) << log_;
  EXPECT_EQ(describe(d->static_list), "1:2 v");
  ASSERT_NE(d->dynamic_list, nullptr);
  EXPECT_EQ(describe(d->dynamic_list), "1:6 d");
}

TEST_F(StyleCompile, StatementsMakeAndFindElements) {
  ParseControl control{};
  Object* s = define("style",
                     "parent = styles.default;"
                     "style Data from Cell 'My data' / foreground = red;"
                     "replace Header from Data;"
                     "edit Data / background = blue;",
                     &control);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  Object* data_element = element(s, "Data");
  Object* header = element(s, "Header");
  ASSERT_TRUE(data_element && header) << log_;
  EXPECT_EQ(text(data(data_element)->from_name), "Cell");
  // One setting comes from the style statement and one from the edit, which adds to the existing
  // element and does not start a new one.
  EXPECT_EQ(data(data_element)->static_count, 2);
  EXPECT_EQ(data(header)->replacement, 1);
  EXPECT_EQ(text_of(attribute(data_element, attr::notes)), "My data");
  // This message goes with a parse state of ok, so it does not stop the definition.
  EXPECT_NE(log_.find("The style element Data is defined already"), std::string::npos) << log_;
}

TEST_F(StyleCompile, BadSettingsAreMessages) {
  struct Case {
    const char* text;
    const char* logged;
  };
  // In the second case column 25, counted from 1, is the r of red: the place where the equals sign
  // was due.
  const Case cases[] = {
      {"edit Nothing / foreground = red;", "The style element Nothing was not found"},
      {"style Data / foreground red;", "Syntax error at line 1 column 25"},
      {"style Data / font = fonts(TitleFont);", "TitleFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log_.clear();
    ParseControl control{};
    Object* s = define("style", c.text, &control);
    // Even a failed definition hands back an object, so the failure has to be read from
    // control.state and not from a null result.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(control.state, parse_state::failed) << log_;
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
  }
}

// The override list of a cell or an inline escape: it ends at its closing
// text and the caller reads on after it.
class StyleOverride : public StyleCompile {
 protected:
  Status over(Object* s, Tokenizer& t, std::string_view closing, int32_t formats, int32_t references,
              int16_t forbidden = 0) {
    // The last two items, a null object and the forbidden attribute, are sent only when there is
    // something to forbid. That attribute is named by the item's id, not by its value.
    AttributeItem items[6] = {item_ptr(0, &t), item_text(0, closing), item_i32(0, formats), item_i32(0, references),
                              item_obj(0, nullptr), item_i32(forbidden, 0)};
    return send(s, sel::parse_over, std::span(items, forbidden ? 6 : 4));
  }
};

TEST_F(StyleOverride, StopsAtTheClosingText) {
  Object* s = make("style");
  ASSERT_NE(s, nullptr);
  Tokenizer t("foreground=red font_size=12pt} next;");
  // The list reads from the caller's own tokenizer and takes the closing brace with it, so the
  // caller's next token is already the word after it.
  EXPECT_EQ(over(s, t, "}", 0, 1), 0) << log_;
  EXPECT_EQ(t.next().text, "next");
  EXPECT_EQ(data(s)->static_count, 2);
}

TEST_F(StyleOverride, RefusedValuesFailTheList) {
  struct Case {
    const char* text;
    int32_t formats, references;
    int16_t forbidden;
    const char* logged;
    bool failed;
  };
  // The same format text is refused with formats 0 and accepted with 1, and references 0 refuses a
  // function. A forbidden attribute differs from these: it is logged, but the list as a whole
  // still succeeds.
  const Case cases[] = {
      {"background=$colfmt.]", 0, 1, 0, "A format ($colfmt.) cannot be a style value here", true},
      {"background=$colfmt.]", 1, 1, 0, nullptr, false},
      {"foreground=colors('x')]", 1, 0, 0, "A reference or function (colors(x))", true},
      {"foreground=red]", 1, 1, attr::foreground_color, "foreground cannot be set here", false},
      {"foreground red]", 1, 1, 0, "Syntax error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log_.clear();
    // A new style for each case keeps the settings of one list out of the next.
    Object* s = make("style");
    ASSERT_NE(s, nullptr);
    Tokenizer t(c.text);
    const Status status = over(s, t, "]", c.formats, c.references, c.forbidden);
    EXPECT_EQ(failed(status), c.failed) << log_;
    // A null text means the case expects no particular message, and then only the status is
    // checked.
    if (c.logged) {
      EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    }
  }
}

}  // namespace

namespace {
// STYLE=name [ ... ] in a definition: the override list becomes the
// template's style object, and the definition reads on after it.
TEST_F(StyleCompile, InlineStyleOfADefinition) {
  ParseControl control{};
  // The blank-separated settings up to the bracket belong to the style, and JUST after it belongs
  // to the tree again.
  Object* t = define("tree", "STYLE=Data [foreground=red font_size=8pt] JUST=R;", &control);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  const ElementEntry* e = attribute(t, attr::style_object);
  ASSERT_NE(e, nullptr) << log_;
  ASSERT_NE(e->item.v.obj, nullptr);
  EXPECT_EQ(data(e->item.v.obj)->static_count, 2);
  EXPECT_NE(attribute(t, 273), nullptr) << log_;
}
}  // namespace

namespace {
// A FONT of an element gives the parts it names before the separate font
// attributes of the element it comes from; the parts it leaves out (here the
// width) are still inherited, and a separate attribute of its own wins.
TEST_F(StyleCompile, AnElementsFontHidesThePartsItsFromElementSets) {
  ParseControl control{};
  Object* t = define("style",
                     "STYLE Cell / FONT_FACE='Courier' FONT_WEIGHT=light FONT_STYLE=slant FONT_WIDTH=wide;"
                     "STYLE Data FROM Cell / FONT=('Arial', 10pt, bold italic);"
                     "STYLE Note FROM Cell / FONT=('Arial', 8pt) FONT_FACE='Times';", &control);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(control.state, parse_state::ok) << log_;
  // The round trip is needed because values from a FROM element are resolved at the end of a
  // restore. The compiled object alone would show each element's own settings.
  ASSERT_EQ(persist(t, "fonts"), 0);
  Object* r = restore("style", "fonts");
  ASSERT_NE(r, nullptr);
  auto part = [&](Object* e, int16_t id) {
    // The second item names the attribute and leaves its type open, as the answer may be a handle,
    // a text or a number. Its own status tells whether there is a value, apart from the status of
    // the send.
    AttributeItem items[2] = {item_ptr(attr::positional, nullptr), item_of(id, 0)};
    EXPECT_EQ(send(e, sel::export_style, items), 0);
    if (items[1].status != 0) return std::string("none");
    if (items[1].type == ty::handle) return text(static_cast<StringHandle>(items[1].v.ptr));
    if (items[1].type == ty::text) return std::string(items[1].text_view());
    return std::to_string(item_int(items[1]));
  };
  Object* cell = element(r, "Cell");
  // From here on this local hides the fixture's data() method, so the method cannot be called by
  // its plain name in the rest of the test.
  Object* data = element(r, "Data");
  Object* note = element(r, "Note");
  ASSERT_TRUE(cell && data && note);
  EXPECT_EQ(part(data, attr::font_face), "Arial");
  EXPECT_EQ(part(cell, attr::font_face), "Courier");
  EXPECT_EQ(part(data, attr::font_weight), "5") << "bold, not the light of Cell";
  EXPECT_EQ(part(data, attr::font_style), "1") << "italic, not the slant of Cell";
  // Width is compared with what Cell exports, so the check does not depend on the number that
  // stands for wide.
  EXPECT_EQ(part(data, attr::font_width), part(cell, attr::font_width));
  EXPECT_EQ(part(note, attr::font_face), "Times");
  EXPECT_EQ(part(note, attr::font_weight), part(cell, attr::font_weight)) << "the font names no weight";
  // The word light can also begin a colour of two words, as in "light blue", so what follows it
  // decides how it is read.
  EXPECT_EQ(part(cell, attr::font_weight), "2") << "light before another setting is a weight, not a colour";
}
}  // namespace
