// The instance data of the root batch view YOL.BATCH_VIEW, which the
// destinations' batch views extend: each captured print line reaches their
// `format_row` with its carriage-control byte in `control` and the line's
// text at `line_text` (the row layout's int32 length word just before it).
#pragma once
#include <cstdint>

#include "destinations/oda/include/view.h"
#include "host/core/callables.h"
#include "yol/include/data_records.h"
#include "yol/include/string_manager.h"

struct BatchViewData {
  ViewData view;
  ClassRecord* row_context;  // where the view's own format_row runs
  Callable* row_routine;     // found once in setup: one direct call per line
  const ColumnRecord* control_column;
  const ColumnRecord* text_column;
  const uint8_t* line_text;
  int32_t row_length;
  StringHandle batch_label;
  uint8_t control;
  uint8_t refused;  // the destination failed a line: it takes no more of them
};

// The level's data of a batch view (or of a class derived from it).
BatchViewData* batch_view_data(Object* view);
