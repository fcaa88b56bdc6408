// The data section of a graph description: the variable list and every
// row's values. Each term of the graph template is matched to what it stands
// for in this output (a dynamic variable's constant, a column, or a column
// under another name); the matched columns are listed as "StatVariable"
// elements and each row writes one value per listed column, in the same
// order, so that the n-th value of a row belongs to the n-th variable.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgvalue.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/collections/associative_array.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/formats/formats.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
constexpr size_t kNameLimit = 50;
constexpr size_t kLabelLimit = 300;
constexpr size_t kFormatNameLimit = 10;
constexpr size_t kFormatTextLimit = 30;
constexpr int32_t kValueLimit = 300;
constexpr int32_t kMessages = 580;
constexpr int32_t kUnmatched = 600;
constexpr int32_t kValueLost = 606;
constexpr Status kInternal = st::make(0x80122252u);
constexpr Status kNoValueType = st::make(0x80122255u);
constexpr std::string_view kNobs = "___NOBS___";
constexpr std::string_view kTypeNames[] = {"Unknown", "String", "Numeric", "Time Date", "Time Delta"};

bool is_text_type(int32_t type) { return type == 1 || type == 6 || type == 17 || type == 20 || type == 66; }

struct Columns {
  const ColumnRecord* first = nullptr;
  int32_t count = 0;
  Object* table = nullptr;  // the data object's dynamic variables
};

Columns columns_of(Object* data_object) {
  Columns c;
  if (!data_object) return c;
  AttributeItem items[3] = {item_of(attr::first_column, ty::pointer), item_of(attr::column_count, ty::i32),
                            item_obj_out(attr::objects)};
  send(data_object, sel::get_attrs, std::span(items));
  if (items[0].status == 0) c.first = static_cast<const ColumnRecord*>(items[0].v.ptr);
  if (items[1].status == 0) c.count = items[1].v.i32;
  if (items[2].status == 0 && items[2].type == ty::object) c.table = items[2].v.obj;
  return c;
}

std::string text_of(Object* strings, StringHandle h) { return stg_text(strings, h); }

// ---- matchVarToDataCols ----

void take_constant(ViewTerm* t, const AttributeItem& value) {
  t->term.constant = value;
  t->term.kind = is_text_type(value.type) || value.type == ty::handle ? 0 : 1;
}

bool same_name(Object* strings, StringHandle a, StringHandle b) {
  if (a == b) return true;
  return a && b && lower_case(text_of(strings, a)) == lower_case(text_of(strings, b));
}

// Fills the term's match; *renamed gets the column-side name when the column
// gives the term another one.
void match(const Columns& cols, Object* strings, ViewTerm* t, StringHandle* renamed) {
  *renamed = nullptr;
  AttributeItem value;
  bool hit = false;
  if (cols.table && stg_dynamic_value(cols.table, t->name, &value)) {
    take_constant(t, value);
    hit = true;
  }
  const ColumnRecord* c = cols.first;
  for (int32_t i = 0; !hit && c && i < cols.count; ++i, c = c->next) {
    if (same_name(strings, c->name, t->name)) {
      t->term.kind = termkind::column;
      t->column = c;
      hit = true;
    } else if (c->has_scalars && c->scalars && stg_dynamic_value(c->scalars, t->name, &value)) {
      if (value.type == ty::handle) {
        t->term.kind = termkind::column;
        t->column = c;
        *renamed = static_cast<StringHandle>(value.v.ptr);
      } else {
        take_constant(t, value);
      }
      hit = true;
    }
  }
  t->term.unmatched = hit ? 0 : 1;
  if (!hit) return;
  const int32_t type = t->term.kind == termkind::column ? t->column->type : t->term.constant.type;
  t->data_type = is_text_type(type) || type == ty::handle ? 1 : 2;
  if (t->term.kind == termkind::column && t->column->has_scalars && t->column->scalars) {
    const StringHandle nobs = yolv::yolstxt(strings, kNobs.data(), size32(kNobs.size()));
    if (nobs && stg_dynamic_value(t->column->scalars, nobs, &value)) {
      if (value.type == ty::i32) t->nobs = value.v.i32;
      else if (value.type == ty::dbl) t->nobs = static_cast<int32_t>(value.v.d);
    }
  }
}

// ---- processDatatags ----

struct Entry {
  std::string key;
  StringHandle name;
  const DataTerm* record;
};

// The template's terms in the order of their names' texts: the collection's
// own order follows handle addresses, which differ from run to run.
std::vector<Entry> sorted_terms(Object* map, Object* strings) {
  std::vector<Entry> out;
  for (int32_t i = 0; map && i < assoc_array_count(map); ++i) {
    AttributeItem key, value;
    if (!assoc_array_entry(map, i, &key, &value) || key.type != ty::handle || value.type != ty::pointer || !value.v.ptr)
      continue;
    const auto name = static_cast<StringHandle>(key.v.ptr);
    out.push_back({text_of(strings, name), name, static_cast<const DataTerm*>(value.v.ptr)});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

bool map_has(Object* map, StringHandle key) {
  AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_of(attr::value, 0)};
  items[0].v.ptr = key;
  return !failed(send(map, sel::get, std::span(items)));
}

Status map_add(Object* map, StringHandle key, ViewTerm* t) {
  AttributeItem k = item_of(attr::positional, ty::handle);
  k.v.ptr = key;
  return send(map, sel::add, k, item_ptr(attr::positional, &t->term));
}

std::string cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The label, cleaned; in the embedded form cleaned twice, and at most 256 bytes after the first.
Status clean_label(StgViewState* st, std::string* label) {
  Status s = stgview_clean(st, label);
  if (failed(s) || st->object_block_mode != 1) return s;
  if (label->size() > kCleanTwiceLimit) {
    wrmksub({"mrkstgv", "2144"});
    return kInternal;
  }
  return stgview_clean(st, label);
}

// The column's format: the host's own gives the handle its values are
// written through; a name the host does not know may be a user format, whose
// ranges the description carries (by the name in full, as the catalog has it).
void note_format(StgViewState* st, ViewTerm* t, Object* strings) {
  const std::string name = text_of(strings, t->column->format_name);
  t->format_name = cut(name, kFormatNameLimit);
  if (t->format_name.empty()) return;
  int64_t handle = 0;
  if (!failed(xfrname(host_current_context(), t->format_name.data(), size32(t->format_name.size()),
                      kFormatLookup, nullptr, &handle))) {
    t->format_handle = handle;
    return;
  }
  if (std::find(st->user_formats.begin(), st->user_formats.end(), name) == st->user_formats.end())
    st->user_formats.push_back(name);
}

Status write_variable(StgViewState* st, ViewTerm* t, Object* strings) {
  const ColumnRecord* c = t->column;
  std::string column = cut(text_of(strings, c->name), kNameLimit);
  std::string label = cut(text_of(strings, c->label), kLabelLimit);
  if (label.empty()) label = column;
  std::string name = text_of(strings, t->name);
  Status s = clean_label(st, &label);
  // Names are cleaned too: a name literal may hold any character.
  if (!failed(s)) s = stgview_clean(st, &column);
  if (!failed(s)) s = stgview_clean(st, &name);
  note_format(st, t, strings);
  if (!failed(s) && !t->format_name.empty())
    s = stgview_attribute(st, "format", stgview_format_text(t->format_name, c->declared_width, c->declared_decimals));
  if (!failed(s) && t->data_type == 2) s = stgview_attribute(st, "encoding", "Text");
  if (!failed(s) && t->nobs > 0) s = stgview_attribute(st, "nobs", std::to_string(t->nobs));
  if (failed(s)) return s;
  const AttributeItem items[] = {item_text(attr::positional, "StatVariable"), item_i32(attr::empty, 1),
                                 item_text(attr::ref_id, column), item_text(attr::name, name),
                                 item_text(attr::label, label),
                                 item_text(attr::value_type, kTypeNames[t->data_type]),
                                 item_obj(attr::event_dynamic_values, st->event_attrs)};
  std::vector<AttributeItem> call(std::begin(items), std::end(items));
  s = stgview_event(st, std::span(call));
  const Status emptied = send(st->event_attrs, sel::remove_all);
  return failed(s) ? s : emptied;
}

Status list_variables(Object* self, StgViewState* st, Object* map) {
  const OutputInterface& out = stgview_data(self)->view.interface_copy;
  Object* strings = out.string_manager;
  const Columns cols = columns_of(out.data);
  for (const Entry& e : sorted_terms(st->term_map, strings)) {
    auto* t = new (std::nothrow) ViewTerm{*e.record, e.name, 0, nullptr, 0, {}, 0, 0};
    if (!t) return st::out_of_memory;
    st->terms.push_back(t);
    StringHandle renamed = nullptr;
    match(cols, strings, t, &renamed);
    if (t->term.unmatched) {
      xpmlog(kMessages, kUnmatched, {e.key});
      continue;
    }
    const StringHandle key = renamed ? renamed : e.name;
    if ((st->flags & stgview::debug) && renamed)
      xpslog("%s", ("%3zDEBUG Replacing column " + e.key + " with " + text_of(strings, renamed)).c_str());
    if (map_has(map, key)) {
      if (st->flags & stgview::debug)
        xpslog("%s", ("%3zDEBUG Duplicated column " + text_of(strings, key) + " : Omitting!").c_str());
      continue;
    }
    Status s = map_add(map, key, t);
    if (!failed(s) && t->term.kind == termkind::column) {
      st->written.push_back(t);
      s = write_variable(st, t, strings);
    }
    if (failed(s)) return s;
  }
  return 0;
}

// ---- processVarValue ----

std::string text_value(Object* strings, const ViewTerm* t, const uint8_t* row) {
  const ColumnRecord* c = t->column;
  const uint8_t* at = row + c->row_offset;
  std::string text;
  if (c->type == coltype::handle) {
    StringHandle h = nullptr;
    std::memcpy(&h, at, sizeof h);
    text = text_of(strings, h);
  } else if (c->type == coltype::byte) {
    text.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(std::max(c->width, 1)));
  } else {
    int32_t length = 0;
    std::memcpy(&length, at - 4, sizeof length);
    const char* bytes = reinterpret_cast<const char*>(at);
    if (c->width == 0) std::memcpy(&bytes, at, sizeof bytes);
    if (c->width > 0) length = std::min(length, c->width);
    if (bytes && length > 0) text.assign(bytes, static_cast<size_t>(length));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool number_value(const ColumnRecord* c, const uint8_t* row, double* out) {
  const uint8_t* at = row + c->row_offset;
  switch (c->type) {
    case coltype::i16: { int16_t v; std::memcpy(&v, at, 2); *out = v; return true; }
    case coltype::i32: { int32_t v; std::memcpy(&v, at, 4); *out = v; return true; }
    case coltype::i64: { int64_t v; std::memcpy(&v, at, 8); *out = static_cast<double>(v); return true; }
    case coltype::number: *out = wzrftrc(at, c->width); return true;
    default: return false;
  }
}

// A formatted number in the column's own format width (the format's, else 8).
bool formatted_number(const ViewTerm* t, double value, std::string* out) {
  const ColumnRecord* c = t->column;
  return stgview_formatted_number(t->format_name, c->format_width > 0 ? c->format_width : 8, c->decimals, value, out);
}

// A value: its text, or its one-character missing code.
struct Value {
  std::string text;
  char missing = 0;   // ' ' for an empty text
  bool lost = false;  // the value could not be written: a missing value stands in
};

Status value_of(Object* strings, const ViewTerm* t, const uint8_t* row, Value* v) {
  if (t->data_type == 1) {
    v->text = cut(text_value(strings, t, row), kValueLimit);
    if (v->text.empty()) v->missing = ' ';
    return 0;
  }
  double number = 0;
  if (!number_value(t->column, row, &number)) {
    wrmksub({std::to_string(t->column->type)});
    return kNoValueType;
  }
  if (t->formatted) {
    if (!formatted_number(t, number, &v->text)) v->lost = true;
    return 0;
  }
  if (const char code = stgview_missing_code(number)) {
    v->missing = code;
    return 0;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%-32g", number);
  v->text = buffer;
  return 0;
}

// Direct mode: the value elements of a row gather in the view's row text,
// which the row loop writes to the stream once per row.
void append_missing(StgViewState* st, char code) {
  st->row_text += "<V M=\"";
  st->row_text += code;
  st->row_text += "\"></V>";
}

// A value as an event of its own (the description embedded in the
// destination's document): its start with the value, then its finish.
Status value_event(StgViewState* st, const AttributeItem& value) {
  AttributeItem start[2] = {item_i32(attr::positional, tev::StatDataValue), value};
  const Status s = stgview_event(st, start);
  AttributeItem end[2] = {item_i32(attr::positional, tev::StatDataValue), item_i32(attr::finish, 1)};
  return failed(s) ? s : stgview_event(st, end);
}

Status write_missing(StgViewState* st, char code) {
  const std::string c(1, code);
  if (st->value_stream) {
    append_missing(st, code);
    return 0;
  }
  return value_event(st, item_text(attr::missing_value_text, c));
}

// A text value, cleaned; false when it cannot be (the caller writes a missing value).
bool cleaned_value(StgViewState* st, std::string* text) {
  if (failed(stgview_clean(st, text))) return false;
  if (st->value_stream || st->object_block_mode != 1) return true;
  return text->size() <= kCleanTwiceLimit && !failed(stgview_clean(st, text));
}

Status write_text(StgViewState* st, const std::string& text) {
  if (st->value_stream) {
    st->row_text += "<V>";
    st->row_text += text;
    st->row_text += "</V>";
    return 0;
  }
  return value_event(st, item_text(attr::scalar_value, text));
}
}  // namespace

bool stgview_formatted_number(std::string_view format, int32_t width, int32_t decimals, double value,
                              std::string* out) {
  char buffer[kValueLimit];
  int32_t length = std::min(width, kValueLimit);
  if (failed(yolv::fmt_dbl(value, length, decimals, length, format.data(), size32(format.size()), buffer,
                           &length)))
    return false;
  out->assign(buffer, static_cast<size_t>(std::max(length, 0)));
  while (!out->empty() && out->front() == ' ') out->erase(out->begin());
  return true;
}

char stgview_missing_code(double value) {
  const char c = host_missing_char(value);
  return c == ' ' ? '.' : c;  // a pattern outside the letters counts as the ordinary missing value
}

std::string stgview_format_text(std::string_view name, int32_t width, int32_t decimals) {
  std::string text(name);
  if (width != -1) {
    text += std::to_string(width) + ".";
    if (decimals != -1) text += std::to_string(decimals);
  } else if (text.find('.') == std::string::npos) {
    text += '.';
  }
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return cut(text, kFormatTextLimit);
}

Status stgview_process_datatags(Object* self) {
  StgViewState* st = stgview_data(self)->state;
  if (!st || !st->graph_document) return st::attr_not_set;
  AttributeItem list = item_text(attr::positional, "StatVariableList");
  Status s = stgview_event(st, std::span(&list, 1));
  Object* map = nullptr;
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  if (!failed(s)) s = host_new_inst("collection", "AssociativeArray", &map, &pool);
  if (!failed(s)) s = list_variables(self, st, map);
  if (failed(s)) {
    if (map) host_delete(map);
    st->written.clear();
    return s;
  }
  st->term_map = map;
  st->flags |= stgview::owns_map;
  AttributeItem end[2] = {item_text(attr::positional, "StatVariableList"), item_i32(attr::finish, 1)};
  return stgview_event(st, end);
}

Status stgview_process_value(Object* self, StgViewState* st, const ViewTerm* t, const uint8_t* row) {
  Object* strings = stgview_data(self)->view.interface_copy.string_manager;
  Value v;
  Status s = value_of(strings, t, row, &v);
  if (failed(s)) return s;
  // A number's text holds nothing the map escapes; only texts are cleaned.
  if (!v.missing && !v.lost && (t->data_type == 1 || t->formatted) && !cleaned_value(st, &v.text)) v.lost = true;
  if (v.lost) {
    // A value that cannot be written keeps its place: the rest of the row
    // must stay with its own variables.
    xpmlog(kMessages, kValueLost, {text_of(strings, t->name)});
    v.missing = '.';
  }
  return v.missing ? write_missing(st, v.missing) : write_text(st, v.text);
}
