// WHERE (code 9): the source entry re-imported into the graph document from
// its own rows, read as a data set through the document data engine. No
// filtering rule is given for the term, so every row is kept.
#include "host/classes/methods.h"
#include "yol/xop/operators.h"
#include "yol/xop/source_dataset.h"

Status xop_where(ExpOpData* d) {
  XopDataSet set;
  Status s = xop_open_source(d, &set);
  if (!failed(s)) {
    AttributeItem open = item_of(attr::open_dataset, ty::v64);
    open.v.i64 = static_cast<int64_t>(set.ds);
    s = send(d->document, sel::import_entry, graph_record_item(d->source_dir), open);
  }
  xop_close_source(&set);
  return s;
}
