// The reader methods of TEST.YOLTEST: registering with a data object or a
// tree data object, and printing (and optionally keeping) what they deliver.
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/type_names.h"
#include "selftest/quvyolte.h"
#include "selftest/reader_state.h"
#include "selftest/say.h"
#include "selftest/selftest_status.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_services.h"

namespace {
// With this limit the count of rows left stays as it is, and a pass ends by the end flag alone.
constexpr int32_t kNoLimitRunsDown = 0x7FFFFFFF;  // a row limit that never runs down

// Control codes a reader answers in item 4.
namespace control {
// choose_control picks one of these and the data callback hands it back to the data object.
constexpr int32_t go_on = 1;
constexpr int32_t rewind = 2;
constexpr int32_t release = 3;
}  // namespace control

ReaderState* state_of(Object* self, ClassRecord* context) { return data_of<ReaderState>(self, context); }

ColumnRecord* first_column(Object* data, int32_t* row_length, Status* status) {
  // The row length is asked for just when the caller wants it. A null result means either no
  // columns or a failed call, so callers look at the status as well.
  AttributeItem items[2] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  *status = send(data, sel::get_attrs, std::span<AttributeItem>(items, row_length ? 2 : 1));
  if (row_length) *row_length = items[1].v.i32;
  return failed(*status) ? nullptr : static_cast<ColumnRecord*>(items[0].v.ptr);
}

// The text of a counted-text column: in the row, or through its pointer.
std::string_view text_value(uint8_t* row, const ColumnRecord* c) {
  // The four bytes right before the column's value hold the length: for text at offset 16 it is at
  // 12. A negative length counts as 0.
  const uint8_t* at = column_value(row, c);
  int32_t length = 0;
  std::memcpy(&length, at - 4, 4);
  if (length < 0) length = 0;
  const char* text = reinterpret_cast<const char*>(at);
  // Width 0 means the row holds a pointer to the text instead of the text. In both cases the view
  // refers to memory of the delivery and must be used before the callback returns.
  if (c->width == 0) std::memcpy(&text, at, sizeof text);
  return text ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

StringHandle handle_value(uint8_t* row, const ColumnRecord* c) {
  StringHandle h = nullptr;
  // Copied byte by byte, because a value inside a row need not be aligned for its type.
  std::memcpy(&h, column_value(row, c), sizeof h);
  return h;
}

double double_value(uint8_t* row, const ColumnRecord* c) {
  double d = 0;
  // Widths 1 to 7 copy that many bytes into the front of a zeroed double, so width 5 leaves the
  // last three bytes zero. Any other width copies all 8.
  const int32_t width = c->width > 0 && c->width < 8 ? c->width : 8;
  std::memcpy(&d, column_value(row, c), static_cast<size_t>(width));
  return d;
}

// T must have the size of the stored column, since sizeof(T) bytes are read whatever the column's
// width says.
template <class T>
T int_value(uint8_t* row, const ColumnRecord* c) {
  T v{};
  std::memcpy(&v, column_value(row, c), sizeof v);
  return v;
}

// One column's part of the "Row is:" line.
Status append_value(std::string* line, uint8_t* row, const ColumnRecord* c, Object* strings) {
  char buf[96];
  switch (c->type) {
    case coltype::byte: std::snprintf(buf, sizeof buf, " tchr '%c'", *column_value(row, c)); break;
    case coltype::i16: std::snprintf(buf, sizeof buf, " sht %d", int_value<int16_t>(row, c)); break;
    case coltype::i32: std::snprintf(buf, sizeof buf, " int %d", int_value<int32_t>(row, c)); break;
    case coltype::i64:
      std::snprintf(buf, sizeof buf, " lng %lld", static_cast<long long>(int_value<int64_t>(row, c)));
      break;
    case coltype::number: std::snprintf(buf, sizeof buf, " dbl %g", double_value(row, c)); break;
    case coltype::counted: {
      // Appended directly to the line, because formatting through `buf` would cut the text at 95
      // characters.
      const std::string_view t = text_value(row, c);
      line->append(" tchr \"").append(t).append("\"");
      return 0;
    }
    case coltype::handle: {
      char text[32];
      // The row holds just a handle, so the string manager is asked for the text, which it puts
      // into the local buffer. The buffer has to live until the append below.
      AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
      items[0].v.ptr = handle_value(row, c);
      items[1].v.counted.cap = sizeof text;
      items[1].p.ptr = text;
      const Status s = send(strings, sel::get_string, std::span<AttributeItem>(items));
      if (failed(s)) return s;
      line->append(" skey \"").append(items[1].text_view()).append("\"");
      return 0;
    }
    // An unknown type is shown with its number and is no failure, so the other columns of the row
    // still appear.
    default: std::snprintf(buf, sizeof buf, " <<UNKNOWN>> type=%d ", c->type); break;
  }
  line->append(buf);
  return 0;
}

// The kept-rows records of one column of one row.
Status keep_value(ReaderState* r, uint8_t* row, const ColumnRecord* c) {
  switch (c->type) {
    case coltype::byte: return xyswrit(r->buffers, "1c", column_value(row, c));
    case coltype::i16: return xyswrit(r->buffers, "1s", column_value(row, c));
    case coltype::i32: return xyswrit(r->buffers, "1i", column_value(row, c));
    case coltype::i64: return xyswrit(r->buffers, "1l", column_value(row, c));
    case coltype::number: {
      // A local copy, because the column may hold fewer than the 8 bytes a double record needs.
      double d = double_value(row, c);
      return xyswrit(r->buffers, "1d", &d);
    }
    case coltype::counted: {
      const std::string_view t = text_value(row, c);
      // The length goes in before the data, so an empty text is still passed on with length 0.
      return xyswrit(r->buffers, "*c", size32(t.size()), t.data());
    }
    case coltype::handle: {
      // persist_string gets the handle and the open string table and answers a 16-bit number in
      // item 0. That number is written to the record in place of the handle.
      AttributeItem items[3] = {item_of(0, ty::i16), item_of(0, ty::handle),
                                item_ptr(attr::current_table, r->string_table)};
      items[1].v.ptr = handle_value(row, c);
      const Status s = send(r->strings, sel::persist_string, std::span<AttributeItem>(items));
      if (failed(s)) return s;
      return xyswrit(r->buffers, "s", static_cast<int>(items[0].v.i16));
    }
    // Columns of other types leave no record, although append_value prints them; whoever reads the
    // records must skip them too.
    default: return 0;
  }
}

Status keep_rows(ReaderState* r, uint8_t* rows, int32_t count, int32_t end, ColumnRecord* columns,
                 int32_t row_length) {
  // The row count and end flag come first, then the values row by row in column order: 2 rows of 3
  // known columns make 6 value records. The first failure ends both loops.
  Status s = xyswrit(r->buffers, "i i", count, end);
  for (int32_t i = 0; i < count && !failed(s); ++i)
    for (ColumnRecord* c = columns; c && !failed(s); c = c->next)
      s = keep_value(r, rows + int64_t{i} * row_length, c);
  return s;
}

// The control code of a delivery, moving the pass cycle on.
int32_t choose_control(ReaderState* r, int32_t taken, int32_t end) {
  // Without a row limit there are no passes: the rows are read once and the transfer just goes on.
  if (r->row_limit == 0) return control::go_on;
  // With limit 5 and deliveries of 3 rows, the first leaves 2 and goes on; the second takes those
  // 2 and completes the pass. An end flag completes it early.
  const bool complete = (taken == r->rows_left && r->rows_left != kNoLimitRunsDown) || end != 0;
  if (!complete) {
    if (r->rows_left != kNoLimitRunsDown) r->rows_left -= taken;
    return control::go_on;
  }
  // The count is refilled for the next pass. The first completed pass asks for a rewind; the
  // second releases and sets the cycle back to its start.
  r->rows_left = r->row_limit;
  if (r->pass == 1) {
    r->pass = 2;
    return control::rewind;
  }
  r->pass = 1;
  return control::release;
}

const char* control_name(int32_t code) {
  return code == control::rewind ? "odo_rewind" : code == control::release ? "odo_release" : "odo_continue";
}

Status open_kept_rows(Object* self, ReaderState* r) {
  // The item carried the store as a pointer, while the open call and the stream item take an
  // integer handle.
  const auto store = static_cast<IsHandle>(reinterpret_cast<uintptr_t>(r->store));
  // The sizes are passed without the terminating zero. The value records and the strings go into
  // two separate members of the same store.
  constexpr char kBuffers[] = "_buffers_";
  Status s = xysopen(store, &r->buffers, kBuffers, sizeof kBuffers - 1, nullptr, is_kind::member,
                     is_access::update, nullptr);
  if (failed(s)) return s;
  constexpr char kStrings[] = "_strings_";
  AttributeItem items[4] = {item_ptr(0, nullptr), item_stream(0, store),
                            item_text(0, std::string_view(kStrings, sizeof kStrings - 1)),
                            item_i32(0, tblmode::write)};
  // Needs r->strings, so setup fetches the string manager first. Item 0 returns the table, which
  // is stored on success alone.
  s = send(r->strings, sel::string_table, std::span<AttributeItem>(items));
  if (!failed(s)) r->string_table = items[0].v.ptr;
  (void)self;
  return s;
}
}  // namespace

Status yoltest_data_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ReaderState* r = state_of(self, context);
  Items in(count, items);
  Object* data = in.empty() ? nullptr : in[0].v.obj;
  if (!data) return st::bad_item;
  // Values from an earlier registration are cleared, because both options may be absent from the
  // items.
  r->store = nullptr;
  r->row_limit = 0;
  for (int32_t i = 1; i < in.size(); ++i) {
    if (in[i].id == attr::keep_rows) {
      r->row_limit = item_int(in[i]);
    } else if (in[i].id == attr::kept_rows_store) {
      r->store = in[i].v.ptr;
    } else {
      // An unknown item ends the setup before anything is opened or registered.
      wrmksub({"TEST.YOLTEST", "data_setup"});
      return st::bad_item;
    }
  }
  r->pass = 1;
  r->rows_left = r->row_limit;
  Status s = 0;
  int32_t n = 0;
  for (ColumnRecord* c = first_column(data, nullptr, &s); c; c = c->next)
    say("NOTE: Col %d is a %s.", ++n, wobprms(c->type));
  // Checked after the loop because a failed query gives a null column, which simply ends the loop.
  if (failed(s)) return s;
  // The item lives in the instance, so it lasts as long as the registration can.
  r->data_item = item_obj(attr::data_object, data);
  r->strings = yolv::yolgsm();
  if (!r->strings) return testst::no_string_manager;
  if (r->store) {
    s = open_kept_rows(self, r);
    if (failed(s)) return s;
  }
  // Registered last, when the state is complete. The data object is told which method to call on
  // this object and given a one-item list with itself, which the callback finds again in its item
  // 5.
  return send(data, sel::init_transfer, item_ptr(attr::transfer, nullptr), item_obj(attr::reader_object, self),
              item_i32(attr::reader_callback, sel::data_callback), item_list(attr::reader_items, &r->data_item, 1),
              item_i32(attr::keep_rows, r->row_limit != 0 ? 1 : 0));
}

Status yoltest_data_callback(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  ReaderState* r = state_of(self, context);
  // Items 0 to 2 bring the rows, their count and the end flag; 3 and 4 take the answers; 5 is the
  // list from the setup, whose first item is the data object.
  if (count < 6 || items[5].type != ty::list || items[5].v.counted.len < 1 || !items[5].p.items) return st::bad_item;
  auto* rows = static_cast<uint8_t*>(items[0].v.ptr);
  const int32_t delivered = item_int(items[1]);
  const int32_t end = item_int(items[2]);
  Object* data = items[5].p.items[0].v.obj;
  int32_t taken = delivered;
  // Rows beyond the limit are not taken: with 2 left and 3 delivered, 2 are printed and reported.
  if (r->row_limit != 0 && r->rows_left < taken) taken = r->rows_left;
  say("NOTE:\nNOTE: DATA_CALLBACK entered.  %d rows are ready.  end=%d", delivered, end);
  // Saved first, because choose_control may move the pass on and the note should name the one
  // these rows belong to.
  const int32_t pass = r->pass;
  const int32_t code = choose_control(r, taken, end);
  say("NOTE:  %d rows read.  Pass %d.  Callback control: %s", taken, pass, control_name(code));
  // Both answers are set before the columns are read, so they are in place even when a later step
  // returns an error.
  items[3] = item_i32(0, taken);
  items[4] = item_i32(0, code);
  Status s = 0;
  int32_t row_length = 0;
  ColumnRecord* columns = first_column(data, &row_length, &s);
  if (failed(s)) return s;
  // A null row pointer prints nothing, but the counts and the control code have been answered.
  for (int32_t i = 0; rows && i < taken; ++i) {
    std::string line = "NOTE: Row is:";
    for (ColumnRecord* c = columns; c; c = c->next) {
      s = append_value(&line, rows + int64_t{i} * row_length, c, r->strings);
      if (failed(s)) return s;
    }
    say("%s", line.c_str());
  }
  if (r->buffers && rows) {
    // Passes `delivered`, not `taken`, so rows beyond the limit are kept although they are not
    // printed.
    s = keep_rows(r, rows, delivered, end, columns, row_length);
    if (failed(s)) return s;
  }
  if (end == 1 && r->string_table) {
    s = send(r->strings, sel::del_string_table, item_ptr(0, r->string_table));
    if (failed(s)) return s;
    // Cleared so that a later delivery with end 1, as in a second pass, does not send the delete
    // again.
    r->string_table = nullptr;
  }
  return s;
}

Status yoltest_tree_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ReaderState* r = state_of(self, context);
  Items in(count, items);
  Object* tree = in.empty() ? nullptr : in[0].v.obj;
  if (!tree) return st::bad_item;
  // Stored before the call, so a callback arriving during init_transfer would already find the
  // tree.
  r->tree = tree;
  // A named item, because the transfer pointer is read back from it after the call and is needed
  // by the finalize method.
  AttributeItem transfer = item_ptr(0, nullptr);
  const Status s = send(tree, sel::init_transfer, transfer, item_obj(0, self), item_i32(0, sel::data_tree_callback));
  if (!failed(s)) r->tree_transfer = transfer.v.ptr;
  return s;
}

Status yoltest_tree_finalize(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*,
                             Callable*) {
  TraceGuard trace(self, context, selector);
  ReaderState* r = state_of(self, context);
  say("terminating transfer");
  // Without a tree this gives bad_item, which takes the same logged path as a failed call.
  const Status s = r->tree ? send(r->tree, sel::term_transfer, item_ptr(0, r->tree_transfer)) : st::bad_item;
  if (failed(s)) {
    say("Error in TERM_TRANSFER");
    say_status(s);
    return s;
  }
  // Cleared on success alone: after a failure finalize can be tried again, while a second call
  // after success gets bad_item.
  r->tree = nullptr;
  r->tree_transfer = nullptr;
  return s;
}

Status yoltest_tree_callback(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  ReaderState* r = state_of(self, context);
  say("In callback for tree data object");
  // A missing item 1 is shown as 0.
  say(" last flag: %d", count > 1 ? item_int(items[1]) : 0);
  // The tree comes from the stored state and not from the items, so the setup must have run and
  // finalize must not yet have succeeded.
  return r->tree ? send(r->tree, sel::dump) : st::bad_item;
}
