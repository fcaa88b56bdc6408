// BOX (code 86): box-plot statistics of a column per group of the "X"
// column (numeric, text, or grouped by its formatted text), with the data
// labels of outliers. The rows are the routine's result rows: the value
// ("__Y"), the statistic's name ("_ST"), the group key ("__X") and the
// label ("_DL").
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/formats/format_names.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "subs/include/zbox.h"
#include "yol/include/string_services.h"
#include "yol/xop/operators.h"

namespace {
// Computes box-plot statistics by handing zbox a request whose reader, box_get, pulls rows from
// the level's source on demand. xop_box fills the request from the term's arguments and options,
// runs zbox and declares the result columns. The BoxWork it leaves in the stage then serves
// xop_box_value, which copies one cell at a time out of the request's arrays, until xop_box_finish
// releases them.
constexpr int32_t kNameTable = 580;
constexpr int32_t kFirstName = 726;  // statistic code 0; 735 the widest name
constexpr int32_t kStatistics = 10;

// Positions in the stage's slot array. A term without a group or label leaves that slot
// undeclared, and the row loop skips it.
enum Slot : int32_t { kValue, kName, kKey, kLabel };

// Lives in the level's pool, and request.context points back to it, so it must stay at the address
// where it was allocated.
struct BoxWork {
  BoxRequest request;
  ExpOpData* d;
  const ColumnRecord* column;
  const ColumnRecord* group;
  const ColumnRecord* label;
  int32_t name_width;
};

bool is_text(const ColumnRecord* c) {
  return c->type == coltype::byte || c->type == coltype::text || c->type == coltype::counted ||
         c->type == coltype::zero_text;
}

// A key or label of the current row: a number, or the text's bytes (blank-filled).
Status take(const ColumnRecord* c, bool numeric, double* number, char* text, int32_t length) {
  if (numeric) return xop_read_number(c, number) ? 0 : kXopNoColumn;
  if (!is_text(c)) return kXopNoColumn;
  std::memset(text, ' ', size_t(length));
  // The smaller length wins: with length 8 and width 5, five bytes are copied and three blanks
  // remain.
  std::memcpy(text, c->source, size_t(std::min(length, c->width)));
  return 0;
}

// On entry *count is the room in the arrays, on return the rows filled. A partly filled batch
// still answers 0; box_end comes only from a call that finds no row left.
int32_t box_get(BoxRequest* request, double* keys, char* key_texts, double* values, double* labels, char* label_texts,
                int64_t* count) {
  auto* w = static_cast<BoxWork*>(request->context);
  ExpOpData* d = w->d;
  int64_t n = 0;
  while (n < *count && d->delivered < d->source_rows) {
    if (Status s = xop_next_row(d); failed(s)) return static_cast<int32_t>(s);
    ++d->delivered;
    // Preset to missing and the read's result ignored, so an unreadable value does not stop the
    // pass, whereas an unreadable key or label does.
    double v = xop_missing_value();
    xop_read_number(w->column, &v);
    values[n] = v;
    Status s = 0;
    // Texts are packed without terminators: with a key length of 8, row 3 starts at byte 24.
    if (w->group)
      s = take(w->group, request->key_numeric, keys + n, key_texts + n * request->key_length, request->key_length);
    if (!failed(s) && request->label_present)
      s = take(w->label, request->label_numeric, labels + n, label_texts + n * request->label_length,
               request->label_length);
    if (failed(s)) return static_cast<int32_t>(s);
    ++n;
  }
  *count = n;
  return n == 0 ? box_end : 0;
}

// The group column's format, when it has one, makes the groups by text.
void format_key(const ColumnRecord* group, BoxRequest& r, ExpOpData* d) {
  if (!group->format_name || group->declared_width < 0) return;
  const std::string text = yolgstr_copy(d->strings, group->format_name);
  char name[33] = {};
  int32_t width = 0, decimals = 0;
  if (failed(zspltfm(text.data(), size32(text.size()), name, &width, &decimals))) return;
  int64_t handle = -1;
  if (failed(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kFormatLookup, nullptr, &handle))) return;
  r.key_formatted = 1;
  r.format = handle;
  // The width comes from the column; the one split from the format's text is not used.
  r.format_width = group->declared_width;
}

int32_t option_or(ExpOpData* d, const FuncInfo* term, const char* name, int32_t otherwise) {
  double v = 0;
  return xop_number_option(d, term, name, &v) ? xop_truncate(v) : otherwise;
}

// The columns of a key or label: a number, or a text as long as the key.
XopColumn keyed(const char* suffix, const ColumnRecord* c, bool numeric, int32_t length) {
  XopColumn out;
  out.suffix = suffix;
  out.label = c->label;
  out.like = c;
  // A numeric column takes its type from `like`. A text needs exactly this width, because
  // xop_box_value writes that many bytes.
  if (!numeric) {
    out.type = coltype::text;
    out.width = length;
  }
  return out;
}
}  // namespace

Status xop_box(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* column = nullptr;
  const ColumnRecord* group = nullptr;
  const ColumnRecord* label = nullptr;
  for (const TermArgument* a : xop_column_arguments(term)) {
    // The first unnamed column is kept, while a repeated X or Datalabel replaces the earlier one.
    if (!a->option_name) column = column ? column : a->column;
    else if (a->option_name == xop_text(d, "X")) group = a->column;
    else if (a->option_name == xop_text(d, "Datalabel")) label = a->column;
  }
  if (!xop_numeric(column)) return kXopNoColumn;
  for (const ColumnRecord* c : {group, label})
    if (c && !xop_numeric(c) && !is_text(c)) return kXopNoColumn;
  auto* w = static_cast<BoxWork*>(pool_alloc(d->pool, sizeof(BoxWork)));
  if (!w) return kXopNoColumn;
  *w = BoxWork{{}, d, column, group, label, 0};
  BoxRequest& r = w->request;
  r.reader = box_get;
  r.context = w;
  r.definition = option_or(d, term, "Percentile", 5);
  r.extreme = option_or(d, term, "Extreme", 0);
  r.labelfar = option_or(d, term, "Labelfar", 0);
  if (group) {
    r.key_numeric = xop_numeric(group) ? 1 : 0;
    r.key_length = r.key_numeric ? 0 : group->width;
    format_key(group, r, d);
  }
  if (label) {
    r.label_present = 1;
    r.label_numeric = xop_numeric(label) ? 1 : 0;
    r.label_length = r.label_numeric ? 0 : label->width;
  }
  // One column may serve as value, group and label, so its number is listed once.
  std::vector<int32_t> numbers;
  for (const ColumnRecord* c : {column, group, label})
    if (c && std::find(numbers.begin(), numbers.end(), c->number) == numbers.end()) numbers.push_back(c->number);
  // Attaching also sets the delivered count to 0, so box_get starts at the first row.
  if (Status s = xop_attach(d, &numbers); failed(s)) return s;
  const int32_t status = zbox(&r);
  xop_rewind(d);
  if (status != 0) {
    // The stage does not hold the work yet, so xop_box_finish would not release this request.
    zboxtrm(&r);
    // box_get hands a failed Status through zbox as a plain int32_t; a negative result is turned
    // back into a Status here.
    return status < 0 ? st::make(static_cast<uint32_t>(status)) : kXopNoColumn;
  }
  OperatorStage* stage = term->stage;
  // Set before the columns are declared, so that the request is still finished when a declaration
  // fails.
  stage->work = w;
  stage->rows = r.rows;
  // Message 726 + 10 - 1 = 735 sets the column's width; without it the names are cut to one
  // character.
  const Message* widest = host_message(kNameTable, kFirstName + kStatistics - 1);
  w->name_width = widest ? static_cast<int32_t>(std::strlen(widest->text)) : 1;
  XopColumn value;
  value.suffix = "__Y";
  value.label = column->label;
  value.like = column;
  XopColumn name;
  name.suffix = "_ST";
  name.label = xop_suffixed(d, term, "_ST");
  name.type = coltype::text;
  name.width = w->name_width;
  Status s = xop_declare(d, term, kValue, value);
  if (!failed(s)) s = xop_declare(d, term, kName, name);
  if (!failed(s) && group) s = xop_declare(d, term, kKey, keyed("__X", group, r.key_numeric, r.key_length));
  if (!failed(s) && label) s = xop_declare(d, term, kLabel, keyed("_DL", label, r.label_numeric, r.label_length));
  return s;
}

void xop_box_value(OperatorStage* stage, int32_t slot, int64_t row, uint8_t* to) {
  const auto* w = static_cast<const BoxWork*>(stage->work);
  const BoxRequest& r = w->request;
  switch (slot) {
    case kValue: std::memcpy(to, r.values + row, sizeof(double)); break;
    case kName: {
      std::memset(to, ' ', size_t(w->name_width));
      const int32_t code = r.codes[row];
      // A code outside 0 to 9, or one without a message, leaves the name blank.
      const Message* m = code >= 0 && code < kStatistics ? host_message(kNameTable, kFirstName + code) : nullptr;
      if (m) std::memcpy(to, m->text, std::min(std::strlen(m->text), size_t(w->name_width)));
      break;
    }
    case kKey:
      if (r.key_numeric) std::memcpy(to, r.keys + row, sizeof(double));
      else std::memcpy(to, r.character_keys + row * r.key_length, size_t(r.key_length));
      break;
    default:
      if (r.label_numeric) std::memcpy(to, r.labels + row, sizeof(double));
      else std::memcpy(to, r.character_labels + row * r.label_length, size_t(r.label_length));
  }
}

// Clearing the work keeps end_level from finishing a stage the row loop has already finished. The
// BoxWork itself goes with the pool.
void xop_box_finish(OperatorStage* stage) {
  if (auto* w = static_cast<BoxWork*>(stage->work)) zboxtrm(&w->request);
  stage->work = nullptr;
}
