// GENDOC.FREQ_VIEW: a quiet view (standins/quiet_view.h) that keeps what a
// destination's frequency view needs for the header rows of a
// crosstabulation: the document, the table's style element, the total count
// and the crosstabulation record. No procedure makes crosstabulations yet:
// freq_view_crosstab hands the view one and asks for its header rows before
// the table, as the frequency procedure will.
#include "standins/freq_view.h"

#include "destinations/oda/include/freq_view.h"
#include "host/methods.h"
#include "standins/quiet_view.h"

namespace {
ClassRecord* g_freq_view = nullptr;
}  // namespace

Status gendoc_freq_view_setup(ClassRequest* request) {
  const Status s = quiet_view_setup(request, "FREQ_VIEW", static_cast<int32_t>(sizeof(FreqViewData)));
  if (!failed(s)) g_freq_view = request->result;
  return s;
}

Status freq_view_crosstab(Object* view, const FreqCrosstab& table, const CrosstabRecord* record) {
  if (!view || !record || !g_freq_view) return st::bad_item;
  FreqViewData* d = data_of<FreqViewData>(view, g_freq_view);
  d->document = table.document;
  d->style = table.style;
  d->total = table.total;
  d->crosstab = record;
  const Status s = send(view, sel::pre_table, item_text(0, table.label));
  d->crosstab = nullptr;  // the record is the caller's
  return s;
}
