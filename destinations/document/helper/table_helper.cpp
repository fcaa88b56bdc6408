// YOL.TABLE_HELPER: stores the rows a data object delivers beside a stored
// output object ("_data_" with "_buffers_", "_info_" and, for string
// handles, "_strings_") and reads them back one row at a time, described by
// the column records of a data object.
//
// Readers name the stored table by an item handle: either "_data_" itself or
// the directory that holds it (the data object's own persisted copy passes
// that), so `attach` looks for "_data_" under the handle first.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "destinations/document/helper/helper_internal.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/quvdoc.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/task_hold.h"
#include "hostcm/entry_keys.h"
#include "yol/include/yol_services.h"

namespace {
// th_attach turns every failure after the column selection into this code and logs the underlying
// status, so a caller sees one answer for a table that cannot be opened or read.
constexpr Status kNoInfo = st::make(0x80122018u);
constexpr Status kBadType = st::make(0x8000802Au);
// First value of both "_buffers_" and "_info_", so a reader has to step over it before it reaches
// the rows or the row count.
constexpr int64_t kRecordVersion = 4;
constexpr int64_t kWholeLimit = 32768;  // "_buffers_" smaller than this is read at once
constexpr char kData[] = "_data_";
constexpr char kBuffers[] = "_buffers_";
constexpr char kInfo[] = "_info_";

// Makes the state on first use and answers null when memory runs out. Methods that must not create
// a state, such as th_detach and th_next, read the state field directly instead.
HelperState* state_of(Object* self, ClassRecord* context) {
  HelperData* d = helper_data(self, context);
  if (!d->state) d->state = new (std::nothrow) HelperState;
  return d->state;
}

std::string item_path(IsHandle handle) {
  StoreInfo info{};
  if (failed(xysinfo(handle, &info, nullptr, -1, 0, is_info::path)) || !info.path) return "?";
  return std::string(info.path, size_t(std::max(info.path_length, 0)));
}

// Logs and hands the status back unchanged, so that a caller can return the result of this call
// directly.
Status complain(const HelperState& h, const char* what, Status s) {
  host_log_error("Stored table " + h.where + ": " + what + " (" + host_status_text(s) + ").");
  return s;
}

// Asks for all three attributes in one send. The outputs are assigned before the status is known,
// so a caller must test the status before using them.
Status read_columns(Object* data, int32_t* row_length, int32_t* count, ColumnRecord** first) {
  AttributeItem items[3] = {item_of(attr::row_length, ty::i32), item_of(attr::column_count, ty::i32),
                            item_of(attr::first_column, ty::v64)};
  Status s = send(data, sel::get_attrs, std::span<AttributeItem>(items));
  *row_length = items[0].v.i32;
  *count = items[1].v.i32;
  *first = static_cast<ColumnRecord*>(items[2].v.ptr);
  return s;
}

// Null without a string manager; column_scalar and rows_allowed take that as "no such value".
StringHandle text_handle(Object* strings, const char* text) {
  return strings ? yolv::yolstxt(strings, text, int32_t(std::strlen(text))) : nullptr;
}

// ---- writer ----

// A named value of a column's scalars (type 0 when it has none). The scalars
// are a keyed collection, asked with `get` by the name's handle; a value kept
// by reference comes as a list of one.
AttributeItem column_scalar(Object* strings, const ColumnRecord* c, const char* key) {
  const AttributeItem none = item_of(attr::scalar_value, 0);
  AttributeItem get[2] = {item_of(attr::positional, ty::handle), item_of(attr::positional, 0)};
  get[0].v.ptr = text_handle(strings, key);
  // A status other than 0 counts as "not there", so a failed lookup and a missing key look the
  // same to the callers.
  if (!c->scalars || !get[0].v.ptr || send(c->scalars, sel::get, std::span<AttributeItem>(get)) != 0) return none;
  if (get[1].type != ty::list) return get[1];
  return get[1].p.items && get[1].v.counted.len > 0 ? get[1].p.items[0] : none;
}

// The scalar's presence alone decides; its value and type are not looked at.
bool is_level(Object* strings, const ColumnRecord* c) {
  return column_scalar(strings, c, "___LEVEL___").type != 0;
}

double column_nobs(Object* strings, const ColumnRecord* c) {
  const AttributeItem v = column_scalar(strings, c, "___NOBS___");
  return v.type == ty::dbl ? v.v.d : 0;
}

// A document that fails to answer counts as not temporary, so its level columns are left out and
// its rows are limited.
bool temporary_document(Object* document) {
  AttributeItem it = item_of(attr::temporary_document, ty::flag);
  return !failed(send(document, sel::get_attrs, it)) && item_int(it) != 0;
}

// Level columns are left out and the largest "___NOBS___" becomes the data
// object's own, unless everything is kept.
Status plan_columns(HelperState& h) {
  h.keep.assign(size_t(std::max(h.column_count, 0)), true);
  double nobs = 0;
  size_t i = 0;
  for (ColumnRecord* c = h.columns; c; c = c->next, ++i) {
    // The column list may be longer than the count the data object gave; the flags grow with it,
    // so that keep[i] still belongs to the i-th column.
    if (i >= h.keep.size()) h.keep.push_back(true);
    if (!h.store_all && is_level(h.strings, c)) {
      h.keep[i] = false;
      // A level column is passed over before its "___NOBS___" is looked at and before it could
      // cause a string table to be opened.
      continue;
    }
    if (!h.store_all) nobs = std::max(nobs, column_nobs(h.strings, c));
    // The string table is opened once, at the first kept handle column, and shared by the later
    // ones. A table without such columns gets no "_strings_" from here.
    if (c->type == coltype::handle && !h.table) {
      Status s = open_string_table(h.strings, h.data_dir, 2, &h.table);
      if (failed(s)) return s;
    }
  }
  // Also the way out when everything is kept, since the maximum is then never raised above 0.
  if (nobs <= 0) return 0;
  AttributeItem set[2] = {item_of(attr::scalar_name, ty::handle), item_double(attr::scalar_value, nobs)};
  set[0].v.ptr = text_handle(h.strings, "___NOBS___");
  return send(h.data, sel::scalar_set, std::span<AttributeItem>(set));
}

Status th_begin(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  HelperState* h = state_of(self, context);
  if (!h) return st::out_of_memory;
  // An open "_buffers_" means that a delivery or a reader is still active on this object, so a
  // second begin is refused before any state is changed.
  if (count < 3 || items[0].type != ty::object || !items[0].v.obj || h->buffers) return st::bad_item;
  HelperData* d = helper_data(self, context);
  h->data = items[0].v.obj;
  h->strings = items[1].type == ty::object ? items[1].v.obj : nullptr;
  Object* document = count > 3 && items[3].type == ty::object ? items[3].v.obj : nullptr;
  // Without a document to ask, everything is kept: level columns are stored and rows_allowed sets
  // no limit.
  h->store_all = !document || temporary_document(document);
  d->rows = 0;
  h->end_code = 0;
  Status s = read_columns(h->data, &d->row_length, &h->column_count, &h->columns);
  if (!failed(s)) s = make_system_item(stream_of(items[2]), &h->data_dir, kData, nullptr, is_kind::directory);
  h->own_data_dir = !failed(s);
  if (!failed(s)) s = make_system_item(h->data_dir, &h->buffers, kBuffers, nullptr, is_kind::member);
  // The version goes straight into the member before the sink takes over, which puts it ahead of
  // all rows, where open_buffers expects it.
  if (!failed(s)) s = xyswrit(h->buffers, "l", kRecordVersion);
  if (!failed(s)) s = h->sink.start(h->buffers);
  if (!failed(s)) h->where = item_path(h->data_dir);
  // Last, because a string table is opened under "_data_", which must exist by then. When a step
  // fails, the handles opened so far stay in the state and th_delete closes them.
  if (!failed(s)) s = plan_columns(*h);
  return s;
}

// The rows of this delivery that may still be stored ("___NOBS___" limits
// the rows stored in total).
int32_t rows_allowed(const HelperState& h, double stored, int32_t offered) {
  // The limit is the value plan_columns set on the data object, read again at each delivery. With
  // a limit of 100, 95 rows stored and 10 offered, 5 are allowed; with 100 already stored, none. A
  // limit that is missing, not a double or not above 0 lets all offered rows through.
  if (h.store_all) return offered;
  AttributeItem get[2] = {item_of(attr::scalar_name, ty::handle), item_of(attr::scalar_value, 0)};
  get[0].v.ptr = text_handle(h.strings, "___NOBS___");
  if (!get[0].v.ptr || failed(send(h.data, sel::scalar_get, std::span<AttributeItem>(get))) ||
      get[1].type != ty::dbl || get[1].v.d <= 0)
    return offered;
  const double left = std::max(get[1].v.d - stored, 0.0);
  // The comparison is made in doubles and the cast happens only when the rest is below `offered`,
  // so a very large limit cannot overflow the int32.
  return left < offered ? static_cast<int32_t>(left) : offered;
}

Status write_row(HelperState& h, const uint8_t* row) {
  size_t i = 0;
  for (const ColumnRecord* c = h.columns; c; c = c->next, ++i) {
    // A skipped column leaves nothing in the member, not even a placeholder. The tests on width
    // and counter columns must stay the same here, in th_next and in stored_row_bound, or the
    // reader takes one column's bytes for another's.
    if (c->width == 0 || c->source_kind == colsource::counter || (i < h.keep.size() && !h.keep[i])) continue;
    Status s = write_value(h.sink, h.table, c, row);
    if (failed(s)) return complain(h, "a value could not be stored", s);
  }
  return 0;
}

Status th_process(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  HelperState* h = state_of(self, context);
  HelperData* d = helper_data(self, context);
  if (!h || !h->buffers || count < 3) return st::bad_item;
  // The last code other than 0 wins and is kept for "_info_"; a later delivery with code 0 does
  // not erase it.
  if (items[2].v.i32 != 0) h->end_code = items[2].v.i32;
  const auto* first = static_cast<const uint8_t*>(items[0].v.ptr);
  // A delivery without a row pointer may still carry a code, so it stores no rows and succeeds.
  // Rows beyond the limit are dropped without an error.
  const int32_t rows = first ? rows_allowed(*h, d->rows, std::max(items[1].v.i32, 0)) : 0;
  for (int32_t r = 0; r < rows; ++r) {
    // The offset is computed in 64 bits: row 50000 of 50000-byte rows starts at 2,500,000,000,
    // past the int32 range.
    Status s = write_row(*h, first + int64_t{r} * d->row_length);
    if (failed(s)) return s;
    // Counted row by row, so that after a failure the count covers only rows written completely.
    d->rows += 1;
  }
  return 0;
}

// The rows gathered and not yet handed over go to "_buffers_" first.
Status close_writer(HelperState& h) {
  Status f = h.buffers ? h.sink.flush() : 0;
  if (failed(f)) complain(h, "the rows could not be stored", f);
  // Every close is tried even when an earlier step failed. The string table and "_buffers_" lie
  // under "_data_", so the directory is closed after both.
  Status s = close_string_table(h.strings, h.table);
  h.table = nullptr;
  Status b = h.buffers ? xysclos(h.buffers, 0) : 0;
  Status c = h.own_data_dir && h.data_dir ? xysclos(h.data_dir, 0) : 0;
  // A zero handle makes a second th_end do nothing and lets th_begin start a new table.
  h.buffers = h.data_dir = 0;
  h.own_data_dir = false;
  h.strings = nullptr;
  h.store_all = false;
  // The flush's failure is answered first, as it means lost rows; then the member's, the
  // directory's and the string table's.
  return failed(f) ? f : failed(b) ? b : failed(c) ? c : s;
}

Status th_end(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperState* h = state_of(self, context);
  HelperData* d = helper_data(self, context);
  if (!h || !h->buffers) return 0;
  IsHandle info = 0;
  Status s = h->sink.flush();  // a failure is told by close_writer
  // "_info_" is made only after the rows were flushed. A table whose rows failed to reach the
  // member therefore has none, and read_info refuses it.
  if (!failed(s)) s = make_system_item(h->data_dir, &info, kInfo, nullptr, is_kind::member);
  // The order is the one read_info decodes: version, row count, end code. An end code of 0 is
  // stored as 1, because th_next answers 0 for "a row was read" and the end must look different.
  if (!failed(s)) s = xyswrit(info, "lLi", kRecordVersion, static_cast<int64_t>(d->rows), h->end_code ? h->end_code : 1);
  Status i = info ? xysclos(info, 0) : 0;
  Status c = close_writer(*h);
  return failed(s) ? s : failed(i) ? i : c;
}

// ---- reader ----

Status th_detach(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperState* h = helper_data(self, context)->state;
  if (!h) return 0;
  // Works from any stage of an attach, since each handle is closed only when set. The state is
  // then reset to its defaults but not freed, so the object can attach again.
  Status s = h->buffers ? xysclos(h->buffers, 0) : 0;
  Status t = close_string_table(h->strings, h->table);
  if (h->own_data_dir && h->data_dir) xysclos(h->data_dir, 0);
  *h = HelperState{};
  return failed(s) ? s : t;
}

// The handle of "_data_": the one given, or "_data_" under it.
Status open_data(HelperState& h, IsHandle given) {
  StoreInfo info{};
  // When "_data_" is not found below the handle, the handle itself is taken as "_data_".
  // own_data_dir then stays false and the caller's handle is not closed by th_detach.
  if (failed(xysinfo(given, &info, kData, sizeof kData - 1, 0, is_info::kind))) {
    h.data_dir = given;
    return 0;
  }
  Status s = xysopen(given, &h.data_dir, kData, sizeof kData - 1, nullptr, is_kind::directory, is_access::read, nullptr);
  h.own_data_dir = !failed(s);
  return s;
}

// The columns chosen by 2919 (read) or 2276 (left out), and the packed row.
Status select_columns(HelperState& h, HelperData& d, const AttributeItem* read, const AttributeItem* left_out) {
  d.selected = h.column_count;
  // Without a selection `packed` stays empty, which tells destination to use the data object's own
  // row offsets.
  if (!read && !left_out) return 0;
  if (read && left_out) return st::bad_item;
  const AttributeItem* list = read ? read : left_out;
  // A list of columns to read starts from all false and sets the named ones; a list of columns to
  // leave out starts from all true and clears them. Naming a column twice changes nothing.
  h.keep.assign(size_t(h.column_count), !read);
  const auto* numbers = static_cast<const int32_t*>(list->p.ptr);
  for (int32_t k = 0; k < list->v.counted.len; ++k) {
    // Column numbers start at 1. A list with a length but no array gives 0 here and is refused by
    // the range test.
    const int32_t n = numbers ? numbers[k] : 0;
    if (n < 1 || n > h.column_count) return st::bad_item;
    h.keep[size_t(n - 1)] = read != nullptr;
  }
  d.selected = int32_t(std::count(h.keep.begin(), h.keep.end(), true));
  h.packed.assign(size_t(h.column_count), -1);
  // `at` places the values; `length` is a second sum that gives each text a 4-byte start and 4
  // bytes more. For an int32, a text of width 5 and an int64, the offsets are 0, 4 and 16 and `at`
  // ends at 24; `length` runs 4, 13, 24, so the row takes 24 bytes.
  int32_t at = 0, length = 0;
  size_t i = 0;
  for (const ColumnRecord* c = h.columns; c && i < h.keep.size(); c = c->next, ++i) {
    if (!h.keep[i]) continue;
    if (!storable_type(c->type)) return kBadType;
    const int32_t align = packed_alignment(c);
    at = (at + align - 1) / align * align;
    h.packed[i] = at;
    at += c->type == coltype::handle ? 8 : c->width;
    const bool text = c->type == coltype::counted || c->type == coltype::zero_text;
    const int32_t slot = text ? 4 : align;
    length = (length + slot - 1) / slot * slot + (text ? c->width + 4 : std::max(c->width, align));
  }
  // The larger sum wins, so every packed value fits. An int32 and a text of width 5 end at 9 by
  // offset, but `length` is 13, rounded up to 16.
  d.row_length = std::max((length + 7) / 8 * 8, at);
  return 0;
}

Status read_info(HelperState& h, HelperData& d) {
  IsHandle m = 0;
  OpenRecord record{};
  Status s = xysopen(h.data_dir, &m, kInfo, sizeof kInfo - 1, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &record);
  if (failed(s)) return kNoInfo;
  TaggedCursor c(record.buffer, record.length);
  int64_t version = 0, rows = 0;
  int32_t code = 0;
  // The reads stop at the first failure. The member is closed on either path, and only after the
  // cursor is done with its buffer.
  if (c.read_i64(&version) != 0 || c.read_i64(&rows) != 0 || c.read_i32(&code) != 0 || rows < 0)
    s = st::short_read;
  xysclos(m, 0);
  d.rows = static_cast<double>(rows);
  h.end_code = code;
  return s;
}

// "_buffers_" opened in memory when small, else record by record.
Status open_buffers(HelperState& h) {
  StoreInfo info{};
  Status s = xysinfo(h.data_dir, &info, kBuffers, sizeof kBuffers - 1, 0, is_info::size);
  if (failed(s)) return s;
  int64_t version = 0;
  // A size of 32767 is held in memory whole; from 32768 on the block reader is used.
  if (info.size < kWholeLimit) {
    OpenRecord record{};
    s = xysopen(h.data_dir, &h.buffers, kBuffers, sizeof kBuffers - 1, nullptr, is_kind::member,
                is_access::read | is_access::whole, &record);
    if (failed(s)) return s;
    h.cursor = TaggedCursor(record.buffer, record.length);
    h.mode = helpmode::whole;
    // Reading the version also moves the cursor to the first row; record mode does the same
    // through the block below.
    return h.cursor.read_i64(&version);
  }
  s = xysopen(h.data_dir, &h.buffers, kBuffers, sizeof kBuffers - 1, nullptr, is_kind::member, is_access::read,
              nullptr);
  if (failed(s)) return s;
  h.mode = helpmode::record;
  // The bound covers unselected columns too, because th_next has to decode them to get past them.
  // It needs h.columns, so read_columns must have run.
  h.row_bound = stored_row_bound(h.columns);
  h.block.start(h.buffers, 0);
  s = h.block.ensure(sizeof version);
  return failed(s) ? s : h.block.cursor().read_i64(&version);
}

Status th_attach(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Attaching again is allowed: whatever the object held before is closed and cleared first, and
  // so are the rows read.
  th_detach(self, context, 0, 0, nullptr, nullptr);
  HelperState* h = state_of(self, context);
  HelperData* d = helper_data(self, context);
  if (!h) return st::out_of_memory;
  if (count < 3 || items[0].type != ty::object || !items[0].v.obj || items[2].type != ty::pointer) return st::bad_item;
  Items in(count - 3, items + 3);
  h->data = items[0].v.obj;
  h->strings = items[1].type == ty::object ? items[1].v.obj : nullptr;
  Status s = read_columns(h->data, &d->row_length, &h->column_count, &h->columns);
  if (!failed(s)) s = select_columns(*h, *d, in.find(attr::columns_read), in.find(attr::columns_left_out));
  // A wrong column choice is answered with its own status and no log entry, before the store is
  // touched; later failures are logged and become kNoInfo.
  if (failed(s)) {
    th_detach(self, context, 0, 0, nullptr, nullptr);
    return s;
  }
  s = open_data(*h, stream_of(items[2]));
  if (!failed(s)) h->where = item_path(h->data_dir);
  if (!failed(s) && h->strings) {
    s = open_stored_strings(h->strings, h->data_dir, &h->table);  // a table may have no string columns
  }
  if (!failed(s)) s = read_info(*h, *d);
  if (!failed(s)) s = open_buffers(*h);
  if (failed(s)) {
    complain(*h, "the stored rows cannot be read", s);
    th_detach(self, context, 0, 0, nullptr, nullptr);
    return kNoInfo;
  }
  return 0;
}

// Where a column's value goes: the row, or the column's own value slot; a
// column with neither still has its value read (into `scratch`), so that the
// values after it are read from their own places.
uint8_t* destination(const HelperState& h, ColumnRecord* c, size_t i, uint8_t* buffer, bool* in_row,
                     std::vector<uint8_t>& scratch) {
  // `keep` is empty when no selection was made, and then every column counts as selected.
  const bool selected = i >= h.keep.size() || h.keep[i];
  *in_row = buffer && selected && h.packed.empty();
  // In a packed row in_row is false, so a text is zero-filled and gets no length before it; its
  // offset leaves no room for one. An unselected column falls through to its own slot, if it has
  // one.
  if (buffer && selected) return buffer + (h.packed.empty() ? c->row_offset : h.packed[i]);
  if (c->source) return static_cast<uint8_t*>(c->source);
  // At least 8 bytes, because read_value writes some types at their full size whatever the width,
  // such as the 8 bytes of a handle.
  scratch.assign(size_t(std::max(c->width, 8)), 0);
  return scratch.data();
}

Status th_next(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  HelperState* h = helper_data(self, context)->state;
  HelperData* d = helper_data(self, context);
  Items in(count, items);
  AttributeItem* end = in.find(attr::at_end);
  if (!h || h->mode == helpmode::none) return st::bad_item;
  // Past the last row the call succeeds, leaves the buffer alone and reports the stored end code;
  // while rows remain, at_end is 0.
  if (static_cast<double>(h->rows_read) >= d->rows) {
    if (end) answer_i32(*end, h->end_code);
    return 0;
  }
  AttributeItem* row = in.find(attr::buffer);
  auto* buffer = row ? static_cast<uint8_t*>(row->v.ptr) : nullptr;
  // In record mode the block holds the whole row before it is decoded.
  Status ready = h->mode == helpmode::whole ? 0 : h->block.ensure(h->row_bound);
  if (failed(ready)) {
    if (end) answer_i32(*end, 0);
    return complain(*h, "a stored row cannot be read", ready);
  }
  // Both modes decode through the same loop; only the cursor differs.
  ValueSource from{h->mode == helpmode::whole ? &h->cursor : &h->block.cursor(), h->table};
  std::vector<uint8_t> scratch;
  size_t i = 0;
  for (ColumnRecord* c = h->columns; c; c = c->next, ++i) {
    if (c->width == 0 || c->source_kind == colsource::counter) continue;
    bool in_row = false;
    uint8_t* to = destination(*h, c, i, buffer, &in_row, scratch);
    Status s = read_value(from, c, to, in_row);
    if (failed(s)) {
      if (end) answer_i32(*end, 0);
      return complain(*h, "a stored row is damaged", s);
    }
  }
  // Counted once all columns were decoded, so a damaged row does not count as read.
  ++h->rows_read;
  if (end) answer_i32(*end, 0);
  return 0;
}

Status th_reset(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperState* h = helper_data(self, context)->state;
  if (!h || h->mode == helpmode::none) return 0;
  h->rows_read = 0;
  // Rewinding is done by opening the member again, which also steps over the version. The string
  // table, the column choice and the row count from "_info_" are kept.
  if (h->buffers) xysclos(h->buffers, 0);
  h->buffers = 0;
  return open_buffers(*h);
}

Status th_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  HelperData* d = helper_data(self, context);
  if (d->state) {
    // An open member without a read mode belongs to a writer that was never ended. Its gathered
    // rows are still flushed, but no "_info_" is written, so the table cannot be attached.
    if (d->state->mode == helpmode::none && d->state->buffers) close_writer(*d->state);
    th_detach(self, context, 0, 0, nullptr, nullptr);
  }
  delete d->state;
  d->state = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// The column count answers `selected`, which for a reader with a selection is the number of chosen
// columns, not of all stored ones.
const AttributeDeclaration kAttributes[] = {
    {attr::stored_rows, offsetof(HelperData, rows), attraccess::read_only, ty::dbl, 0, 0, 0},
    {attr::row_length, offsetof(HelperData, row_length), attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::column_count, offsetof(HelperData, selected), attraccess::read_only, ty::i32, 0, 0, 0},
};

// Each method holds the caller's task while it runs (see host/core/task_hold.h).
constexpr Method kMethods[] = {
    {sel::begin_process_data, held<th_begin>, Bind::instance},
    {sel::process_data, held<th_process>, Bind::instance},
    {sel::end_process_data, held<th_end>, Bind::instance},
    {sel::attach, held<th_attach>, Bind::instance},
    {sel::next, held<th_next>, Bind::instance},
    {sel::reset, held<th_reset>, Bind::instance},
    {sel::detach, held<th_detach>, Bind::instance},
    {sel::delete_, held<th_delete>, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

// The header lives on this function's stack and is handed to the store by pointer for the open
// call. The buffer has the full header size, but only the short header's length is passed on.
Status make_system_item(IsHandle parent, IsHandle* handle, const char* name, int32_t* number, int32_t kind) {
  uint8_t header[kDocEntryHeaderSize] = {};
  doc_entry_ext h{};
  h.type_flags = 0x100;  // a system item: the short header, entry_type 0x100
  encode_doc_entry_ext(h, header);
  OpenRecord record{};
  record.info = header;
  record.info_length = kDocEntryShortHeaderSize;
  return xysopen(parent, handle, name, int32_t(std::strlen(name)), number, kind, is_access::write_new, &record);
}

HelperData* helper_data(Object* self, ClassRecord* context) { return data_of<HelperData>(self, context); }

// The instance data is only the small HelperData; the larger HelperState hangs from it by pointer
// and is freed in th_delete.
Status doctblh(ClassRequest* request) {
  return setup_class(request, {"YOL", "TABLE_HELPER", "BASE.OBJECT", kModules, kAttributes, sizeof(HelperData)},
                     kMethods);
}
