// The stored table of a report table: the rows the staging output wrote, kept
// by the staging document under the output's entry. When the template names
// class levels, the table helper reads the stored rows back from the document
// into a scratch data set in WORK, a summary is computed on that, and a class
// information object over it becomes the data object's delegate, which the
// destinations' views ask for each level's values.
#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/datasets.h"
#include "host/core/pools.h"
#include "report/table_render.h"
#include "yol/include/data_records.h"

namespace {
// The scratch copy of the stored table the summary reads: WORK goes with the
// session, and a later render writes the member over.
constexpr char kLibrary[] = "WORK";
constexpr char kScratchMember[] = "_QUVRPTL";
constexpr char kMemberType[] = "DATA    ";
// A document path as the stored table's place gives it.
constexpr uint16_t kMostPath = 256;
// A string handle's text is kept to this many bytes in the scratch copy.
constexpr int32_t kMostHandleText = 256;

std::string text_answer(const AttributeItem& it, uint16_t capacity) {
  if (it.type != ty::text || !it.p.text || it.v.counted.len > capacity) return {};
  return std::string(it.p.text, it.v.counted.len);
}

// Each data column's number under its name, for the summary.
Status column_numbers(RenderState* r) {
  Status s = make_dictionary(r, &r->column_numbers);
  for (int32_t n = 1; n <= r->data_columns && !failed(s); ++n) {
    ColumnRecord* c = nullptr;
    if (failed(s = column_record(r, n, &c))) return s;
    s = send(r->column_numbers, sel::add, handle_item(0, c->name), item_i32(0, n));
  }
  return s;
}

// Level j's variable in the stored table, by the name the template gives it.
Status level_variable(RenderState* r, Object* info, int32_t j, int32_t* number) {
  AttributeItem name = item_of(attr::name, ty::handle);
  Status s = send(info, sel::class_level, item_i32(attr::positional, j), name);
  if (failed(s)) return s;
  const std::string text = handle_text(r, static_cast<StringHandle>(name.v.ptr));
  if (text.empty()) return st::attr_not_set;
  return xvfind(r->stored, text.data(), size32(text.size()), number);
}

Status summary(RenderState* r) {
  TableAdapterData* d = r->d;
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  AttributeItem set = item_of(attr::data_set, ty::v64);
  set.v.i64 = static_cast<int64_t>(r->stored);
  const AttributeItem extra[] = {set, item_obj(attr::positional, r->column_numbers)};
  return host_new_inst("Stat", "Summary", &r->summary, &placement, 2, extra);
}

// One data column's variable in the scratch copy and the slot it is written
// from: numbers as numbers, texts and string handles as characters.
struct ScratchColumn {
  ColumnRecord* column;
  std::vector<char> slot;
};

Status define_scratch_column(RenderState* r, DsHandle transfer, ScratchColumn* c) {
  const bool number = c->column->type == coltype::number;
  const int32_t width = number ? 8
                        : c->column->type == coltype::handle ? kMostHandleText
                                                             : std::max<int32_t>(c->column->width, 1);
  c->slot.assign(static_cast<size_t>(width), ' ');
  const std::string name = handle_text(r, c->column->name);
  VariableDescriptor d{};
  xvnamei(&d);
  d.type = number ? ds_type::numeric : ds_type::character;
  d.length = width;
  d.name = name.data();
  d.name_length = static_cast<int16_t>(name.size());
  return xvputd(transfer, &d, 0, c->slot.data(), width);
}

// The row the table helper put in the data object's row buffer, into the slots.
void fill_scratch_row(RenderState* r, std::vector<ScratchColumn>* columns) {
  for (ScratchColumn& c : *columns) {
    const char* at = static_cast<const char*>(c.column->source);
    if (!at) continue;
    if (c.column->type == coltype::number) {
      std::memcpy(c.slot.data(), at, 8);
      continue;
    }
    std::fill(c.slot.begin(), c.slot.end(), ' ');
    if (c.column->type == coltype::handle) {
      StringHandle h = nullptr;
      std::memcpy(&h, at, sizeof h);
      const std::string text = handle_text(r, h);
      std::memcpy(c.slot.data(), text.data(), std::min(text.size(), c.slot.size()));
    } else {
      std::memcpy(c.slot.data(), at, strnlen(at, c.slot.size()));
    }
  }
}

// Writes every stored row, as the table helper reads it from the staging
// document, to the scratch member.
Status write_scratch_rows(RenderState* r, DsHandle ds) {
  std::vector<ScratchColumn> columns;
  for (int32_t n = 1; n <= r->data_columns; ++n) {
    ColumnRecord* c = nullptr;
    if (Status s = column_record(r, n, &c); failed(s)) return s;
    columns.push_back({c, {}});
  }
  DsHandle transfer = 0;
  Status s = xvputi(ds, size32(columns.size()), 0, &transfer);
  for (ScratchColumn& c : columns)
    if (!failed(s)) s = define_scratch_column(r, transfer, &c);
  if (!failed(s)) s = xvpute(transfer);
  AttributeItem stored = item_of(attr::stored_rows, ty::dbl);
  if (!failed(s)) s = send(r->reader, sel::get_attrs, stored);
  if (!failed(s) && (!(stored.v.d >= 0) || stored.v.d > 2147483647.0)) s = st::bad_item;
  const int64_t rows = failed(s) ? 0 : static_cast<int64_t>(stored.v.d);
  for (int64_t i = 0; i < rows && !failed(s); ++i) {
    if (failed(s = send(r->reader, sel::next))) break;
    fill_scratch_row(r, &columns);
    if (!failed(s = xyvput(transfer, 0))) s = xoadd(ds);
  }
  if (transfer) xvputt(transfer);
  return s;
}

// The scratch copy of the stored table, read through the table helper; the
// helper and the located entry are let go again before the final output
// attaches its own.
Status copy_stored_table(RenderState* r) {
  MemberDescriptor name{};
  Status s = host_member_descriptor(kLibrary, r->member, kMemberType, &name);
  if (failed(s) || failed(s = attach_stored_reader(r))) return s;
  DsHandle ds = 0;
  if (!failed(s = xoopen(&ds, &name, ds_open::output))) {
    s = write_scratch_rows(r, ds);
    const Status closed = xoclose(ds, failed(s) ? ds_close::discard : 0);
    if (!failed(s)) s = closed;
  }
  const Status released = release_stored_reader(r);
  return failed(s) ? s : released;
}
}  // namespace

Status keep_document_entry(RenderState* r) {
  r->document = nullptr;
  r->stored_path.clear();
  if (!r->staging.object) return 0;
  // While the output is open the destination's directory is the output's
  // own entry, with the copy numbers the document chose.
  AttributeItem place[] = {item_obj_out(attr::document_manager), item_of(attr::document_directory, ty::text)};
  // A staging destination that keeps no document stores no table.
  if (failed(send(r->staging.object, sel::get_attrs, std::span<AttributeItem>(place)))) return 0;
  if (place[0].type != ty::object || place[1].type != ty::text || place[1].v.counted.len > kMostPath) return 0;
  r->document = place[0].v.obj;
  r->stored_path = text_answer(place[1], kMostPath);
  if (r->stored_path.size() < 2 || r->stored_path.front() != '\\') r->document = nullptr;
  return 0;
}

Status locate_stored_table(RenderState* r) {
  if (!r->document) return 0;
  r->member = kScratchMember;
  return 0;
}

Status render_class_levels(RenderState* r) {
  TableAdapterData* d = r->d;
  if (r->class_levels <= 0) return 0;
  if (!r->document) return st::attr_not_set;  // class levels need the stored table
  Status s = copy_stored_table(r);
  if (failed(s)) return s;
  MemberDescriptor name{};
  s = host_member_descriptor(kLibrary, r->member, kMemberType, &name);
  if (failed(s) || failed(s = xoopen(&r->stored, &name, ds_open::input))) return s;
  if (failed(s = column_numbers(r)) || failed(s = summary(r))) return s;
  AttributeItem info = item_obj_out(attr::class_info);
  if (failed(s = send(d->report_template, sel::get_attrs, info))) return s;
  if (!info.v.obj) return st::attr_not_set;
  for (int32_t j = 1; j <= r->class_levels && !failed(s); ++j) {
    int32_t number = 0;
    if (failed(s = level_variable(r, info.v.obj, j, &number))) return s;
    s = send(r->summary, sel::add_class_level, item_i64(attr::positional, number), item_i64(attr::positional, 1),
             item_i64(attr::sort, 1), item_flag(attr::descending_order, 0));
  }
  if (failed(s)) return s;
  AttributeItem selection = item_flag(attr::variable_selection, 1);
  s = send(d->report_template, sel::attach_summary, item_obj(attr::positional, r->summary), selection);
  if (failed(s)) return s;
  // The template's selection is the stored table's: its readers bind only those variables.
  if (selection.type == ty::pointer && selection.v.ptr &&
      failed(s = xvsele(r->stored, static_cast<const VariableSelection*>(selection.v.ptr))))
    return s;
  if (failed(s = send(r->summary, sel::start_source))) return s;
  if (failed(s = send(r->summary, sel::compute_summary, item_i64(attr::positional, 1)))) return s;
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  const AttributeItem strings = item_obj(attr::string_manager, d->adapter.string_manager);
  if (failed(s = host_new_inst("Report", "ClassInfo", &r->class_info, &placement, 1, &strings))) return s;
  if (failed(s = send(r->class_info, sel::data_source, item_obj(attr::table_summary, r->summary)))) return s;
  return send(d->data, sel::set_attrs, item_obj(attr::delegate, r->class_info));
}

Status release_stored_table(RenderState* r) {
  Status first = 0;
  if (r->summary) host_delete(r->summary);
  r->summary = nullptr;
  if (r->stored) first = xoclose(r->stored, 0);
  r->stored = 0;
  if (r->column_numbers) host_delete(r->column_numbers);
  r->column_numbers = nullptr;
  return first;
}
