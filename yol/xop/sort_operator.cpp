// The sort and rank terms: ASORT/SORT (2) and DSORT (3) add the key column's
// values in sorted order, ARANK/RANK (1) and DRANK (4) the 1-based source
// position of the value that sorts at each row. The source rows keep their
// order. Records go through the sort driver: a byte-comparable key, then the
// source position, then the value handed on.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "subs/include/zsort.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/xop/operators.h"
#include "yol/xop/source_spool.h"

namespace {
constexpr Status kBadType = st::make(0x8000802Au);
constexpr int32_t kPosition = 8;

bool ranks(int32_t code) { return code == opcode::arank || code == opcode::drank; }
bool descending(int32_t code) { return code == opcode::dsort || code == opcode::drank; }
bool integer(int32_t type) { return type == coltype::i16 || type == coltype::i32 || type == coltype::i64; }
bool text(int32_t type) { return type == coltype::byte || type == coltype::text || type == coltype::counted || type == coltype::zero_text; }

struct SortWork {
  Object* self;
  ExpOpData* d;
  FuncInfo* term;
  const ColumnRecord* key_column;
  int32_t key_length;   // the key's bytes (a handle's: its longest text)
  int32_t data_length;  // the value handed on
  double missing_key;   // a missing number sorts as this ("DROPMISSING_MAX" when the column has it)
  int64_t next;         // records delivered
  int64_t put;          // records taken back
  Status failure;
};

double number_of(const ColumnRecord* c) {
  const auto* v = static_cast<const uint8_t*>(c->source);
  switch (c->type) {
    case coltype::i16: { int16_t x; std::memcpy(&x, v, sizeof x); return x; }
    case coltype::i32: { int32_t x; std::memcpy(&x, v, sizeof x); return x; }
    case coltype::i64: { int64_t x; std::memcpy(&x, v, sizeof x); return double(x); }
    default: { double x; std::memcpy(&x, v, sizeof x); return x; }
  }
}

std::string handle_text(ExpOpData* d, const ColumnRecord* c) {
  StringHandle h = nullptr;
  std::memcpy(&h, c->source, sizeof h);
  return h ? yolgstr_copy(d->strings, h) : std::string();
}

// The longest text of a string-handle column: the whole text is its key.
Status longest_text(ExpOpData* d, const ColumnRecord* c, int32_t* length) {
  *length = 1;
  for (int64_t r = 0; r < d->source_rows; ++r) {
    if (Status s = xop_next_row(d); failed(s)) return s;
    ++d->delivered;
    *length = std::max(*length, size32(handle_text(d, c).size()));
  }
  return 0;
}

int32_t sort_get(SortRequest* request, uint8_t* record) {
  auto* w = static_cast<SortWork*>(request->context);
  ExpOpData* d = w->d;
  if (w->next >= d->source_rows) {
    // Every record is in: the reader reads whole rows again for the puts.
    if (Status s = xop_attach(d); failed(s)) return w->failure = s;
    return sortst::end;
  }
  if (Status s = xop_next_row(d); failed(s)) return w->failure = s;
  ++d->delivered;
  const ColumnRecord* c = w->key_column;
  uint8_t* key = record;
  uint8_t* value = record + w->key_length + kPosition;
  const int64_t position = ++w->next;
  std::memcpy(record + w->key_length, &position, kPosition);
  if (c->type == coltype::handle) {
    const std::string t = handle_text(d, c);
    std::memset(key, ' ', size_t(w->key_length));
    std::memcpy(key, t.data(), std::min(t.size(), size_t(w->key_length)));
    std::memcpy(value, key, size_t(w->key_length));
  } else if (text(c->type)) {
    std::memcpy(key, c->source, size_t(w->key_length));
    std::memcpy(value, c->source, size_t(w->key_length));
  } else {
    double v = number_of(c);
    if (xop_missing(v)) v = w->missing_key;
    zsort_double_key(v, key);
    std::memcpy(value, c->source, size_t(c->width));
    if (c->type == coltype::number) std::memcpy(value, &v, sizeof v);
  }
  if (descending(w->term->code)) zsort_complement(key, w->key_length);
  return 0;
}

// The i-th record in sorted order goes with source row i.
int32_t sort_put(SortRequest* request, const uint8_t* record) {
  auto* w = static_cast<SortWork*>(request->context);
  ExpOpData* d = w->d;
  OperatorStage* stage = w->term->stage;
  ColumnRecord* to = stage->slots[0].column;
  auto* place = static_cast<uint8_t*>(to->source);
  if (w->put >= stage->rows) {
    graph_empty_value(to, place);
  } else if (ranks(w->term->code)) {
    int64_t position = 0;
    std::memcpy(&position, record + w->key_length, kPosition);
    const double rank = static_cast<double>(position);
    std::memcpy(place, &rank, sizeof rank);
  } else if (to->type == coltype::handle) {
    const auto* t = reinterpret_cast<const char*>(record + w->key_length + kPosition);
    int32_t n = w->key_length;
    while (n > 0 && t[n - 1] == ' ') --n;
    const StringHandle h = yolstxt(d->strings, t, n);
    if (!h && n > 0) return w->failure = st::out_of_memory;
    std::memcpy(place, &h, sizeof h);
  } else {
    std::memcpy(place, record + w->key_length + kPosition, size_t(w->data_length));
  }
  if (Status s = send(w->self, sel::put_records, item_ptr(attr::positional, place)); failed(s)) return w->failure = s;
  if (d->ahead) d->ahead->record(w->put);
  ++w->put;
  return 0;
}
}  // namespace

Status xop_sort_declare(ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* c = xop_column_argument(term);
  if (!c) return kXopNoColumn;
  OperatorStage* stage = term->stage;
  stage->rows = stage->input_count ? stage->input_count : d->source_rows;
  if (!text(c->type) && !integer(c->type) && c->type != coltype::number && c->type != coltype::handle)
    return kBadType;
  // A rank is a position: a number whatever the key's type.
  if (ranks(term->code)) return xop_declare_column(d, term, 0);
  return xop_declare_typed(d, term, 0, c->type == coltype::counted ? coltype::text : c->type, c->width);
}

Status xop_sort_rows(Object* self, ExpOpData* d, FuncInfo* term) {
  SortWork w{self, d, term, xop_column_argument(term), 0, 0, xop_missing_value(), 0, 0, 0};
  const ColumnRecord* c = w.key_column;
  std::vector<int32_t> key_only = {c->number};
  Status s = xop_attach(d, &key_only);
  if (failed(s)) return s;
  if (c->type == coltype::handle) {
    if (s = longest_text(d, c, &w.key_length); failed(s)) return s;
    if (s = xop_attach(d, &key_only); failed(s)) return s;
    w.data_length = w.key_length;
  } else if (text(c->type)) {
    w.key_length = w.data_length = c->width;
  } else {
    w.key_length = 8;
    w.data_length = c->width;
  }
  if (c->type == coltype::number && c->scalars) {
    const AttributeItem max = yolscvl(c->scalars, yolstxt(d->strings, "DROPMISSING_MAX", 15), false);
    if (max.type == ty::dbl) w.missing_key = max.v.d;
  }
  SortRequest request;
  request.get = sort_get;
  request.put = sort_put;
  request.key_length = w.key_length;
  request.record_length = w.key_length + kPosition + std::max(w.data_length, 8);
  request.context = &w;
  const int32_t sorted = zsort(&request);
  if (failed(w.failure)) return w.failure;
  return sorted == 0 ? 0 : st::out_of_memory;
}
