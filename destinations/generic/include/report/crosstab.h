// The crosstabulation record of a frequency table: what a frequency view's
// parent knows of the table it is about to write (its variables, their
// formatted values, the controlling variables and their current values), read
// by the destinations' frequency views to write the table's header rows.
#pragma once
#include <cstdint>
#include <string_view>

// A counted text (not terminated).
struct CrosstabText {
  int32_t length = 0;
  const char* text = nullptr;
  std::string_view view() const { return text && length > 0 ? std::string_view(text, size_t(length)) : std::string_view(); }
};

struct CrosstabVariable {
  CrosstabText name;
  CrosstabText label;
  const CrosstabText* values = nullptr;  // its formatted values
  int32_t value_count = 0;
};

namespace crosstabopt {
constexpr uint8_t empty_header = 0x08;  // an empty table still gets its header rows
}  // namespace crosstabopt

// The table definition of the request.
struct CrosstabDefinition {
  uint8_t options = 0;  // crosstabopt bits
};

struct CrosstabRecord {
  const CrosstabDefinition* definition = nullptr;
  uint8_t title = 0;            // a title row
  uint8_t header = 0;           // header rows even without observations
  int32_t dimensions = 2;       // 2: a two-way table; more with controlling variables
  int32_t table_number = 0;     // within the request
  int32_t row_variable = 0;     // index into variables
  int32_t column_variable = 1;
  const CrosstabVariable* variables = nullptr;
  int32_t variable_count = 0;
  int32_t control_count = 0;
  const int32_t* controls = nullptr;        // indices of the controlling variables
  const int32_t* control_values = nullptr;  // the index of each one's current value
  int32_t value_width = 0;      // the formatted-value width
  int32_t column_values = 0;    // values of the column variable
  int32_t column_span = 1;      // columns the column variable's heading spans
  uint8_t in_order = 0;         // the column values are written from the first
  int32_t first_column_value = 0;
  double second_count = 0;
};
