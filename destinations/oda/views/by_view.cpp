// YOL.BY_VIEW: views the by-group output object, whose data object gets one
// row per by-group: the values of the BY variables. Each row becomes the
// by-line "A=x B=3" (at most 512 characters, attribute 444) that the
// destination's adapter reads; `bytitle` replaces #BYVAL, #BYVAR and #BYLINE
// in a title with the current group's values; `byvars` hands the name and
// value pairs to a collection for the markup destinations.
#include "destinations/oda/include/by_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "destinations/oda/quvoda.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/formats/formats.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kDefaultWidth = 12;
// Passed as the decimals when a column gives none. It lies outside the ranges that `limited` cuts,
// so the session's limit leaves it unchanged.
constexpr int32_t kBestDecimals = 99;
// The size of the buffer in `formatted` and so the widest value it can make. It is also the room
// for a value put into a title, and the point where `variable_reference` stops accumulating
// digits.
constexpr int32_t kFieldMost = 512;
constexpr uint64_t kMissingTop = ~uint64_t{0} << 48;  // a missing value: the top 16 bits set

ByViewData* data(Object* self, const ClassRecord* context) { return data_of<ByViewData>(self, context); }

// ---- Values ----

bool numeric(const ColumnRecord* c) {
  return c->type == coltype::byte || c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64 ||
         c->type == coltype::number;
}
bool character(const ColumnRecord* c) { return column_is_text(c); }

// Reads one numeric column of a row as a double. The memcpy calls are needed because a field may
// start at an address unaligned for its type. A `byte` column is signed: 0xFF reads as -1.
double number_at(const ColumnRecord* c, const uint8_t* row) {
  const uint8_t* p = row + c->row_offset;
  switch (c->type) {
    case coltype::byte: return static_cast<int8_t>(*p);
    case coltype::i16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case coltype::i32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case coltype::i64: { int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
    default: break;
  }
  // A number may be stored in fewer than 8 bytes; copying 8 would take in the bytes of the next
  // column.
  if (c->width > 0 && c->width < 8) return wzrftrc(p, c->width);
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// Gives a view into the row or into the text it points at, so it lasts only as long as those do.
// The length is the int32 in the four bytes before the field; a negative one gives an empty text.
std::string_view text_at(const ColumnRecord* c, const uint8_t* row) {
  const uint8_t* p = row + c->row_offset;
  int32_t length = 0;
  std::memcpy(&length, p - 4, 4);
  if (length < 0) return {};
  // A varying column holds a pointer to its text, not the text. `keep_row` redirects that pointer
  // in the kept row, so this works on both a delivered and a kept row.
  if (column_is_varying(c)) {
    const char* t = nullptr;
    std::memcpy(&t, p, sizeof t);
    return t ? std::string_view(t, static_cast<size_t>(length)) : std::string_view();
  }
  // In a fixed column the length is held to the column's width, so a larger stored length cannot
  // run into the next field.
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(std::min(length, c->width))};
}

std::string_view trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Cuts a decimals value to the session's limit; a negative limit means none. From 0 to 32 the
// whole number is cut; from 70 to 89 only its last digit is, so 74 with limit 2 becomes 72. Other
// values pass unchanged.
int32_t limited(int32_t decimals, int32_t limit) {
  if (limit < 0) return decimals;
  if (decimals >= 0 && decimals <= 32) return std::min(decimals, limit);
  if ((decimals >= 70 && decimals <= 79) || (decimals >= 80 && decimals <= 89))
    return decimals / 10 * 10 + std::min(decimals % 10, limit);
  return decimals;
}

std::string formatted(const ByVariable& v, const void* value, int32_t value_length, int32_t width,
                      int32_t decimals) {
  // The width is brought into 1 to 512 before use, since `field` holds 512 characters and a caller
  // with little room left may pass 0 or less.
  width = std::clamp(width, 1, kFieldMost);
  char field[kFieldMost];
  FormatRequest q;
  q.width = width;
  q.decimals = decimals;
  q.value = value;
  q.value_length = value_length;
  q.out = field;
  q.out_length = width;
  q.context = host_current_context();
  // A handle of 0 means the column has no usable format, and the value goes to `zfmt` instead.
  const Status s = v.format_handle ? xffmt(v.format_handle, &q) : zfmt(&q);
  // A failed formatting gives an empty text, not an error. The field has no terminator: all
  // `width` characters are read back and then trimmed.
  if (failed(s)) return {};
  return std::string(trimmed(std::string_view(field, static_cast<size_t>(width))));
}

// A BY variable's value in a row, without leading or trailing blanks, cut to
// the room. A column that is neither numeric nor character has no value.
std::string value_text(const ByViewData* d, const ByVariable& v, const uint8_t* row, int32_t room) {
  const ColumnRecord* c = v.column;
  std::string out;
  if (numeric(c)) {
    // The column's own width comes first (-1: not given), then the format's default, then 12. It
    // is cut to `room` below, so the number is formatted to fit rather than chopped afterwards.
    const int32_t width = c->format_width != -1 ? c->format_width : v.default_width ? v.default_width : kDefaultWidth;
    const SessionControlBlock* b = d->view.base.session;
    const int32_t decimals = limited(c->decimals != -1 ? c->decimals : kBestDecimals, b ? b->decimals_limit : -1);
    const double value = number_at(c, row);
    out = formatted(v, &value, 8, std::min(width, room), decimals);
  } else if (character(c) && v.format_handle) {
    // Text takes the larger of 12 and the format's default when the column gives no width, so a
    // short default does not cut the value to less than 12.
    const int32_t width = c->format_width != -1 ? c->format_width : std::max<int32_t>(kDefaultWidth, v.default_width);
    const std::string_view text = text_at(c, row);
    out = formatted(v, text.data(), size32(text.size()), std::min(width, room), -1);
  } else if (character(c)) {
    out = std::string(trimmed(text_at(c, row)));
  }
  // Mainly for unformatted text, which was not held to a width above. It also covers a room of 0,
  // where `formatted` still makes one character.
  if (size32(out.size()) > room) out.resize(static_cast<size_t>(std::max(room, 0)));
  return out;
}

// The label wins over the name, but `prepare` fills it only under the option LABEL. The by-line
// and #BYVAR use this; matching "(name)" and the collection's pairs use `name` alone.
std::string_view shown_name(const ByVariable& v) {
  if (v.label) return {v.label, static_cast<size_t>(v.label_length)};
  return v.name ? std::string_view(v.name, static_cast<size_t>(v.name_length)) : std::string_view();
}

// ---- The by-line ----

void build_byline(ByViewData* d) {
  std::string line;
  const int32_t room = d->line_room;
  // The room left is measured again before each piece, so the line never outgrows `room` and the
  // last variable is simply cut short.
  auto left = [&] { return room - size32(line.size()); };
  for (int32_t i = 0; i < d->by_count && left() > 0; ++i) {
    const ByVariable& v = d->by_vars[i];
    if (i > 0) line += ' ';
    const std::string_view name = shown_name(v).substr(0, static_cast<size_t>(std::max(left(), 0)));
    line += name;
    // A variable without a name gets no "=": its value stands alone, so a line may read "x 3"
    // instead of "A=x B=3".
    if (!name.empty() && left() > 0) line += '=';
    if (left() <= 0) break;
    std::string value = value_text(d, v, d->current_row, left());
    // A blank character value would leave nothing after the "=", so it is shown as ' ' in quotes,
    // or as * when fewer than three characters are left. An empty numeric value gets no such mark.
    if (value.empty() && character(v.column)) value = left() >= 3 ? "' '" : "*";
    line += value;
  }
  if (size32(line.size()) > room) line.resize(static_cast<size_t>(room));
  std::memcpy(d->byline_text, line.data(), line.size());
  d->byline_length = size32(line.size());
}

// Copies the delivered row, and the varying texts it points at, so that
// titles and pairs read the group's values after the delivery.
Status keep_row(Object* self, ByViewData* d, const uint8_t* row) {
  // Without a buffer or a known row length the delivered row itself is used, and its values can
  // then be read only while the data object leaves that row alone.
  if (!d->row_copy || d->row_length <= 0) {
    d->current_row = row;
    return 0;
  }
  // The whole row must be copied before the loop, which then overwrites the pointers of the
  // varying columns; in the other order the copy would bring back the data object's pointers.
  std::memcpy(d->row_copy, row, static_cast<size_t>(d->row_length));
  for (int32_t i = 0; i < d->by_count; ++i) {
    ByVariable& v = d->by_vars[i];
    if (!v.column || !column_is_varying(v.column)) continue;
    const std::string_view text = text_at(v.column, row);
    const int32_t n = size32(text.size());
    // A text buffer is kept from row to row and replaced only when a longer text arrives: after a
    // 10-character value, one of 6 reuses it.
    if (n > v.text_capacity) {
      v.text_copy = static_cast<char*>(pool_alloc(self->pool, n, 0));
      v.text_capacity = v.text_copy ? n : 0;
      if (!v.text_copy) return st::out_of_memory;
    }
    if (n) std::memcpy(v.text_copy, text.data(), static_cast<size_t>(n));
    const char* at = v.text_copy;
    std::memcpy(d->row_copy + v.column->row_offset, &at, sizeof at);
  }
  // Set only after every text was copied, so a shortage of memory on the way returns before the
  // new row is announced as current.
  d->current_row = d->row_copy;
  return 0;
}

Status by_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  ByViewData* d = data(self, context);
  // A call without a row leaves the previous group's row and by-line in place. Of several rows in
  // one delivery only the first is read.
  if (count < 2 || !items[0].v.ptr || item_int(items[1]) <= 0) return 0;
  if (Status s = keep_row(self, d, static_cast<const uint8_t*>(items[0].v.ptr)); failed(s)) return s;
  build_byline(d);
  return 0;
}

// ---- Set-up ----

// A text of the string manager copied into the view's pool.
const char* copy_text(Object* self, Object* strings, StringHandle h, int32_t* length, Status* status) {
  *length = 0;
  // A zero handle is not an error: it answers null with length 0 and leaves `status` alone, so an
  // earlier failure is not wiped out.
  if (!h) return nullptr;
  const char* t = nullptr;
  int32_t n = 0;
  if (Status s = yolv::yolgstr(strings, h, &t, &n); failed(s) || !t) {
    if (failed(s)) *status = s;
    return nullptr;
  }
  // At least one byte is asked for, so an empty text gives a non-null copy of length 0 and stays
  // distinct from no text. The copy has no terminator; its length must travel with it.
  auto* copy = static_cast<char*>(pool_alloc(self->pool, std::max(n, 1), 0));
  if (!copy) {
    *status = st::out_of_memory;
    return nullptr;
  }
  std::memcpy(copy, t, static_cast<size_t>(n));
  *length = n;
  return copy;
}

// Fills `by_vars` from the column list, which must start with the BY columns. A failure midway
// leaves the copies made so far in `by_vars`, where `free_copies` finds them.
Status prepare(Object* self, ByViewData* d, ColumnRecord* first) {
  const bool labels = host_option_on("LABEL");
  Object* strings = d->view.interface_copy.string_manager;
  d->by_vars = static_cast<ByVariable*>(pool_alloc(self->pool, sizeof(ByVariable) * std::max(d->by_count, 1)));
  if (!d->by_vars) return st::out_of_memory;
  // Kept apart from `by_count`, which can be set from outside as an attribute: freeing must go by
  // the number of entries really allocated.
  d->prepared_count = std::max(d->by_count, 1);
  ColumnRecord* c = first;
  // Stops at the shorter of the count and the list. If the list is shorter, the entries left
  // without a column make the set-up fail below with `bad_item`.
  for (int32_t i = 0; i < d->by_count && c; ++i, c = c->next) d->by_vars[i].column = c;
  // A column named through a template: no texts at all.
  for (int32_t i = 0; i < d->by_count; ++i)
    if (d->by_vars[i].column && d->by_vars[i].column->template_name) return 0;
  Status s = 0;
  for (int32_t i = 0; i < d->by_count && !failed(s); ++i) {
    ByVariable& v = d->by_vars[i];
    if (!v.column) return st::bad_item;
    v.name = copy_text(self, strings, v.column->name, &v.name_length, &s);
    if (labels) v.label = copy_text(self, strings, v.column->label, &v.label_length, &s);
    int32_t format_length = 0;
    const char* format = copy_text(self, strings, v.column->format_name, &format_length, &s);
    int16_t info[fmtinfo::kCount] = {};
    // A format that cannot be found does not fail the set-up: the handle stays 0 and the values
    // are written without it. The name's copy serves this lookup only and is freed at once.
    if (format && !failed(xfrname(host_current_context(), format, format_length, kFormatLookup, info,
                                  &v.format_handle))) {
      v.default_width = info[fmtinfo::kDefaultWidth];
    } else {
      v.format_handle = 0;
    }
    if (format) pool_free(self->pool, const_cast<char*>(format));
  }
  return s;
}

Status by_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  ByViewData* d = data(self, context);
  // Set before the parent's set-up runs, because that is where the size of the string set is read.
  d->view.string_set_size = kByLineRoom;
  d->line_room = kByLineRoom;
  // The parent goes first: the data object and the string manager used below are taken from the
  // `interface_copy` in its part of the data.
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  Object* table = d->view.interface_copy.data;
  if (!table) return 0;
  AttributeItem asked[3] = {item_of(attr::first_column, ty::v64), item_of(attr::column_count, ty::i32),
                            item_of(attr::row_length, ty::i32)};
  // Without a data object or its column list the set-up still succeeds, with `by_vars` null; the
  // methods that read `by_vars` for titles and pairs test for that.
  if (failed(send(table, sel::get_attrs, std::span(asked))) || asked[0].status > 0) return 0;
  d->by_count = std::max(asked[1].v.i32, 0);
  // A row length the data object cannot give counts as 0, which makes `keep_row` work on the
  // delivered row.
  d->row_length = asked[2].status == 0 ? asked[2].v.i32 : 0;
  // A view that could not keep its rows or names would show wrong by-lines:
  // its set-up fails instead.
  if (d->row_length > 0) {
    d->row_copy = static_cast<uint8_t*>(pool_alloc(self->pool, d->row_length));
    if (!d->row_copy) return st::out_of_memory;
  }
  return prepare(self, d, static_cast<ColumnRecord*>(asked[0].v.ptr));
}

// In a pool shared with its output, what the view copied would stay there
// until the output goes: it goes with the view.
void free_copies(Object* self, ByViewData* d) {
  for (int32_t i = 0; d->by_vars && i < d->prepared_count; ++i) {
    ByVariable& v = d->by_vars[i];
    for (const char* copy : {v.name, v.label, static_cast<const char*>(v.text_copy)})
      if (copy) pool_free(self->pool, const_cast<char*>(copy));
  }
  if (d->by_vars) pool_free(self->pool, d->by_vars);
  if (d->row_copy) pool_free(self->pool, d->row_copy);
  // The pointers are cleared so that a second call frees nothing twice and a later title or pair
  // request finds no row.
  d->by_vars = nullptr;
  d->prepared_count = 0;
  d->row_copy = nullptr;
  d->current_row = nullptr;
}

Status by_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  // The copies go before the parent's delete, while the object's data and its pool are still there
  // to be used.
  free_copies(self, data(self, context));
  return call_fixed(self, context->parent, selector, count, items);
}

// ---- Titles ----

// A reference after "#BYVAL" or "#BYVAR": "(name)" or a number; the index of
// the variable (-1: none of that name or number) and the characters taken.
bool variable_reference(const ByViewData* d, std::string_view rest, int32_t* index, size_t* taken) {
  *index = -1;
  if (!rest.empty() && rest[0] == '(') {
    const size_t close = rest.find(')');
    // An unclosed or blank "(name)" is no reference, and the title keeps it as plain text. A
    // well-formed name that matches no variable is one: it answers true with index -1 and is
    // replaced by nothing.
    if (close == std::string_view::npos) return false;
    const std::string_view name = trimmed(rest.substr(1, close - 1));
    if (name.empty()) return false;
    *taken = close + 1;
    for (int32_t i = 0; i < d->by_count; ++i) {
      const ByVariable& v = d->by_vars[i];
      if (v.name && v.name_length == size32(name.size()) &&
          wzsteqn(v.name, v.name_length, name.data(), size32(name.size())) == 1)
        *index = i;
    }
    return true;
  }
  size_t n = 0;
  int64_t number = 0;
  while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) {
    // The number stops growing once it reaches 512, so a long run of digits cannot overflow, yet
    // all digits are taken: "99999" ends as 999 with five characters consumed.
    if (number < kFieldMost) number = number * 10 + (rest[n] - '0');
    ++n;
  }
  if (n == 0) return false;
  *taken = n;
  // References count from 1: "#BYVAL2" is index 1. For 0 or a number above `by_count` the index
  // stays -1.
  if (number >= 1 && number <= d->by_count) *index = static_cast<int32_t>(number - 1);
  return true;
}

bool name_char(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// The title with its references replaced; *substituted when any was.
std::string substitute(const ByViewData* d, std::string_view title, bool* substituted) {
  std::string out;
  // The search runs on an upper-case copy of equal length, so its positions hold for `title` too,
  // and text that is not replaced keeps its own case.
  std::string upper(title);
  for (char& c : upper) c = upper_char(c);
  size_t i = 0;
  while (i < title.size()) {
    const size_t at = upper.find("#BY", i);
    if (at == std::string::npos) break;
    out.append(title.substr(i, at - i));
    const std::string_view u = std::string_view(upper).substr(at);
    size_t length = 0;
    std::string with;
    bool reference = false;
    if (u.starts_with("#BYLINE")) {
      length = 7;
      with.assign(d->byline_text, static_cast<size_t>(d->byline_length));
      reference = true;
    } else if (u.starts_with("#BYVAL") || u.starts_with("#BYVAR")) {
      int32_t index = -1;
      size_t taken = 0;
      if (variable_reference(d, title.substr(at + 6), &index, &taken)) {
        length = 6 + taken;
        reference = true;
        if (index >= 0 && d->by_vars) {
          const ByVariable& v = d->by_vars[index];
          // Character 5 tells "#BYVAR" from "#BYVAL". Before the first row there is no value, and
          // "#BYVAL" is replaced by nothing.
          if (u[5] == 'R') with = std::string(shown_name(v));
          else if (d->current_row) with = value_text(d, v, d->current_row, kFieldMost);
        }
      } else {
        length = 6;
      }
    } else {
      length = 3;
    }
    // A letter or underscore right after the reference makes it ordinary text: "#BYLINES" stays as
    // written. A digit does not: "#BYLINE2" gives the by-line followed by 2.
    if (reference && at + length < title.size() && name_char(title[at + length])) reference = false;
    if (!reference) {
      out.append(title.substr(at, length));
      // Moves past at least the three characters of "#BY", so the search cannot find the same
      // place again.
      i = at + length;
      continue;
    }
    out += with;
    // Goes on behind the reference in the title, not in the inserted text, so a value that itself
    // contains "#BYLINE" is not expanded.
    i = at + length;
    // One period after a reference is dropped. It lets a letter follow directly: "#BYVAL1.x" gives
    // the value and then x, where "#BYVAL1x" would be left alone.
    if (i < title.size() && title[i] == '.') ++i;
    *substituted = true;
  }
  if (i < title.size()) out.append(title.substr(i));
  return out;
}

// 3352: item 0 a title text (type 20) rewritten in its own buffer, which holds
// 512 characters; the result is cut there, however far the references grow it.
Status by_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  ByViewData* d = data(self, context);
  if (count < 1 || !items[0].p.ptr) return st::bad_item;
  AttributeItem& title = items[0];
  const size_t used = std::min<size_t>(title.v.counted.len, static_cast<size_t>(d->line_room));
  bool substituted = false;
  std::string result = substitute(d, std::string_view(title.p.text, used), &substituted);
  // The caller's buffer is written only when something was replaced. The result is a string of its
  // own, so copying it over the title it was built from does not overlap.
  if (substituted) {
    result.resize(std::min(result.size(), static_cast<size_t>(d->line_room)));
    std::memcpy(title.p.ptr, result.data(), result.size());
    title.v.counted.len = static_cast<uint16_t>(result.size());
  }
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::substituted) items[i].p.flag = substituted ? 1 : 0;
  return 0;
}

// ---- The pairs for a collection ----

std::string pair_value(const ByViewData* d, const ByVariable& v) {
  // Differs from the by-line's value in two ways: a missing number is given by its plain symbol
  // whatever the column's format, and unformatted text is not cut to 512 characters.
  const ColumnRecord* c = v.column;
  if (c->type == coltype::number && c->width == 8) {
    uint64_t bits;
    std::memcpy(&bits, d->current_row + c->row_offset, 8);
    // Only a full 8-byte number is tested this way. The byte below the top 16 bits tells which
    // missing value it is.
    if ((bits & kMissingTop) == kMissingTop) {
      const auto kind = static_cast<int8_t>((bits >> 40) & 0xFF);
      if (static_cast<uint8_t>(kind) == 0xFF) return "_";
      if (static_cast<uint8_t>(kind) == 0xFE) return ".";
      // `kind` is signed here, so 0xFD is -3 and gives 62 + 3 = 65, the letter A; 0xE4 is -28 and
      // gives 90, the letter Z.
      return std::string(1, static_cast<char>(62 - kind));
    }
  }
  if (character(c) && !v.format_handle) return std::string(trimmed(text_at(c, d->current_row)));
  return value_text(d, v, d->current_row, kFieldMost);
}

Status by_vars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  TraceGuard trace(self, context, selector);
  ByViewData* d = data(self, context);
  if (count < 1 || !items[0].v.obj) return st::bad_item;
  if (!d->current_row || !d->by_vars) return 0;
  for (int32_t i = 0; i < d->by_count; ++i) {
    const ByVariable& v = d->by_vars[i];
    const std::string value = pair_value(d, v);
    // A blank value sends no pair at all, unlike the by-line, which marks it. The collection
    // therefore may get fewer pairs than there are BY variables.
    if (value.empty()) continue;
    const std::string_view name = v.name ? std::string_view(v.name, static_cast<size_t>(v.name_length)) : "";
    if (Status s = send(items[0].v.obj, sel::add, item_text(0, name), item_text(0, value)); failed(s)) return s;
  }
  return 0;
}

// Serves both attributes, for reading and setting. Setting the count changes only the number;
// `by_vars` is not rebuilt.
Status by_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                    Callable*) {
  ByViewData* d = data(self, context);
  AttributeItem& it = items[0];
  if (it.id == attr::by_count) {
    if (selector == sel::set_attrs) d->by_count = item_int(it);
    else it = item_i32(it.id, d->by_count);
  } else if (selector == sel::get_attrs) {
    it = item_text(it.id, std::string_view(d->byline_text, static_cast<size_t>(d->byline_length)));
  } else {
    return st::bad_item;  // the by-line is read-only
  }
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::byline, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::by_count, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::setup, by_setup, Bind::instance},
    {sel::delete_, by_delete, Bind::instance},
    {sel::process_data, by_process, Bind::instance},
    {sel::bytitle, by_title, Bind::instance},
    {sel::byvars, by_vars, Bind::instance},
    {attr::byline, by_attribute, Bind::accessor},
    {attr::by_count, by_attribute, Bind::accessor},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolbyv(ClassRequest* request) {
  return setup_class(request, {"YOL", "BY_VIEW", "YOL.VIEW", kModules, kAttributes, sizeof(ByViewData), 3}, kMethods);
}
