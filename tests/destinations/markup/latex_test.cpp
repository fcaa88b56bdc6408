// The LaTeX environment: the text a LaTeX tagset reads for each style slot
// (families, sizes, lengths, weights and shapes, colours), and a LaTeX
// document's environments made from the LATEX classes.
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/latex_style.h"
#include "tests/destinations/markup/table_fixture.h"
#include "yol/include/style_element.h"

using namespace testing_support;

namespace {

AttributeItem text(std::string_view t) { return item_text(1, t); }
AttributeItem number(int32_t v) { return item_i32(1, v); }
// The item carries the record's address and no copy of it, so a SizeRecord passed here must
// outlive every use of the item. The table of cases below relies on its records being locals of
// the same test.
AttributeItem measure(SizeRecord* r) {
  AttributeItem it = item_of(1, ty::v64);
  it.v.ptr = r;
  return it;
}
// Works like measure: the item only points at the colour, which has to stay alive as long as the
// item does.
AttributeItem colour(StyleColour* c) {
  AttributeItem it = item_of(1, ty::v64);
  it.v.ptr = c;
  return it;
}

TEST(LatexStyle, EachSlotAsLatexText) {
  // The first field is the amount and the second the unit code. The expected texts show 1 as pt, 3
  // as cm, 4 as px, 5 as percent and 7 as spx, while 0 is a bare number and 11 a unit that has no
  // text.
  SizeRecord pt12{12, 1, 0, nullptr}, cm{2.5, 3, 0, nullptr}, spx{150, 7, 0, nullptr}, px{600, 4, 0, nullptr};
  SizeRecord bare3{3, 0, 0, nullptr}, bare1{1, 0, 0, nullptr}, bare7{7, 0, 0, nullptr}, bare0{0, 0, 0, nullptr},
      negative{-50, 5, 0, nullptr}, percent{20, 5, 0, nullptr}, odd{3, 11, 0, nullptr};
  // A component of 255 must come out as 1 and one of 128 as 0.5, so the text is a short decimal
  // and not the full quotient 128/255 = 0.50196.
  StyleColour red{nullptr, 255, 0, 0, 0, {}}, grey{nullptr, 128, 128, 128, 0, {}};
  // Some expected texts are computed: 12pt gets a line height of 12 * 1.2 = 14.4pt, 150spx is 1in
  // at 150 to the inch, and 600px is 2in at 300 to the inch. Values out of range, such as weight
  // 12 or -1, give an empty text.
  const struct {
    const char* what;
    int32_t slot;
    AttributeItem value;
    const char* text;
  } cases[] = {
      {"Arial Black", envslot::font_family, text("Arial Black"), "\\sffamily"},
      {"Times", envslot::font_family, text("Times"), ""},
      {"Courier New", envslot::font_family, text("Courier New"), "\\ttfamily"},
      {"bare size 3", envslot::font_size, measure(&bare3), "\\small"},
      {"bare size 1", envslot::font_size, measure(&bare1), "\\scriptsize"},
      {"bare size 7", envslot::font_size, measure(&bare7), ""},
      {"bare size 0", envslot::font_size, measure(&bare0), ""},
      {"a negative percentage", envslot::font_size, measure(&negative), ""},
      {"20 percent", envslot::font_size, measure(&percent), "\\footnotesize"},
      {"12pt", envslot::font_size, measure(&pt12), "\\fontsize{12pt}{14.4pt}\\selectfont"},
      {"2.5cm in slot 34", envslot::border_width, measure(&cm), "2.5cm"},
      {"150spx", envslot::width, measure(&spx), "1in"},
      {"600px", envslot::width, measure(&px), "2in"},
      {"a unit without text", envslot::width, measure(&odd), ""},
      {"red", envslot::color, colour(&red), "1,0,0"},
      {"grey", envslot::background_color, colour(&grey), "0.5,0.5,0.5"},
      {"weight 7", envslot::font_weight, number(7), "\\bfseries"},
      {"weight 3", envslot::font_weight, number(3), ""},
      {"weight 12", envslot::font_weight, number(12), ""},
      {"weight -1", envslot::font_weight, number(-1), ""},
      {"style 1", envslot::font_style, number(1), "\\itshape"},
      {"style 2", envslot::font_style, number(2), "\\slshape"},
      {"style 9", envslot::font_style, number(9), ""},
      {"width 40", envslot::font_stretch, number(40), ""},
      {"yes", 94, number(1), "yes"},
      {"unset three-state", 95, AttributeItem{}, "auto"},
      {"unset length", envslot::width, AttributeItem{}, ""},
  };
  for (const auto& c : cases) {
    // An empty text and no value are different answers: the first means the slot is handled and
    // has nothing to write, the second that the slot is not handled here. The ASSERT also keeps
    // the dereference below from touching an empty optional.
    const std::optional<std::string> got = latex_slot_text(c.slot, c.value);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(*got, c.text) << c.what;
  }
  // The slots it leaves to the text-output environment.
  for (int32_t slot : {1, 48, 85, 89, 97, 100}) EXPECT_FALSE(latex_slot_text(slot, number(1)).has_value()) << slot;
  EXPECT_EQ(latex_table_text(46), "");
  EXPECT_EQ(latex_table_text(47), "");
  // A number below zero gives an empty text too.
  EXPECT_EQ(latex_table_text(-1), "");
}

class LatexDocument : public MarkupFileTest {};

TEST_F(LatexDocument, ItsEnvironmentsAreTheLatexClasses) {
  // The output type is what selects the LATEX classes; the single event only writes its own name.
  ASSERT_NE(open("OUTPUT_TYPE='latex' DEFAULT_EVENT='trace';"
                 "DEFINE EVENT trace; START: PUT EVENT_NAME NL; END;"),
            nullptr);
  DocumentData* d = gendoc_data(doc_);
  ASSERT_NE(d->env_mgr, nullptr);
  EXPECT_EQ(d->env_mgr->cls->layout->name, "LATEX.ENV_MGR");
  // The manager is there once the document is open, but the environment is looked at only after
  // env_start, and env_end closes it again before the document is closed.
  ASSERT_EQ(call(sel::env_start, {item_text(attr::style, "Body")}), 0) << log_;
  ASSERT_NE(d->environment, nullptr);
  EXPECT_EQ(d->environment->cls->layout->name, "LATEX.ENVIRONMENT");
  ASSERT_EQ(call(sel::env_end), 0) << log_;
  close();
}

}  // namespace
