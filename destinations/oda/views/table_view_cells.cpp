// YOL.TABLE_VIEW: the cells of one row. Each column takes its value from the
// row or from its expression, then goes through its cell style, translation,
// format, fuzz, fill character and duplicate blanking; merged columns join
// their texts last. Every text written into a cell is cut at the cell's width
// (on a character boundary) and blank-padded, never written past it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "destinations/oda/include/table_view.h"
#include "host/formats/formats.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
constexpr uint32_t kUnfittedOptionBit = 0x400;
constexpr int32_t kMissingCodeShift = 40;

// Copies a text into a field, cut at a character boundary of UTF-8 text and
// blank-padded.
void put_text(char* field, int32_t width, const char* text, int32_t length) {
  // A negative length counts as none, which leaves a field of blanks.
  int32_t n = std::min(std::max(length, 0), width);
  // Only a text that is really cut can end inside a character. For "abé", the bytes 61 62 C3 A9,
  // in a width of 3, n starts at 3; text[3] is a continuation byte, so n drops to 2, where C3
  // starts a character. The field gets "ab" and a blank.
  if (n < length)
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  // memmove allows the text to overlap the field.
  if (n > 0) std::memmove(field, text, static_cast<size_t>(n));
  if (n < width) std::memset(field + n, ' ', static_cast<size_t>(width - n));
}

bool is_text(int32_t type) { return type == coltype::byte || type == coltype::counted || type == coltype::handle; }

// The stored value of a data column in the current row.
void read_value(const ViewTable* t, ViewColumn* c, Object* strings) {
  // Fixed-size values are taken out with memcpy, because a packed row gives no promise of
  // alignment.
  const uint8_t* at = t->current_row + c->value_offset;
  c->value_is_text = is_text(c->value_type) ? 1 : 0;
  switch (c->value_type) {
    case coltype::byte:
      c->value_text = reinterpret_cast<const char*>(at);
      c->value_length = 1;
      break;
    case coltype::counted: {
      int32_t length = 0;
      // A counted text keeps its length in the four bytes before its first character, so
      // value_offset points past that length. The clamp to the column width keeps a bad length
      // from reaching into the next column.
      std::memcpy(&length, at - 4, sizeof length);
      c->value_text = reinterpret_cast<const char*>(at);
      c->value_length = std::clamp(length, 0, c->value_width);
      break;
    }
    case coltype::i16: {
      int16_t v = 0;
      std::memcpy(&v, at, sizeof v);
      c->number = v;
      break;
    }
    case coltype::i32: {
      int32_t v = 0;
      std::memcpy(&v, at, sizeof v);
      c->number = v;
      break;
    }
    case coltype::i64: {
      int64_t v = 0;
      std::memcpy(&v, at, sizeof v);
      c->number = static_cast<double>(v);
      break;
    }
    case coltype::number:
      // A number stored in fewer than 8 bytes has to be expanded to a full double first.
      if (c->value_width >= 8) std::memcpy(&c->number, at, sizeof c->number);
      else c->number = wzrftrc(at, c->value_width);
      break;
    case coltype::handle: {
      StringHandle h = nullptr;
      std::memcpy(&h, at, sizeof h);
      const std::string_view text = tv_text(strings, h);
      // The text is copied because the handle's characters belong to the string manager. It is cut
      // to the cell width here; without a buffer the value counts as empty.
      const int32_t n = std::min(size32(text.size()), c->cell_width);
      if (c->string_buffer && n > 0) std::memcpy(c->string_buffer, text.data(), static_cast<size_t>(n));
      c->value_text = c->string_buffer;
      c->value_length = c->string_buffer ? n : 0;
      break;
    }
    default: break;
  }
}

void take_result(ViewColumn* c, const ExprResult* r) {
  if (r->type == exprres::text) {
    c->value_is_text = 1;
    // The text is borrowed from the result, which therefore has to live until the row has been
    // formatted; table_process_data resets the cache after that.
    c->value_text = r->text;
    c->value_length = r->length;
  } else {
    c->value_is_text = 0;
    // A result that is neither text nor number becomes a missing value.
    c->number = r->type == exprres::number ? r->number : expr_missing();
  }
}

// Raw values: the cell holds the value itself for a destination that writes
// values rather than text.
void raw_cell(ViewColumn* c) {
  if (!c->cell_buffer) return;
  if (c->value_is_text) {
    put_text(c->cell_buffer, c->cell_width, c->value_text, c->value_length);
    return;
  }
  const double v = c->number;
  const int32_t n = std::min<int32_t>(c->cell_width, 8);
  std::memcpy(c->cell_buffer, &v, static_cast<size_t>(n));
  // Shortens the length to the bytes of the number; a raw text keeps the full cell width that
  // one_cell set.
  c->cell_length = n;
}

void set_row_variables(TableViewData* d, ViewColumn* c) {
  // The first column of a stack sets the variables for every member below it, so the lower ones
  // have nothing to do when their turn comes.
  if (c->stack_previous) return;
  for (ViewColumn* m = c; m; m = m->stack_next) {
    Object* scope = m->scopes ? m->scopes[0] : nullptr;
    tv_set_row_variable(d, scope, RowVariable::row, item_i32(attr::dynamic, d->table.row_number));
    tv_set_row_variable(d, scope, RowVariable::col, item_i32(attr::dynamic, m->position));
    tv_set_row_variable(d, scope, RowVariable::column, item_i32(attr::dynamic, m->position));
  }
}

// The three names _v_, _val_ and _value_ get the same value. It is the value as read or evaluated,
// before fuzz and format change it, and it must be set before the style and translation conditions
// are tested.
void set_value_variables(TableViewData* d, ViewColumn* c) {
  Object* scope = c->scopes ? c->scopes[0] : nullptr;
  if (!scope) return;
  AttributeItem value = item_of(attr::dynamic, ty::dbl);
  value.v.d = c->number;
  if (c->value_is_text) value = item_text(attr::dynamic, std::string_view(c->value_text, static_cast<size_t>(c->value_length)));
  for (RowVariable which : {RowVariable::v, RowVariable::val, RowVariable::value}) tv_set_row_variable(d, scope, which, value);
}

AttributeItem value_item(const ViewColumn* c) {
  if (c->value_is_text) return item_text(attr::positional, std::string_view(c->value_text, static_cast<size_t>(c->value_length)));
  AttributeItem v = item_of(attr::positional, ty::dbl);
  v.v.d = c->number;
  return v;
}

void choose_cell_style(TableViewData* d, ViewColumn* c, Object* strings) {
  const ViewTable* t = &d->table;
  // Style and object start from the column's defaults for each row, or the choice made for the
  // last row would stay in force.
  c->cell_style = c->data_style;
  c->cell_object = c->style_object;
  // The column's own list is asked before the table's, and the first list with a match ends the
  // search.
  for (ConditionalList list : {c->cell_styles, c->table_cell_styles}) {
    if (!list) continue;
    StringHandle name = nullptr;
    Object* object = nullptr;
    if (yolv::yolgetf(list, t->current_row, nullptr, &name, &object) != 1) continue;
    if (name) {
      c->cell_style = yolv::yolgstl(t->style, strings, name, nullptr, 0);
      // A named style replaces the default style object too; an object delivered by the same match
      // is put in just after and wins.
      c->cell_object = nullptr;
    }
    if (object) c->cell_object = object;
    break;
  }
  // A style whose attributes depend on the value is evaluated for it.
  if (c->cell_object && tv_style_flag(c->cell_object))
    tv_format_val(d, c, c->cell_object, value_item(c), c->scopes, c->scope_count);
}

// A matching translation fills the cell. One that overflows it (a text
// longer than the cell, or a number where a text was wanted) fills the cell
// with asterisks, as a value too wide for its format does.
bool translate(const ViewTable* t, ViewColumn* c) {
  // The column's translations go before those of the table, and the first match settles the cell.
  for (ConditionalList list : {c->translations, c->table_translations}) {
    if (!list) continue;
    ExprResult r{};
    if (yolv::yolgetf(list, t->current_row, &r, nullptr, nullptr) != 1) continue;
    const bool text = r.type == exprres::text;
    // A 12-character text for a cell of 8 gives eight asterisks instead of the first 8 characters,
    // so a cut translation cannot pass for a whole one.
    if (r.type == exprres::number || (text && r.length > c->cell_width))
      std::memset(c->cell_buffer, '*', static_cast<size_t>(c->cell_width));
    else
      put_text(c->cell_buffer, c->cell_width, r.text, text ? r.length : 0);
    return true;
  }
  return false;
}

// Turns values near zero into exactly zero: with a fuzz of 0.005, -0.003 becomes 0 and 0.01 stays.
// A value whose top 16 bits are all ones is a NaN and goes back untouched, which keeps its missing
// code.
double do_fuzz(double value, double fuzz) {
  if ((std::bit_cast<uint64_t>(value) >> 48) == 0xFFFF) return value;
  return (value < 0 ? -value : value) <= fuzz ? 0.0 : value;
}

// A matching translation fills the cell and bypasses fuzz and format. Otherwise the value goes
// through the column's format if it has one, and is written plainly if not.
void format_cell(const ViewTable* t, ViewColumn* c, uint32_t options) {
  if (!c->cell_buffer) return;
  if (translate(t, c)) return;
  FormatRequest& req = c->format_request;
  if (c->value_is_text) {
    if (!c->has_format) {
      put_text(c->cell_buffer, c->cell_width, c->value_text, c->value_length);
      return;
    }
    req.value = c->value_text;
    req.value_length = c->value_length;
  } else if (!c->has_format) {
    wzclchr(static_cast<int64_t>(c->number), c->cell_buffer, c->cell_width);
    return;
  } else {
    // The fuzzed number is stored back, so the duplicate check that follows compares values as
    // they were shown.
    if (c->fuzz_on) c->number = do_fuzz(c->number, c->fuzz);
    req.value = &c->number;
    req.value_length = 8;
  }
  // The option bit works in reverse: when it is set, the fit flag is left out of the request.
  req.flags = (options & kUnfittedOptionBit) ? 0 : fmtreq::fit;
  // When the format fails, a text falls back to its unformatted characters, while a number becomes
  // asterisks so that no wrong digits appear. A negative value length keeps the cell as the
  // formatter left it.
  if (failed(xffmt(c->format_handle, &req)) && req.value_length >= 0) {
    if (c->value_is_text) put_text(c->cell_buffer, c->cell_width, c->value_text, c->value_length);
    else std::memset(c->cell_buffer, '*', static_cast<size_t>(c->cell_width));
  }
}

// Puts a single fill character right after the text, not across the whole rest of the cell:
// "Total" in a width of 8 with a full stop becomes "Total." and two blanks. An empty or full cell,
// or one that already ends in that character, stays as it is.
void fill_cell(ViewColumn* c) {
  if (!c->fill_character || !c->cell_buffer) return;
  const int32_t n = wzstrip(c->cell_buffer, c->cell_width);
  if (n > 0 && n < c->cell_width && c->cell_buffer[n - 1] != c->fill_character) c->cell_buffer[n] = c->fill_character;
}

// The code is the third byte from the top, bits 40 to 47: a value starting FF FF D1 gives D1.
int32_t missing_code(double v) { return static_cast<int32_t>((std::bit_cast<uint64_t>(v) >> kMissingCodeShift) & 0xFF); }

bool same_number(double previous, double value) {
  const bool a = expr_is_missing(previous), b = expr_is_missing(value);
  // Missing values are NaNs, which never compare equal, so they are matched by their codes. A
  // missing and a present value always differ.
  if (a || b) return a && b && missing_code(previous) == missing_code(value);
  return previous == value;
}

// Whether the value equals the column's previous one; the previous value
// becomes this one when it does not. A column has no previous value before
// its first row, so a missing first value is shown too.
bool repeats_value(ViewColumn* c) {
  if (c->value_is_text) {
    // A first byte of 0 marks that no text is remembered, so an empty text is never taken as a
    // repeat.
    const bool same = c->previous_value && c->previous_value[0] != 0 && c->previous_length == c->value_length &&
                      std::memcmp(c->previous_value, c->value_text, static_cast<size_t>(c->value_length)) == 0;
    return same;
  }
  // A length above 0 shows that a number has been remembered; remember_value sets it to 8 for that
  // purpose.
  return c->previous_length > 0 && same_number(c->previous_number, c->number);
}

void remember_value(ViewColumn* c) {
  if (!c->value_is_text) {
    c->previous_number = c->number;
    c->previous_length = 8;
    return;
  }
  const int32_t room = c->value_width > 0 ? c->value_width : c->cell_width;
  const int32_t n = std::min(c->value_length, room);
  if (!c->previous_value) return;
  if (n > 0) std::memcpy(c->previous_value, c->value_text, static_cast<size_t>(n));
  // The NUL goes in at index n, which can equal room, so the buffer needs one byte more than room.
  c->previous_value[n] = 0;
  if (n == 0) c->previous_value[0] = 0;
  c->previous_length = n;
}

// The marker carries the state of the row from column to column. It starts at 1 under dup_cascade,
// and the first column with a new value sets it to -1, after which later columns show their values
// even when repeated. With East, Oslo followed by West, Oslo, the change to West makes Oslo appear
// again. Without the cascade it stays 0 and each column is judged alone.
void blank_duplicates(const ViewTable* t, ViewColumn* c, int32_t* marker) {
  // With compare_flag the values themselves are compared; the other branch compares the finished
  // cell texts.
  if (c->compare_flag) {
    if (*marker != -1 && repeats_value(c)) {
      // Length 0 is what blanks the cell; the text stays in its buffer, so readers must go by
      // cell_length.
      c->cell_length = 0;
      c->suppressed = t->dup_cascade ? 1 : 0;
      return;
    }
    remember_value(c);
    c->suppressed = 0;
    if (*marker != 0) *marker = -1;
    return;
  }
  if (!c->previous_text) return;
  const bool same = *marker != -1 && c->previous_length == c->cell_length && c->previous_length > 0 &&
                    std::memcmp(c->previous_text, c->cell_text, static_cast<size_t>(c->cell_length)) == 0;
  if (same) {
    c->cell_length = 0;
    c->suppressed = t->dup_cascade ? 1 : 0;
    return;
  }
  // A shown text is remembered even when the marker forced it out, so the next row compares with
  // what was last seen.
  std::memcpy(c->previous_text, c->cell_text, static_cast<size_t>(c->cell_length));
  c->previous_length = c->cell_length;
  c->suppressed = 0;
  if (*marker != 0) *marker = -1;
}

bool justifies(const ViewTable* t, const ViewColumn* c) {
  return t->justify_all || flag_bit(c->flags, colbit::justify);
}

// Puts one column's text into a merge buffer at `at`, justified within the
// column's own width when it asks for it; answers the place after it.
int32_t merge_part(const ViewTable* t, const ViewColumn* c, char* buffer, int32_t size, int32_t at) {
  const int32_t room = std::min(c->cell_width, size - at);
  // Room is cut to what the buffer has left: at 15 of 20, a column of width 8 gets 5. With no room
  // the answer is the buffer size, which ends the joining.
  if (room <= 0) return size;
  // A cell blanked as a duplicate has length 0, so its part of the merged text comes out as
  // blanks.
  put_text(buffer + at, room, c->cell_text, c->cell_length);
  if (justifies(t, c)) wzstjus(buffer + at, room, c->justification);
  return at + c->cell_width;
}

// Finds the nearest neighbour that is not dropped, since dropped columns can remain in the chain.
ViewColumn* live(ViewColumn* c, bool next) {
  ViewColumn* n = next ? c->next : c->previous;
  while (n && n->dropped) n = next ? n->next : n->previous;
  return n;
}

// The column that shows a merge joins its neighbours' texts with its own.
void join_merged(const ViewTable* t, ViewColumn* shown) {
  // For the column that shows the merge, merge_mark holds the size of its buffer; in its
  // neighbours the same field holds a code for the direction in which they join.
  const int32_t size = shown->merge_mark;
  char* buffer = shown->merge_buffer;
  std::memset(buffer, ' ', static_cast<size_t>(size));
  int32_t at = 0;
  ViewColumn* left = live(shown, false);
  // At most one column joins from the left, but any run of columns marked into_previous follows on
  // the right.
  if (left && left->merge_mark == mergemark::into_next) {
    at = merge_part(t, left, buffer, size, at);
    if (left->space_next > 0) at += left->space_next;
  }
  at = merge_part(t, shown, buffer, size, at);
  for (ViewColumn* right = live(shown, true); right && right->merge_mark == mergemark::into_previous;
       right = live(right, true)) {
    if (right->space_previous > 0) at += right->space_previous;
    // The spacing alone can use up the buffer, so this is checked before the next part is written.
    if (at >= size) break;
    at = merge_part(t, right, buffer, size, at);
  }
  // Redirects the cell to the joined text for this row; one_cell points it back to its own buffer
  // on the next.
  shown->cell_text = buffer;
  shown->cell_length = size;
}

bool skipped(const ViewTable* t, const ViewColumn* c) {
  if (c->dropped || (!c->expression && !c->second_expression && !c->data_column)) return true;
  // A column without a panel number appears in every panel.
  if (t->panel_number && c->panel && c->panel != t->panel_number) return true;
  return c->cell_width == 0;
}

// Carries one column from value to finished cell. The order matters: variables before the
// expression that may use them, the value before the conditions that test it, and duplicate
// blanking last, when the text is complete.
void one_cell(TableViewData* d, ViewColumn* c, Object* strings, uint32_t options, bool variables, int32_t* marker) {
  ViewTable* t = &d->table;
  // Reset for each row, since blanking and merging change both fields.
  c->cell_text = c->cell_buffer;
  c->cell_length = c->cell_width;
  if (variables) set_row_variables(d, c);
  // An expression takes precedence over the data column's stored value.
  if (c->expression) {
    ExprResult* r = nullptr;
    tv_evaluate(d, c, &r);
    if (r) take_result(c, r);
  } else {
    read_value(t, c, strings);
  }
  // Raw output stops here: no style, translation, format, fill character or blanking is applied.
  if (t->raw_values) {
    raw_cell(c);
    return;
  }
  if (variables) set_value_variables(d, c);
  if (t->style) choose_cell_style(d, c, strings);
  format_cell(t, c, options);
  fill_cell(c);
  if (c->compare_flag || c->previous_text) blank_duplicates(t, c, marker);
}
}  // namespace

void tv_process_cells(TableViewData* d) {
  ViewTable* t = &d->table;
  Object* strings = d->view.interface_copy.string_manager;
  const uint32_t options = tv_options(t->self);
  const bool variables = t->expressions_ready != 0;
  // The marker lives for one row, so the cascade starts afresh on the next.
  int32_t marker = t->dup_cascade ? 1 : 0;
  bool merges = false;
  for (ViewColumn* c = t->columns_first; c; c = c->next) {
    if (skipped(t, c)) continue;
    one_cell(d, c, strings, options, variables, &marker);
    merges = merges || c->merge_buffer;
  }
  if (!merges || t->raw_values) return;
  // Merging needs a second walk because a column joins texts from neighbours to its right, which
  // are not ready while its own cell is being made.
  for (ViewColumn* c = t->columns_first; c; c = c->next)
    if (c->merge_buffer && !skipped(t, c)) join_merged(t, c);
}
