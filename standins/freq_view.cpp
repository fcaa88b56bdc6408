// freq_view_crosstab (freq_view.h): tests hand a frequency view a
// crosstabulation record of their own and ask for its header rows, as the
// view's own set-up does with the record a table's template exports.
#include "standins/freq_view.h"

#include "destinations/oda/include/freq_view.h"

#include "host/classes/methods.h"

Status freq_view_crosstab(Object* view, const FreqCrosstab& table, const CrosstabRecord* record) {
  ClassRecord* freq_view = nullptr;
  if (!view || !record || failed(host_find_class("gendoc", "freq_view", &freq_view)) || !freq_view)
    return st::bad_item;
  FreqViewData* d = data_of<FreqViewData>(view, freq_view);
  d->document = table.document;
  d->style = table.style;
  d->total = table.total;
  d->crosstab = record;
  const Status s = send(view, sel::pre_table, item_text(0, table.label));
  d->crosstab = nullptr;  // the record is the caller's
  return s;
}
