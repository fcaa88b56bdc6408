// resolve_size, get_measure and get_rules: lengths in device units with their
// clamps, with and without page globals, and the rule sides of a cell.
#include <cmath>
#include <limits>

#include "destinations/generic/include/engine/sizes.h"
#include "engine_fixture.h"

namespace testing_support {
namespace {

class Sizes : public EngineTest {};

TEST_F(Sizes, MeasuresOfText) {
  struct Case {
    const char* text;
    int32_t reference;
    int32_t units;
    int32_t flags;
  };
  // The device has 300 units to the inch, so a pixel is 2 units: "3" gives 6, while 0.1 pixel is
  // 0.2 units, which would round to 0 and is raised to 1. Lengths too large for 32 bits stop at
  // plus or minus 2147483647.
  const Case cases[] = {
      {"12pt", 0, 50, 0},          // floor(12 × 300 ÷ 72.27 + 0.5)
      {"50%", 1000, 500, kPercentFlag},
      {"50%", 0, 500, kPercentFlag},   // of the minipage's width
      {"10%", -1, 200, kPercentFlag},  // of its height
      {"0.1px", 0, 1, 0},          // a positive length is at least 1
      {"1in", 0, 300, 0},
      {"2.54cm", 0, 300, 0},
      {"1pc", 0, 50, 0},
      {"3", 0, 6, 0},              // no unit: 150 to the inch
      {"2wt", 0, -2, 0},           // a weight is a negative share
      {"0wt", 0, 0, 0},
      {"1e300in", 0, 2147483647, 0},
      {"-1e300in", 0, -2147483647, 0},
  };
  for (const Case& c : cases) {
    // Starts at zero for each text, so the percent flag is seen to come from the percent cases
    // alone.
    int32_t flags = 0;
    EXPECT_EQ(get_measure(g_, c.text, static_cast<int32_t>(std::strlen(c.text)), c.reference, &flags), c.units)
        << c.text;
    EXPECT_EQ(flags, c.flags) << c.text;
  }
}

TEST_F(Sizes, WithoutPageGlobalsAndOddValues) {
  // Without globals fixed values stand in: 100 units to the inch, 12 for an em and 6 for an ex.
  // Percentages are taken of 500, or of 700 when the reference is -1.
  EXPECT_EQ(resolve_size(nullptr, LengthValue{1, lunit::in, nullptr}, 0), 100);
  EXPECT_EQ(resolve_size(nullptr, LengthValue{1, lunit::em, nullptr}, 0), 12);
  EXPECT_EQ(resolve_size(nullptr, LengthValue{1, lunit::ex, nullptr}, 0), 6);
  EXPECT_EQ(resolve_size(nullptr, LengthValue{10, lunit::percent, nullptr}, 0), 50);
  EXPECT_EQ(resolve_size(nullptr, LengthValue{10, lunit::percent, nullptr}, -1), 70);
  // A NaN is answered with the upper limit, so the result can still be converted to an integer.
  // The pixel case below would double past the limit and stops there as well.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(resolve_size(g_, LengthValue{nan, lunit::pt, nullptr}, 0), 2147483647.0);
  EXPECT_EQ(resolve_size(g_, LengthValue{2147483647.0, lunit::px, nullptr}, 0), 2147483647.0);
  EXPECT_EQ(resolve_size(g_, LengthValue{1, lunit::em, nullptr}, 0), 1) << "no document: left unconverted";
}

TEST_F(Sizes, RuleSides) {
  struct Case {
    const char* name;
    int32_t a, s, m, rules;
  };
  // In the result the low four bits name sides with a rule, and the same bits shifted up by four
  // name sides without one: 0x5 becomes 0x50 and 0xA becomes 0xA0. With m at 0 the pair 0x5 is
  // answered even when a does not ask for it, unless it is suppressed; with m at 0xA the cases
  // answer right and bottom. The last two show that a vertical rule keeps the 0x0F000000 bits out.
  const Case cases[] = {
      {"both left and top asked and set", 0x5, 0x5, 0, 0x5},
      {"asked but not set", 0x5, 0x0, 0, 0x50},
      {"forced by the setting", 0x0, 0x4000 | 0x2000, 0, 0x5},
      {"suppressed sides", 0x5 | 0x4000000 | 0x1000000, 0x5, 0, 0},
      {"right and bottom", 0xA, 0xA, 0xA, 0xA},
      {"right and bottom not set", 0xA, 0, 0xA, 0xA0},
      {"bits passed through", 0x200100, 0x20000, 0, 0x200100 | 0x20000 | 0x50},
      {"no-leading with a vertical rule", 0x10000004, 0x4, 0, 0x10000000 | 0x4 | 0x10},
      {"no-leading without one", 0x10000000, 0, 0, 0x1F000000 | 0x50},
  };
  for (const Case& c : cases) EXPECT_EQ(get_rules(c.a, c.s, c.m), c.rules) << c.name;
}

}  // namespace
}  // namespace testing_support
