// The frequency procedure's whole crosstab, as a destination that writes it
// as a cube reads it: its variables and their level texts, the counts and
// totals, the request's options and the names of the statistics. The
// procedure owns every array; a destination writes only the two work arrays
// (cumulative sums and expected counts, one double per shown column).
// A table's template exports the record (crosstab_record), the statistic
// names (statistic_names), the total count (table_total) and the output's
// number (output_number).
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/report/crosstab.h"

// A level's text.
using CubeLevelText = CrosstabText;

struct CubeVariable {
  int16_t name_length = 0;
  int16_t label_length = 0;
  const char* name = nullptr;
  const char* label = nullptr;
  const CubeLevelText* levels = nullptr;  // in level order
  int32_t level_count = 0;                // entries of `levels`
  std::string_view name_view() const { return name && name_length > 0 ? std::string_view(name, size_t(name_length)) : std::string_view(); }
  std::string_view label_view() const {
    return label && label_length > 0 ? std::string_view(label, size_t(label_length)) : std::string_view();
  }
};

// How a value is written: a width and decimals (99: the best form for the
// width), and the reference of a user format when one is named.
struct CubeFormat {
  int16_t width = 0;
  int16_t decimals = 0;
  int64_t format = 0;
};

namespace cubeopt {
// Option bytes 0 to 3 of the request: which statistics the table shows.
constexpr uint8_t no_row_percent = 0x01;      // byte 0
constexpr uint8_t expected = 0x04;            // byte 0
constexpr uint8_t cell_chi_square = 0x08;     // byte 0
constexpr uint8_t no_count = 0x10;            // byte 1
constexpr uint8_t deviation = 0x20;           // byte 1
constexpr uint8_t no_percent = 0x40;          // byte 1
constexpr uint8_t no_column_percent = 0x80;   // byte 1
constexpr uint8_t missing_totals = 0x08;      // byte 2: an empty table with missing observations still has values
constexpr uint8_t cumulative_percent = 0x40;  // byte 2
constexpr uint8_t base_percent = 0x40;        // byte 3
}  // namespace cubeopt

struct CrosstabOptions {
  uint8_t user_format = 0;  // counts use `format`
  CubeFormat format;
  uint8_t bytes[4] = {};    // cubeopt bits
};

struct CrosstabCube {
  const CubeVariable* variables = nullptr;  // indexed by variable number
  int32_t variable_total = 0;               // entries of `variables`
  const CrosstabOptions* options = nullptr;
  uint8_t print_labels = 0;
  uint8_t total_missing = 0;   // with missing_totals: a missing column's total is the missing value
  uint8_t counts_only = 0;     // only the count statistic; values even when the total is zero
  uint8_t missing_levels = 0;  // the leading missing levels are shown
  uint8_t values = 0;          // values even when the total is zero
  const int32_t* strata = nullptr;            // variable numbers of the controlling variables
  int32_t table_number = 0;
  int32_t strata_count = 0;
  int32_t variable_count = 2;                 // of the table request
  const int64_t* current_levels = nullptr;    // from 1: each controlling variable's current level (1-based)
  int64_t row_stride = 0;
  int64_t missing_columns = 0;
  int64_t missing_rows = 0;
  int64_t column_variable = 1;
  int64_t row_variable = 0;
  int64_t columns = 0;  // shown
  int64_t rows = 0;     // shown
  const double* counts = nullptr;
  int64_t count_total = 0;  // entries of `counts`
  double percent_base = 0;
  double frequency_missing = 0;
  double missing_value = 0;
  double cell_offset = 0;   // first shown cell when the missing levels are not shown
  const double* row_totals = nullptr;
  const double* column_totals = nullptr;
  double* cumulative = nullptr;  // work: one per shown column
  double* expected = nullptr;    // work: one per shown column
};

// Ten blank-padded names of 16 characters: the nine statistics' labels, then
// the total's.
inline constexpr int32_t kCubeNameWidth = 16;
using CubeStatisticNames = char[10][kCubeNameWidth];
