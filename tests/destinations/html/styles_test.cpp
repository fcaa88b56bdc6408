// The style sheet: one element's rule or inline style attribute, and the
// sheet as a file of its own or inside the head.
#include "html_fixture.h"

namespace {
using namespace html_test;

// Every check here compares the complete text a document wrote, so a change in spacing, line
// breaks or rule order fails a test just as a wrong value does.
class Styles : public HtmlTest {
 protected:
  // Builds a byte attribute, with the character stored in the union member that matches the type.
  // The cases use it for justification codes such as 'd', 'c' and 'r'.
  static AttributeItem letter(int16_t id, char c) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = c;
    return it;
  }
  // The element's rule (mode 0) or inline attribute (mode 1, class asked or not).
  std::string style_of(const std::string& name, std::vector<AttributeItem> values, int32_t mode, int32_t with_class = 0) {
    element(name, std::move(values));
    Object* doc = document();
    // No case expects this text, so a missing document shows up as a failed comparison instead of
    // a null dereference below.
    if (!doc) return "(no document)";
    if (mode == 0) {
      // The rule as the style sheet writes it: the environment manager opens
      // the element and names it.
      EXPECT_EQ(send(genio_doc(doc)->env_mgr, sel::write_styles, {item_obj(0, doc)}), 0) << log_;
    } else {
      EXPECT_EQ(within(doc, name, [&] {
                  std::vector<AttributeItem> call = {item_i32(0, mode)};
                  // The class item is left out altogether when not asked for, rather than sent as
                  // zero, so the cases with with_class 0 cover the absent attribute.
                  if (with_class) call.push_back(item_i32(attr::class_name, 1));
                  return send(doc, sel::write_style, call);
                }),
                0)
          << log_;
    }
    // The text has to be taken out before the document it is read from is deleted.
    std::string out = written(doc);
    host_delete(doc);
    return out;
  }
};

struct Case {
  const char* what;
  std::string name;
  std::vector<AttributeItem> values;
  // Passed on to style_of: 0 takes the route through the environment manager, anything else goes
  // to the document itself as the inline mode.
  int32_t mode;
  int32_t with_class;
  std::string want;
};

TEST_F(Styles, OneElementAsRuleOrInline) {
  const Case cases[] = {
      {"face only: three lines", "Face", {item_text(attr::font_face, "Arial")}, 0, 0,
       ".Face{\n Font-Family: Arial;\n}\n"},
      {"face inline", "Face", {item_text(attr::font_face, "Arial")}, 1, 0, " style=\" Font-Family: Arial;\""},
      {"border width without colour", "Box", {size_item(attr::border_width, 2, 4)}, 0, 0,
       ".Box{\n Border:2px;\n}\n"},
      {"decimal justification is RIGHT", "Num", {letter(attr::horizontal_justify, 'd')}, 0, 0,
       ".Num{\n Text-align:RIGHT;\n}\n"},
      {"centred justification is CENTER", "Mid", {letter(attr::horizontal_justify, 'c')}, 0, 0,
       ".Mid{\n Text-align:CENTER;\n}\n"},
      {"data gets its class rule and the TD rule", "data", {item_text(attr::font_face, "Arial")}, 0, 0,
       ".data{\n Font-Family: Arial;\n Text-align: left;\n}\nTD{\n Font-Family: Arial;\n Text-align: right;\n}\n"},
      {"inline without 146 writes no class", "Face", {item_text(attr::font_face, "Arial")}, 1, 0,
       " style=\" Font-Family: Arial;\""},
      {"inline class, quoted and escaped", "A\"B", {item_text(attr::font_face, "Arial"), item_text(attr::rule_name, "A\"B")},
       1, 1, " class=\"A&quot;B\" style=\" Font-Family: Arial;\""},
      {"right data cells need no class", "Data",
       {letter(attr::horizontal_justify, 'r'), item_text(attr::font_face, "X"), item_text(attr::rule_name, "Data")},
       1, 1, " style=\" Font-Family: X;\""},
      {"inline values cannot leave their quotes", "Q", {item_text(attr::font_face, "A\"><script>")}, 1, 0,
       " style=\" Font-Family: A&quot;&gt;&lt;script&gt;;\""},
      {"nothing that makes a rule writes nothing", "Empty", {item_text(attr::pretext, "<b>")}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Adds the case's label to any failure below, including those raised inside style_of.
    SCOPED_TRACE(c.what);
    // One fixture serves the whole loop and names such as Face recur, so what an earlier case
    // registered must not carry over into the next.
    element_values().clear();
    style_elements().clear();
    EXPECT_EQ(style_of(c.name, c.values, c.mode, c.with_class), c.want);
  }
}

TEST_F(Styles, SeparateSheetStartsWithItsContentTypeWhenAsked) {
  element("Body", {item_text(attr::font_face, "Arial")});
  Object* doc = document({item_i32(attr::open_heading_option, 1)});
  ASSERT_NE(doc, nullptr);
  // Item 0 picks the form of the sheet: 0 here for a separate one, 1 in the next test for one
  // embedded in the head.
  ASSERT_EQ(send(doc, sel::write_styles, {item_i32(0, 0)}), 0) << log_;
  EXPECT_EQ(written(doc), "Content-type: text/css\n\n.Body{\n Font-Family: Arial;\n}\n");
  // The separate sheet leaves non_page at 1, while the embedded one leaves it at 0.
  EXPECT_EQ(html_doc(doc)->non_page, 1);
  host_delete(doc);
}

TEST_F(Styles, EmbeddedSheetIsACommentedStyleElement) {
  element("Body", {item_text(attr::font_face, "Arial")});
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::write_styles, {item_i32(0, 1)}), 0) << log_;
  // The rule itself is the same as in the separate sheet; only the wrapping differs, and no
  // content type line comes first.
  EXPECT_EQ(written(doc), "<STYLE TYPE=\"text/css\">\n<!-- \n.Body{\n Font-Family: Arial;\n}\n-->\n</STYLE>\n");
  EXPECT_EQ(html_doc(doc)->non_page, 0);
  host_delete(doc);
}
}  // namespace
