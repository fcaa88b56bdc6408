// Style attribute texts made typed values: the text forms of the attribute
// ids (dimensions with their units, colours, switches, justification, font
// words, texts), the value service other modules call, and the aliases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/yol/styles/style_fixture.h"
#include "yol/styles/style_service.h"

#include "host/core/narrowing.h"

namespace {
using testing_support::StyleTest;

class StyleText : public StyleTest {
 protected:
  // The service's parse of one text for an attribute id: 0 understood, 1 not.
  int32_t parse(int32_t id, std::string text, StyleAttribute* r) {
    *r = StyleAttribute{};
    r->id = id;
    return yolpart(manager_, r, text.data(), size32(text.size()));
  }
  // The value as one text: "<type>:<value>" ("-" when not understood).
  std::string outcome(int32_t id, const std::string& text) {
    StyleAttribute r;
    if (parse(id, text, &r) != 0) return "-";
    char buffer[96];
    const StyleValue& v = r.value;
    switch (r.type) {
      case stytype::dimension:
        if (v.dimension.value == kDimensionStar) return "4:* " + std::to_string(v.dimension.unit);
        std::snprintf(buffer, sizeof buffer, "4:%g %d %s", v.dimension.value, v.dimension.unit,
                      this->text(v.dimension.number).c_str());
        return buffer;
      case stytype::colour:
        std::snprintf(buffer, sizeof buffer, "2:%d,%d,%d k%d %s", v.colour.red, v.colour.green, v.colour.blue,
                      v.colour.kind, v.colour.text);
        return buffer;
      case stytype::text: return "5:" + (v.text.text ? this->text(v.text.text) : "") + " f" + std::to_string(v.text.flag);
      case stytype::on_off: return "6:" + std::to_string(v.number);
      case stytype::justify: return "7:" + std::string(1, static_cast<char>(v.number));
      case stytype::weight: return "8:" + std::to_string(v.font.weight);
      case stytype::style: return "9:" + std::to_string(v.font.style);
      case stytype::width: return "10:" + std::to_string(v.font.width);
      default: return "?";
    }
  }
};

TEST_F(StyleText, TextFormsOfTheAttributeIds) {
  const struct {
    int32_t id;
    const char* text;
    const char* want;
  } cases[] = {
      // Dimensions: a number, one optional blank, the unit in either case.
      {675, "12pt", "4:12 1 12"},
      {675, "  12 Pt  ", "4:12 1 12"},
      {675, "1.5IN", "4:1.5 2 1.5"},
      {690, "-2.5 cm", "4:-2.5 3 -2.5"},
      {690, ".5px", "4:0.5 4 .5"},
      {674, "50%", "4:50 5 50"},
      {674, "3mm", "4:3 6 3"},
      {674, "4 spx", "4:4 7 4"},
      {674, "2ex", "4:2 8 2"},
      {674, "2em", "4:2 9 2"},
      {674, "1pc", "4:1 10 1"},
      {674, "7wt", "4:7 11 7"},
      {674, "3", "4:3 0 3"},
      {674, "*", "4:* 0"},
      {674, "**", "-"},
      {674, "12p", "-"},
      {674, "12  pt", "4:12 1 12"},  // squeezed to one blank first
      {674, "1-2pt", "-"},
      {674, "12 pt x", "-"},
      {674, "pt", "-"},
      {674, " ", "-"},
      {674, "12345678901234567890123456789012pt", "-"},  // numbers of more than 31 characters
      // Switches, by word, in any case.
      {681, "on", "6:1"},
      {681, "Yes", "6:1"},
      {681, "TRUE", "6:1"},
      {681, "off", "6:0"},
      {681, "auto", "6:-1"},
      {681, "2", "-"},
      // Justification: the first letter.
      {2343, "center", "7:C"},
      {2634, "t", "7:T"},
      {2343, "x", "-"},
      // Font words.
      {874, "Demi_Bold", "8:4"},
      {874, "normal", "8:0"},
      {874, "heavy", "-"},
      {875, "italic", "9:1"},
      {873, "narrow", "10:3"},
      // Texts keep leading blanks and lose trailing ones; some carry flag 1.
      {871, "  Arial  ", "5:  Arial f1"},
      {678, "img.png", "5:img.png f0"},
      {678, "", "5: f0"},
      // Colours: found, or black of kind 99, understood either way.
      {666, "red", "2:255,0,0 k0 #FF0000"},
      {427, "CX00FF80", "2:0,255,128 k0 #00FF80"},
      {668, "nosuchcolour", "2:0,0,0 k99 "},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.id, c.text), c.want) << c.id << " '" << c.text << "'";
}

TEST_F(StyleText, TextsNotUnderstoodSayWhy) {
  StyleAttribute r;
  EXPECT_EQ(parse(675, "wide", &r), 1);
  EXPECT_TRUE(logged("M217 675 wide")) << log_;
  log_.clear();
  EXPECT_EQ(parse(626, "Arial 10pt", &r), 1);  // a font has no text form
  EXPECT_TRUE(logged("M218")) << log_;
  EXPECT_TRUE(logged("M217 626 Arial 10pt")) << log_;
  log_.clear();
  EXPECT_EQ(parse(9999, "x", &r), 1);  // no text form at all: a debug line only
  EXPECT_FALSE(logged("M217")) << log_;
}

TEST_F(StyleText, ServiceColourNamesTravelWithUnderscores) {
  StyleAttribute r;
  std::string found = "dark grayish blue";
  r = StyleAttribute{};
  r.id = 666;
  ASSERT_EQ(yolpart(manager_, &r, found.data(), size32(found.size())), 0);
  EXPECT_EQ(r.value.colour.kind, kColourGiven);
  EXPECT_EQ(found, "dark_grayish_blue");  // the caller's text keeps the underscores
  EXPECT_EQ(text(r.value.colour.name), "dark grayish blue");

  std::string unknown = "no_such colour";
  r = StyleAttribute{};
  r.id = 666;
  ASSERT_EQ(yolpart(manager_, &r, unknown.data(), size32(unknown.size())), 0);
  EXPECT_EQ(r.value.colour.kind, kColourUnknown);
  EXPECT_EQ(unknown, "no such colour");  // blanks back, also for the underscore given
}

TEST_F(StyleText, AttributeWithoutAServiceForm) {
  StyleAttribute r;
  EXPECT_EQ(parse(2928, "on", &r), 1);  // the service does not know it ...
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{2928, "on"}}), 0);  // ... the style's own parser takes it as a switch
  EXPECT_EQ(value(s, 2928), "1");
}

TEST_F(StyleText, SetPropertyStoresInvalidTextsAsInvalid) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{675, "3in"}, {690, "tall"}, {2343, "right"}}), 0);
  EXPECT_EQ(value(s, 675), "3 2");
  EXPECT_EQ(value(s, 690), "none");  // stored, marked invalid
  EXPECT_EQ(value(s, 2343), "R");
}

TEST_F(StyleText, Aliases) {
  const int32_t cases[][2] = {{671, 675}, {672, 690}, {675, 675}, {3, 3}};
  for (const auto& c : cases) EXPECT_EQ(styalias(c[0]), c[1]) << c[0];
}

}  // namespace
