// The distribution operators: histogram bins (BIN), the density fits (codes
// 75 to 84) and the confidence ellipse (ELLIPSE). Each fills the request of
// its numeric routine, lets the routine pull the column's values through a
// reader of the level's source, and declares its result columns (ELLIPSE
// sets scalars). BIN leaves its bins as properties of the analysed source
// column, where a fit of the same column finds the histogram it draws on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "host/core/messages.h"
#include "host/core/pools.h"
#include "subs/include/zbin.h"
#include "subs/include/zeigen2.h"
#include "subs/include/zfit.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"
#include "yol/xop/operators.h"

namespace {
constexpr int32_t kLabelTable = 580;
constexpr int32_t kFirstScaleLabel = 719;  // COUNT, PERCENT, PROPORTION
constexpr int32_t kBadConfidence = 736;
constexpr char kLower[] = "BIN_LOWER_BOUND";
constexpr char kIncrement[] = "BIN_INCREMENT";
constexpr char kUpper[] = "BIN_UPPER_BOUND";
constexpr char kScale[] = "BIN_SCALE";

// What a routine's reader reads: the level's source and the columns of the term.
struct ColumnReader {
  ExpOpData* d;
  const ColumnRecord* first;
  const ColumnRecord* second;  // weights (BIN) or y (ELLIPSE); may be null
};

// Up to *count rows of one or two columns; `end` when no row was left.
int32_t read_rows(ColumnReader* r, double* first, double* second, int32_t* count, int32_t end) {
  const ColumnRecord* columns[] = {r->first, r->second};
  double* const out[] = {first, second};
  const size_t wanted = second && r->second ? 2 : 1;
  int64_t got = 0;
  if (Status s = xop_next_values(r->d, std::span(columns, wanted), std::span(out, wanted), std::max(*count, 0), &got);
      failed(s))
    return static_cast<int32_t>(s);
  *count = static_cast<int32_t>(got);
  return got == 0 ? end : 0;
}

int32_t bin_get(BinRequest* request, double* values, double* weights, int32_t* count) {
  auto* r = static_cast<ColumnReader*>(request->context);
  return read_rows(r, values, request->weighted ? weights : nullptr, count, bin_end);
}
int32_t bin_reset(BinRequest* request) {
  return failed(xop_rewind(static_cast<ColumnReader*>(request->context)->d)) ? 1 : 0;
}
int32_t fit_get(FitRequest* request, double* values, int32_t* count) {
  return read_rows(static_cast<ColumnReader*>(request->context), values, nullptr, count, fit_end);
}
int32_t fit_reset(FitRequest* request) {
  return failed(xop_rewind(static_cast<ColumnReader*>(request->context)->d)) ? 1 : 0;
}
int32_t ellipse_get(EllipseRequest* request, double* x, double* y, int32_t* count) {
  return read_rows(static_cast<ColumnReader*>(request->context), x, y, count, ellipse_end);
}

template <typename T>
T* zeroed(ExpOpData* d) {
  auto* p = static_cast<T*>(pool_alloc(d->pool, sizeof(T)));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
  return p;
}

double number_or(ExpOpData* d, const FuncInfo* term, const char* name, double otherwise) {
  double v = 0;
  return xop_number_option(d, term, name, &v) ? v : otherwise;
}

// The label of a "__Y" column by its scale (1 count, 2 percent, 3 proportion).
StringHandle scale_label(ExpOpData* d, int32_t scale) {
  if (scale < 1 || scale > 3) return nullptr;
  return xop_message(d, kLabelTable, kFirstScaleLabel + scale - 1);
}

// A BIN stage's work: the request and the cell the x-values grow from.
struct BinWork {
  BinRequest request;
  ColumnReader reader;
};

// The two result columns of a bin or a density: the points' x ("__X") and
// their heights ("__Y"), labelled by the scale.
Status declare_point_columns(ExpOpData* d, FuncInfo* term, int32_t scale) {
  XopColumn x;
  x.suffix = "__X";
  XopColumn y;
  y.suffix = "__Y";
  y.label = scale_label(d, scale);
  Status s = xop_declare(d, term, 0, x);
  if (!failed(s)) s = xop_declare(d, term, 1, y);
  return s;
}

// The bins as properties of the analysed source column.
Status mark_bins(ExpOpData* d, const ColumnRecord* c, const BinRequest& r) {
  return send(d->source_data, sel::set_col, item_i32(attr::column_number, c->number),
              graph_handle_item(attr::scalar_name, xop_text(d, kLower)), item_double(attr::scalar_value, r.first_lower),
              graph_handle_item(attr::scalar_name, xop_text(d, kIncrement)), item_double(attr::scalar_value, r.width),
              graph_handle_item(attr::scalar_name, xop_text(d, kUpper)), item_double(attr::scalar_value, r.last_upper),
              graph_handle_item(attr::scalar_name, xop_text(d, kScale)), item_i32(attr::scalar_value, r.scale));
}

// A property of a source column as a double; false when it has none.
bool column_property(ExpOpData* d, const ColumnRecord* c, const char* name, double* value) {
  const ColumnRecord* now = xop_column(d->source_data, c->number);
  if (!now || !now->scalars) return false;
  const AttributeItem v = yolscvl(now->scalars, xop_text(d, name), false);
  switch (v.type) {
    case ty::dbl: *value = v.v.d; return true;
    case ty::i32: *value = v.v.i32; return true;
    case ty::i64: *value = double(v.v.i64); return true;
    default: return false;
  }
}

constexpr int32_t kFitTypes[] = {fit_type::beta,    fit_type::exponential, fit_type::gamma,     fit_type::johnson_sb,
                                 fit_type::johnson_su, fit_type::kernel,   fit_type::lognormal, fit_type::normal,
                                 fit_type::weibull, fit_type::weibull2};
static_assert(std::size(kFitTypes) == opcode::last_fit - opcode::first_fit + 1);

struct FitWork {
  FitRequest request;
  ColumnReader reader;
};

// The histogram the fit draws on: the bin properties of its column (KERNEL
// only the width and scale), H in place of the width, the SCALE option
// before the histogram's scale.
void fit_histogram(ExpOpData* d, const FuncInfo* term, const ColumnRecord* c, FitRequest& r) {
  const bool kernel = r.type == fit_type::kernel;
  double v = 0;
  if (!kernel && column_property(d, c, kLower, &v)) r.lower_bound = v;
  if (!kernel && column_property(d, c, kUpper, &v)) r.upper_bound = v;
  if (column_property(d, c, kIncrement, &v)) r.bin_width = v;
  if (r.type == fit_type::normal && xop_number_option(d, term, "H", &v)) r.bin_width = v;
  double scale = 0;
  column_property(d, c, kScale, &scale);
  const int32_t given = xop_word_option(d, term, "SCALE", {"COUNT", "PERCENT", "PROPORTION"}, false, true);
  r.y_scale = given ? given : scale != 0 ? static_cast<int32_t>(scale) : fit_scale::percent;
}
}  // namespace

Status xop_bin(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* column = nullptr;
  const ColumnRecord* weights = nullptr;
  for (const TermArgument* a : xop_column_arguments(term)) {
    if (!a->option_name) column = a->column;
    else if (a->option_name == xop_text(d, "FREQ")) weights = a->column;
  }
  if (!xop_numeric(column) || (weights && !xop_numeric(weights))) return kXopNoColumn;
  auto* w = zeroed<BinWork>(d);
  if (!w) return kXopNoColumn;
  w->reader = {d, column, weights};
  BinRequest& r = w->request;
  r.reader = bin_get;
  r.rewind = bin_reset;
  r.context = &w->reader;
  r.weighted = weights ? 1 : 0;
  r.scale = bin_scale::percent;
  r.start = number_or(d, term, "Binstart", xop_missing_value());
  r.width = number_or(d, term, "Binwidth", xop_missing_value());
  r.nbins = xop_truncate(number_or(d, term, "Nbins", 0));
  r.low = number_or(d, term, "Tailmin", xop_missing_value());
  r.high = number_or(d, term, "Tailmax", xop_missing_value());
  if (int32_t s = xop_word_option(d, term, "SCALE", {"COUNT", "PERCENT", "PROPORTION"}, true, false))
    r.scale = int8_t(s);
  if (int32_t x = xop_word_option(d, term, "XVALUES", {"LEFTPOINTS", "MIDPOINTS", "RIGHTPOINTS"}, true, false))
    r.xvalues = int8_t(x);
  if (int32_t b = xop_word_option(d, term, "BOUNDARY", {"LOWER", "UPPER"}, true, false)) r.boundary = int8_t(b);
  r.count = term->stage->input_count > 0 ? double(term->stage->input_count) : xop_missing_value();
  const int32_t status = zbin(&r);
  xop_rewind(d);
  if (status != 0 || r.nbins <= 0 || !r.counts) {
    zbintrm(&r);
    return kXopNoColumn;
  }
  term->stage->work = w;
  term->stage->rows = r.nbins;
  Status s = declare_point_columns(d, term, r.scale);
  if (!failed(s)) s = mark_bins(d, column, r);
  return s;
}

void xop_bin_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to) {
  const BinRequest& r = static_cast<BinWork*>(stage->work)->request;
  const double v = slot == 0 ? r.start + double(row) * r.width : r.counts[row];
  std::memcpy(to, &v, sizeof v);
}

void xop_bin_finish(OperatorStage* stage) {
  if (auto* w = static_cast<BinWork*>(stage->work)) zbintrm(&w->request);
  stage->work = nullptr;
}

Status xop_fit(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* column = xop_column_argument(term);
  if (!xop_numeric(column)) return kXopNoColumn;
  auto* w = zeroed<FitWork>(d);
  if (!w) return kXopNoColumn;
  w->reader = {d, column, nullptr};
  FitRequest& r = w->request;
  const double m = xop_missing_value();
  r.reader = fit_get;
  r.rewind = fit_reset;
  r.context = &w->reader;
  r.type = kFitTypes[term->code - opcode::first_fit];
  r.location = r.scale = r.shape_1 = r.shape_2 = m;
  r.minimum = r.maximum = r.mean = r.sd = m;
  for (double& q : r.quantiles) q = m;
  r.points = m;
  r.lower_bound = r.upper_bound = r.bin_width = m;
  if (r.type == fit_type::kernel) {
    r.location = number_or(d, term, "C", m);
    r.kernel = xop_word_option(d, term, "WEIGHT", {"NORMAL", "TRIANGULAR", "QUADRATIC"}, true, true);
    if (r.kernel == 0) r.kernel = fit_kernel::normal;
  }
  if (r.type == fit_type::normal) {
    r.location = number_or(d, term, "MU", m);
    r.scale = number_or(d, term, "SIGMA", m);
  }
  fit_histogram(d, term, column, r);
  r.count = double(term->stage->input_count);
  std::vector<int32_t> one = {column->number};
  if (Status s = xop_attach(d, &one); failed(s)) return s;
  const int32_t status = zfit(&r);
  xop_rewind(d);
  if (status != 0 || !r.point_array) {
    zfittrm(&r);
    return kXopNoColumn;
  }
  term->stage->work = w;
  term->stage->rows = std::isnan(r.points) ? INT64_MAX : static_cast<int64_t>(r.points);
  return declare_point_columns(d, term, r.y_scale);
}

void xop_fit_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to) {
  const FitRequest& r = static_cast<FitWork*>(stage->work)->request;
  std::memcpy(to, r.point_array + 2 * row + slot, sizeof(double));
}

void xop_fit_finish(OperatorStage* stage) {
  if (auto* w = static_cast<FitWork*>(stage->work)) zfittrm(&w->request);
  stage->work = nullptr;
}

// ELLIPSE: the columns at positions 0 and 1; Confidence (or, from a
// template, Alpha) outside (0, 1) is said and 0.95 used; the five scalars even when the routine found no
// ellipse (missing then).
Status xop_ellipse(Object*, ExpOpData* d, FuncInfo* term) {
  const auto at = [term](int32_t i) -> const ColumnRecord* {
    if (i >= term->argument_count || term->arguments[i].kind != termkind::column) return nullptr;
    return term->arguments[i].column;
  };
  const ColumnRecord* x = at(0);
  const ColumnRecord* y = at(1);
  double confidence = 0.95, alpha = 0;
  bool given = xop_number_option(d, term, "Confidence", &confidence);
  // A template's ELLIPSE statement is compiled with its ALPHA= (one less the confidence).
  if (!given && xop_number_option(d, term, "Alpha", &alpha)) given = true, confidence = 1 - alpha;
  if (given && !(confidence > 0 && confidence < 1)) {
    xpmlog(kLabelTable, kBadConfidence);
    confidence = 0.95;
  }
  // A missing column is the term's fault, not a lack of memory.
  if (!xop_numeric(x) || !xop_numeric(y)) return kXopNoColumn;
  ColumnReader reader{d, x, y};
  EllipseRequest r{};
  const double m = xop_missing_value();
  r.source = ellipse_get;
  r.context = &reader;
  r.level = confidence;
  r.prediction = xop_word_option(d, term, "Type", {"Mean", "Predicted"}, true, false) == 2 ? 1 : 0;
  r.mean_x = r.mean_y = r.first_axis = r.second_axis = r.angle = r.degrees = r.slope = m;
  std::vector<int32_t> both = {x->number, y->number};
  if (Status s = xop_attach(d, &both); failed(s)) return s;
  const int32_t status = zcnfell(&r);
  xop_rewind(d);
  if (status < 0) return st::make(static_cast<uint32_t>(status));
  const std::pair<const char*, double> scalars[] = {
      {"_XO", r.mean_x}, {"_YO", r.mean_y}, {"_MN", r.second_axis}, {"_MJ", r.first_axis}, {"_SL", r.slope}};
  for (const auto& [suffix, value] : scalars) {
    const StringHandle name = xop_suffixed(d, term, suffix);
    if (!name) return st::out_of_memory;
    if (Status s = send(d->result, sel::scalar_set, graph_handle_item(attr::scalar_name, name),
                        item_double(attr::scalar_value, value));
        failed(s))
      return s;
  }
  return 0;
}
