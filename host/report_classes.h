// The host's report classes in their least form: they keep what the table
// adapter gives them, in order, for the report-table views to read.
//   "Template"."Report"      variables, formats, styles, the report table, the
//                            class information and the summary
//   "Report"."Table"         the table's settings and crossings
//   "report"."crossingexpr"  the terms of one axis
#pragma once
#include <cstdint>

#include "host/classes.h"
#include "host/report_expression.h"

Status report_template_setup(ClassRequest* request);
Status report_table_setup(ClassRequest* request);
Status crossing_expr_setup(ClassRequest* request);

// The terms an expression holds (for the report table and tests).
int32_t crossing_term_count(Object* expression);
const ExpressionTerm* crossing_term(Object* expression, int32_t index);
