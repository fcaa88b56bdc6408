// DOCUMENT.FREQ_VIEW: a two-way frequency table kept in a document. The view
// takes no rows of the crosstab's own data: at its setup it reads the
// crosstab the table's template exports, computes every statistic the
// request asks for (crosstab_stats.h) and stores the values beside the output
// the adapter stored, through a report helper: each row is the value's row
// level, column level and statistic (64-bit integers) and the value (a
// double), one delivery a statistic; the header keeps the number of
// statistics. The table's footnotes (no observations, the missing count) go
// to the adapter, which stores them with the output's own at its end.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "destinations/generic/include/report/crosstab_stats.h"
#include "destinations/document/adapter/doc_oda.h"
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/string_tables.h"

namespace {
constexpr int32_t kIntegersARow = 3, kDoublesARow = 1;

struct DocFreqViewData {
  ViewData view;
  int32_t statistics;  // of the table being stored (the deliveries' header)
};

DocFreqViewData* data(Object* self, const ClassRecord* context) { return data_of<DocFreqViewData>(self, context); }

// The crosstab and its total count, as the table's template exports them.
Status export_crosstab(Object* templ, const CrosstabCube** record, double* total) {
  if (!templ) return st::bad_item;
  AttributeItem ask[] = {item_of(attr::crosstab_record, ty::pointer), item_of(attr::table_total, ty::dbl)};
  Status s = send(templ, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  *record = static_cast<const CrosstabCube*>(ask[0].v.ptr);
  *total = ask[1].v.d;
  return *record ? 0 : st::bad_item;
}

// The values of one statistic, delivered to the helper as one report delivery.
Status deliver(Object* helper, const CrosstabCube& x, double total, int32_t statistic) {
  std::vector<int64_t> integers;
  std::vector<double> values;
  Status s = crosstab_values(x, total, statistic, [&](const CrosstabValue& v) {
    integers.insert(integers.end(), {v.row, v.column, v.statistic});
    values.push_back(v.value);
    return Status{0};
  });
  if (failed(s)) return s;
  return send(helper, sel::process_data, item_ptr(0, integers.data()), item_ptr(0, values.data()),
              item_i32(0, size32(values.size())), item_i32(0, 0));
}

Status store(Object* self, DocFreqViewData* d, DocRowStore* rows, const CrosstabCube& x, double total) {
  const std::vector<int32_t> statistics = crosstab_cell_statistics(x);
  d->statistics = size32(statistics.size());
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  Status s = host_new_inst("Document", "Report_helper", &rows->helper, &placement);
  if (!failed(s))
    s = send(rows->helper, sel::begin_process_data, item_obj(attr::positional, self),
             item_stream(attr::positional, rows->pooled));
  for (size_t k = 0; k < statistics.size() && !failed(s); ++k) s = deliver(rows->helper, x, total, statistics[k]);
  return s;
}

// The parent's setup is not run: the crosstab's own rows are not taken.
Status fv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DocFreqViewData* d = data(self, context);
  const CrosstabCube* record = nullptr;
  double total = 0;
  Status s = export_crosstab(d->view.interface_copy.templ, &record, &total);
  if (!failed(s)) s = crosstab_check(*record);
  if (failed(s)) return s;
  DocRowStore rows{};
  s = doc_rows_place(&rows, d->view);
  if (!failed(s)) s = store(self, d, &rows, *record, total);
  // What was delivered before a failure stays readable.
  const Status ended = doc_rows_end(&rows);
  if (failed(s) || failed(ended)) return failed(s) ? s : ended;
  std::vector<std::string> notes = crosstab_footnotes(*record, total);
  if (notes.empty()) return 0;
  return doc_adapter_add_footnotes(d->view.adapter, d->view.interface_copy.output, std::move(notes));
}

// The helper's source: the shape of each delivery.
Status fv_count(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& it = items[0];
  const int32_t value = it.id == attr::report_integer_count ? kIntegersARow
                        : it.id == attr::report_double_count ? kDoublesARow
                                                             : data(self, context)->statistics;
  it = item_i32(it.id, value);
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::report_integer_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::report_double_count, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::report_header, -1, attraccess::read_only, ty::i32, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::setup, fv_setup, Bind::instance},
    {attr::report_integer_count, fv_count, Bind::accessor},
    {attr::report_double_count, fv_count, Bind::accessor},
    {attr::report_header, fv_count, Bind::accessor},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docfrev(ClassRequest* request) {
  return setup_class(request,
                     {"DOCUMENT", "FREQ_VIEW", "YOL.VIEW", kModules, kAttributes, sizeof(DocFreqViewData), 3},
                     kMethods);
}
