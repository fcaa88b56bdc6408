// P-values in fixed-width fields: the "less than" bound, the field widths that
// cannot hold one, wide fields, and the values handed to the numeric and
// missing-value writers.
#include <gtest/gtest.h>

#include <string>

#include "host/services/pvalue.h"
#include "host/formats/format_values.h"

namespace {
TEST(PValue, FieldsByWidthDecimalsAndValue) {
  const double missing = host_missing_value('.');
  const double missing_b = host_missing_value('B');
  const struct {
    const char* name;
    double value;
    int32_t width, decimals;
    std::string field;  // every character written (the field's width after adjustment)
    int32_t answer;
  } cases[] = {
      {"width 0 is 6 with 4 decimals", 0.00001, 0, 0, "<.0001", 0},
      {"negative width too", 0.00001, -3, 0, "<.0001", 0},
      {"at the bound is a number", 0.0001, 0, 0, "0.0001", 0},
      {"above it goes to the numeric writer", 0.5, 0, 0, "0.5000", 0},
      {"width 8 decimals 3", 0.0004, 8, 3, "   <.001", 0},
      {"decimals above width - 2 are cut", 0.00001, 6, 9, "<.0001", 0},
      {"a negative value counts as 0", -0.25, 6, 2, "  <.01", 0},
      {"the narrowest field", 0.01, 3, 0, "<.1", 0},
      {"width 2", 0.5, 2, 0, "**", 1},
      {"width 1", 0.5, 1, 0, "*", 1},
      {"missing", missing, 6, 2, "     .", 0},
      {"a special missing value", missing_b, 4, 2, "   B", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string field(c.field.size() + 4, '#');
    EXPECT_EQ(zpvalue(c.value, c.width, c.decimals, field.data()), c.answer);
    EXPECT_EQ(field.substr(0, c.field.size()), c.field);
    EXPECT_EQ(field.substr(c.field.size()), "####") << "nothing past the field";
  }
}

TEST(PValue, WideFieldIsBlankedAndTheValueTakesItsFirst32) {
  std::string field(44, '#');
  EXPECT_EQ(zpvalue(0.00001, 40, 3, field.data()), 0);
  EXPECT_EQ(field.substr(0, 32), std::string(27, ' ') + "<.001");
  EXPECT_EQ(field.substr(32, 8), std::string(8, ' '));
  EXPECT_EQ(field.substr(40), "####");

  field.assign(44, '#');
  EXPECT_EQ(zpvalue(0.25, 40, 2, field.data()), 0);
  EXPECT_EQ(field.substr(0, 40), std::string(28, ' ') + "0.25" + std::string(8, ' '));
}
}  // namespace
