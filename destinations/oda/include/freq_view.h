// The instance data of GENDOC.FREQ_VIEW, which the destinations' frequency
// views extend: the root view's, then the document the table goes to, the
// table's style element, its total count and the crosstabulation record of
// the table about to be written (destinations/generic/include/report/crosstab.h).
#pragma once
#include "destinations/generic/include/report/crosstab.h"
#include "destinations/oda/include/view.h"

struct FreqViewData {
  ViewData view;
  Object* document;
  Object* style;                    // the table's style element
  double total;                     // the table's total count
  const CrosstabRecord* crosstab;   // of the table about to be written
  Object* heading;                  // the header cells' style element (none: the table's)
};
