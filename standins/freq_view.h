// A crosstabulation handed to a frequency view (GENDOC.FREQ_VIEW or one
// derived from it), which writes its header rows through its `pre_table`.
#pragma once
#include <string_view>

#include "destinations/generic/include/report/crosstab.h"
#include "host/classes/classes.h"

struct FreqCrosstab {
  Object* document = nullptr;  // the table's document
  Object* style = nullptr;     // the table's style element
  double total = 0;            // its total count
  std::string_view label;      // its label, the first header cell
};

// Keeps the table's fields and record in the view and sends it `pre_table`
// with the label; the view's status.
Status freq_view_crosstab(Object* view, const FreqCrosstab& table, const CrosstabRecord* record);
