// Style translation: rule texts and model styles become style attributes.
#include "client_fixture.h"
#include "host/core/log.h"
#include "report/style_properties.h"

using namespace testing_support;

namespace {
// The status a rule text gives when it runs out without its closing "}" straight after a newline;
// attributes of the lines read before that point stay set.
constexpr Status kMalformed = st::make(0x80000000u);

// The fixture sends requests to the client under test and captures the host's log, so that a case
// can check the status, the attributes set and the message together.
class StyleTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host_log_capture(&log_);
  }
  void TearDown() override {
    // The capture points at log_, a member of this fixture, so it has to end before the fixture
    // goes.
    host_log_capture(nullptr);
    ClientTest::TearDown();
  }
  // resolveStyle of a rule text onto a given (or a new) style object.
  Status resolve_text(std::string_view rule, Object* target, Object** out = nullptr) {
    // One item serves both ways: it takes the target in and brings the resolved style back, its id
    // changed to override_style.
    AttributeItem style = item_obj(attr::positional, target);
    Status s = send(client(), sel::resolve_style, item_text(attr::positional, rule), style);
    EXPECT_EQ(style.id, attr::override_style);
    // A caller that passes `out` owns a style made for a null target. Without `out`, a newly made
    // style is deleted here, while the caller's own target is left alone.
    if (out) *out = style.v.obj;
    else if (style.v.obj && style.v.obj != target) host_delete(style.v.obj);
    return s;
  }
  // Passes a model reference in place of a text, so the rule comes from the element's style. The
  // style item is a temporary that nobody reads back, so `target` should be an existing object.
  Status resolve_element(ModelNode* element, Object* target) {
    AttributeItem e = item_of(attr::positional, ty::v64);
    e.v.ptr = model_.ref(element);
    return send(client(), sel::resolve_style, e, item_obj(attr::positional, target));
  }
  // A view element whose style has a rule text.
  ModelNode* element(std::string rule, ModelNode* parent = nullptr) {
    // The model keeps the rule text at (6, 18) of the style, the style at (33, 14) of the element
    // and the parent at (33, 50).
    ModelNode* s = model_.node("style");
    s->set(6, 18, rule);
    ModelNode* e = model_.node("element");
    e->view_element = true;
    e->set(33, 14, s);
    if (parent) e->set(33, 50, parent);
    return e;
  }
  // A view element whose every property text is `background`.
  ModelNode* background(const char* background, ModelNode* parent = nullptr, bool view = true) {
    ModelNode* e = model_.node("parent");
    e->view_element = view;
    // The lambda keeps only the pointer `background`, so the characters must outlive the node;
    // string literals do. It also checks that backgroundColor is the only property asked for.
    e->set(33, 48, NodeFn([this, background](std::span<const ModelValue> args) {
      EXPECT_EQ(args.size(), 1u);
      EXPECT_EQ(model_.text_of(args[0].ref), "backgroundColor");
      return model_ref(model_.new_text(background));
    }));
    if (parent) e->set(33, 50, parent);
    return e;
  }
  std::string log_;
};

TEST_F(StyleTest, RuleTextsSetTranslatedAttributes) {
  // `sets` lists the expected attributes in the order they are set, repeats included: three
  // fontSize lines give "4", "2" and "14pt", not just the last. Zero margins set nothing, and
  // "12px" becomes "12spx" while a bare "px" stays as it is.
  struct Case {
    const char* rule;
    StyleSets sets;
    Status status;
  } cases[] = {
      {"{textAlign=center\n}", {{attr::text_align, "center"}}, 0},
      {"{textAlign=center\n  }", {{attr::text_align, "center"}}, kMalformed},  // "}" must follow the newline
      {"name {TEXTALIGN=Right\n}", {{attr::text_align, "Right"}}, 0},
      {"{fontSize=large\nfontSize=small\nfontSize=14pt\n}",
       {{attr::font_size, "4"}, {attr::font_size, "2"}, {attr::font_size, "14pt"}}, 0},
      {"{width=12px\nheight=px\n}", {{attr::style_width, "12spx"}, {attr::height_alias, "px"}}, 0},
      {"{borderWidth=2pt\nborderTopWidth=thin\nborderLeftWidth=THICK\n}",
       {{attr::border_top_width, ".25pt"}, {attr::border_left_width, "3pt"}}, 0},
      {"{marginLeft=0.5in\nmarginTop=0\nmarginRight=0pt\nmarginBottom=3px\n}",
       {{attr::margin_left, "0.5in"}, {attr::margin_bottom, "3spx"}}, 0},
      {"{color=none\nwidth=AUTO\nheight=inherit\n}", {{attr::foreground_color, "<empty>"}, {attr::style_width, "<empty>"}}, 0},
      {"{backgroundColor=transparent\n}", {{attr::background_color, "<empty>"}}, 0},
      {"{cursor=pointer\nbogus=1\ncolor=\n}", {}, 0},  // known without attribute, unknown, empty value
      {"{color=red\ncolor=blue", {{attr::foreground_color, "red"}, {attr::foreground_color, "blue"}}, kMalformed},
      {"{color", {}, kMalformed},  // no "=" before the end
      {"{a}", {}, 0},              // too short to hold a rule: nothing at all
      {"color=red\n}", {}, 0},     // no "{"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    style_sets().clear();
    log_.clear();
    EXPECT_EQ(resolve_text(c.rule, style()), c.status);
    EXPECT_EQ(style_sets(), c.sets);
    // Checked both ways: a malformed rule must log the message, and a rule that answers 0 must
    // not.
    EXPECT_EQ(log_.find("is not closed") != std::string::npos, c.status == kMalformed) << log_;
  }
  // Holds after the failing cases too: an early return must still close its frames and release its
  // texts.
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.unreleased_texts(), 0);
}

TEST_F(StyleTest, ANewStyleObjectIsMadeOnlyForARule) {
  Object* made = nullptr;
  EXPECT_EQ(resolve_text("{bogus=1\n}", nullptr, &made), 0);
  EXPECT_NE(made, nullptr) << "a rule with only an unknown property leaves a style, empty";
  EXPECT_TRUE(style_sets().empty());
  host_delete(made);
  made = nullptr;
  EXPECT_EQ(resolve_text("{x}", nullptr, &made), 0);
  EXPECT_EQ(made, nullptr);
  // The count covers both calls and is not lowered by the delete, so "{x}" did not make a style
  // and drop it again.
  EXPECT_EQ(styles_made(), 1);
}

TEST_F(StyleTest, TransparentTakesTheFirstColouredAncestor) {
  // Transparent and empty backgrounds pass the search on to the next parent, whereas a parent that
  // is no view element ends it, even though its own text is "red".
  struct Case {
    const char* name;
    ModelNode* parent;
    const char* expected;
  } cases[] = {
      {"red parent", background("red"), "red"},
      {"transparent parent, red grandparent", background("Transparent", background("red")), "red"},
      {"empty parent, blue grandparent", background("", background("#0000FF")), "#0000FF"},
      {"a parent that is no view element", background("red", nullptr, false), "<empty>"},
      {"no parent", nullptr, "<empty>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style_sets().clear();
    EXPECT_EQ(resolve_element(element("{backgroundColor=transparent\n}", c.parent), style()), 0);
    EXPECT_EQ(style_sets(), (StyleSets{{attr::background_color, c.expected}}));
  }
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

TEST_F(StyleTest, InheritTakesTheReferredStylesValue) {
  ModelNode* from = model_.node("from");
  // Answers "green" for argument 29 and no text for others, so color finds a value and fontSize
  // sets nothing.
  from->set(6, 5, NodeFn([this](std::span<const ModelValue> args) {
    return model_ref(args[0].i32 == 29 ? model_.new_text("green") : nullptr);
  }));
  ModelNode* e = element("{color=inherit\nfontSize=inherit\n}");
  model_.node_of(model_.ref(e));  // the element's style is the first node made for it
  ModelNode* s = std::get<ModelNode*>(e->fields[{33, 14}]);
  // (6, 40) refers to the style that inherited values are taken from.
  s->set(6, 40, from);
  EXPECT_EQ(resolve_element(e, style()), 0);
  EXPECT_EQ(style_sets(), (StyleSets{{attr::foreground_color, "green"}})) << "fontSize has no value to inherit";
}

TEST_F(StyleTest, StylesByDottedName) {
  auto style_node = [this](const char* name, const char* rule, std::vector<ModelNode*> subs = {}) {
    ModelNode* n = model_.node(name);
    n->set(6, 32, std::string(name)).set(6, 18, std::string(rule)).set(6, 11, subs);
    return n;
  };
  ModelNode* label = style_node("Label", "{textAlign=left\n}");
  // Stands before Label in the group's list, so a match on the start of a name would wrongly give
  // "right".
  ModelNode* other = style_node("LabelX", "{textAlign=right\n}");
  ModelNode* group = style_node("RowGroup", "{textAlign=center\n}", {other, label});
  ModelNode* table = style_node("Table", "{color=red\n}", {group});
  // The style's own values are set before its rule text: the "Table" case expects Courier first
  // and then red.
  table->set(6, 5, NodeFn([this](std::span<const ModelValue> args) {
    return model_ref(args[0].i32 == 36 ? model_.new_text("Courier") : nullptr);
  }));
  label->set(6, 5, NodeFn([this](std::span<const ModelValue> args) {
    return model_ref(args[0].i32 == 37 ? model_.new_text("9pt") : nullptr);
  }));
  ModelNode* sheet = model_.node("sheet");
  sheet->set(8, 31, NodeFn([this, table](std::span<const ModelValue> args) {
    return model_ref(model_.text_of(args[0].ref) == "Table" ? model_.ref(table) : nullptr);
  }));
  client();
  int32_t depth = 0;
  ASSERT_EQ(client_push_frame(data(), 0, &depth), 0);
  // This reference is made inside the frame pushed above, so the field is cleared before that
  // frame is popped.
  data()->style_sheet = model_.ref(sheet);

  // Only the last named style counts: RowGroup gives "center" without Table's red. Empty parts
  // between dots are skipped and "label" finds Label. Four parts are accepted, five are a bad
  // item.
  struct Case {
    const char* name;
    Status status;
    StyleSets sets;  // empty: no style object
  } cases[] = {
      {"Table.RowGroup.label", 0, {{attr::font_size, "9pt"}, {attr::text_align, "left"}}},
      {"Table", 0, {{attr::font_face, "Courier"}, {attr::foreground_color, "red"}}},
      {".Table..RowGroup.", 0, {{attr::text_align, "center"}}},
      {"Table.Nothing", 0, {}},  // a later part that matches no sub-style gives no style
      {"Table.RowGroup.Label.Deeper", 0, {}},
      {"Chart", 0, {}},
      {"a.b.c.d.e", st::bad_item, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style_sets().clear();
    AttributeItem out = item_obj_out(attr::positional);
    EXPECT_EQ(send(client(), sel::resolve_style_by_name, item_text(attr::positional, c.name), out), c.status);
    // An unmatched name answers 0 with no object, so the status alone does not tell whether a
    // style was found.
    EXPECT_EQ(out.v.obj != nullptr, !c.sets.empty());
    EXPECT_EQ(style_sets(), c.sets);
    if (out.v.obj) host_delete(out.v.obj);
  }
  data()->style_sheet = nullptr;
  client_pop_to(data(), depth);
  EXPECT_EQ(model_.misuses(), 0);
}

TEST_F(StyleTest, SetStylePropertyTranslatesEachText) {
  Object* s = style();
  // The texts go through the same translation as rule lines: "small" becomes "2" and the zero
  // margin is left out.
  EXPECT_EQ(send(client(), sel::set_style_property, item_obj(attr::positional, s), item_text(attr::margin_top, "0.5in"),
                 item_text(attr::font_size, "small"), item_text(attr::margin_left, "0")),
            0);
  EXPECT_EQ(style_sets(), (StyleSets{{attr::margin_top, "0.5in"}, {attr::font_size, "2"}}));
  style_sets().clear();
  EXPECT_EQ(send(client(), sel::set_style_property, item_obj(attr::positional, s)), 0);
  EXPECT_TRUE(style_sets().empty());
}

TEST(StylePropertyTable, IsSortedAndComplete) {
  auto table = style_properties();
  int translated = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].id) ++translated;
    // Compares addresses, not names: a duplicate name, or an entry the lookup cannot reach, fails
    // here.
    EXPECT_EQ(find_style_property(table[i].name), &table[i]) << table[i].name;
  }
  // Counts the entries that have an attribute id; the rest are known names that set nothing.
  // Update it when a property gains or loses its attribute.
  EXPECT_EQ(translated, 34);
  // Case and trailing blanks are ignored, but a shortened name must not match.
  EXPECT_EQ(find_style_property("TEXTALIGN  "), find_style_property("textAlign"));
  EXPECT_EQ(find_style_property("textAlig"), nullptr);
}

}  // namespace
