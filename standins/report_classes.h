// The report classes in their least form: they keep what the table
// adapter gives them, in order, for the report-table views to read.
//   "Template"."Report"      variables, formats, styles, the report table, the
//                            class information and the summary
//   "Report"."Table"         the table's settings and crossings
//   "report"."crossingexpr"  the terms of one axis
//   "Report"."ClassInfo"     the class levels as the data object's delegate
//                            asks for them: the template's (names only) or
//                            those of a summary (its data source)
#pragma once
#include <cstdint>
#include <string>

#include "host/classes/classes.h"
#include "host/services/report_expression.h"
#include "host/services/report_records.h"
#include "host/statistics/stat_summary.h"

Status report_template_setup(ClassRequest* request);
Status report_table_setup(ClassRequest* request);
Status crossing_expr_setup(ClassRequest* request);
Status class_info_setup(ClassRequest* request);

// The terms an expression holds (for the report table and tests).
int32_t crossing_term_count(Object* expression);
const ExpressionTerm* crossing_term(Object* expression, int32_t index);


// A class level the template names (made when its class variables are defined).
Status class_info_add_level(Object* info, void* name, int32_t width);

// The header of a position of a crossing, as the report table hands it to a
// view (2671 for the column crossing, 2672 for the row crossing) and the
// report service reads it back: the position's place among the crossing's
// positions and the crossing's class levels, outermost first.
inline constexpr uint32_t kPositionHeaderMark = 0x52504F53u;
inline constexpr int32_t kMostHeaderLevels = 16;
struct PositionHeader {
  uint32_t mark;  // kPositionHeaderMark
  int32_t position;
  int32_t level_count;
  int16_t levels[kMostHeaderLevels];
};
// The report service over such headers: for each header, 1 + its position
// times the number of its levels' value combinations + the row's combination
// (levels outermost first, counts from level_counts[j], indexes from
// level_indexes[j - 1]). A header that is not one answers 0x80008001.
Status report_header_positions(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
                               const int64_t* level_counts, int32_t* out);
