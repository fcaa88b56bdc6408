/*
 * Builds table, fact and matrix output by packing descriptions into attribute items and calling
 * numbered methods on the receiving objects. A table of type letters supplies each column's value
 * type, width, decimals and format. yoltab checks its input, creates the data object, adds the
 * columns in order and then runs init, while yolinsc adds one column to an object that exists. The
 * matrix builders check their input and send everything in one call. Problems are logged where
 * they are found, and the caller receives just null or 1.
 */
#include "yol/output/objects/output_builders.h"

#include <cstring>
#include <iterator>
#include <string>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/core/ids.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

namespace {

// Methods of the data-object classes that the builders call.
constexpr int32_t kInit = 298;
constexpr int32_t kNewCol = 338;
constexpr int32_t kSetCol = 346;
constexpr int32_t kAddMatrix = 388;

// Item types of the matrix items that attribute.h does not name.
constexpr uint16_t kValueArray = 11;   // address of the doubles
constexpr uint16_t kHandleArray = 67;  // address of string handles

// What a column's type letter stands for. Letters are case-sensitive: 'L' is value type 4 with
// width 6, while 'l' is value type 6 with width 30. A format name, set for 'p' alone, is passed on
// by yoltab and yolinsc in addition to or in place of the width and decimals.
struct LetterFormat {
  char letter;
  int32_t value_type;
  int32_t width;
  int32_t decimals;
  const char* format_name;
};

constexpr LetterFormat kLetters[] = {
    {'L', 4, 6, 0, nullptr}, {'c', 6, 9, 0, nullptr},  {'d', 3, 3, 0, nullptr},      {'g', 5, 12, 89, nullptr},
    {'i', 3, 6, 0, nullptr}, {'l', 6, 30, 0, nullptr}, {'n', 5, 8, 89, nullptr},     {'p', 5, 6, 0, "PVALUE"},
    {'s', 5, 5, 2, nullptr}, {'t', 6, 15, 0, nullptr},
};

// Answers null for a letter that is not in the table, so each caller has to test the result before
// using it.
const LetterFormat* letter_format(char letter) {
  for (const auto& f : kLetters)
    if (f.letter == letter) return &f;
  return nullptr;
}

// Just 'l' gets the long length. Every other letter, numeric ones included, gets the ordinary one.
int32_t value_length(char letter) { return letter == 'l' ? builders::kLongTextLength : builders::kTextLength; }

// A zero-terminated text read no further than the longest text we keep.
int32_t bounded_length(const char* text) {
  // The limit stops the scan of a text that lacks its terminating zero; a longer text is cut at
  // kMaxText.
  return text ? static_cast<int32_t>(strnlen(text, builders::kMaxText)) : 0;
}

// The two overloads differ for an empty text: this one still asks yoltxt for a handle of length 0,
// while the one with a length answers a null handle.
StringHandle handle_of(const char* text) { return text ? yoltxt(text, bounded_length(text)) : nullptr; }
StringHandle handle_of(const char* text, int32_t length) { return length > 0 ? yoltxt(text, length) : nullptr; }

AttributeItem item_handle(int16_t item_id, StringHandle h) {
  AttributeItem it = item_of(item_id, ty::handle);
  it.v.ptr = h;
  return it;
}

AttributeItem item_address(int16_t item_id, uint16_t type, const void* address) {
  AttributeItem it = item_of(item_id, type);
  // The item has room for a non-const pointer only, hence the cast. The address itself is stored,
  // so what it points to must stay in place while the item is in use.
  it.v.ptr = const_cast<void*>(address);
  return it;
}

AttributeItem item_byte(int16_t item_id, int8_t v) {
  AttributeItem it = item_of(item_id, ty::byte);
  it.v.b = v;
  return it;
}

// Calls a method and logs its failure; true when it succeeded.
bool call_logged(Object* object, int32_t selector, int32_t count, AttributeItem* items) {
  Status s = wobmth(object, nullptr, selector, count, items);
  if (!failed(s)) return true;
  xprrlog(0, s);
  return false;
}

// Logs the reason and answers false, so a check can report and return in one statement. The next
// function does the same for builders that answer 1 on failure.
bool refuse(const std::string& why) {
  host_log_error(why);
  return false;
}
int32_t refused(const std::string& why) {
  host_log_error(why);
  return 1;
}

std::string letter_text(char letter) {
  return letter >= 0x20 && letter < 0x7F ? std::string(1, letter) : "0x" + std::to_string(uint8_t(letter));
}

// new_col for a column of yoltab: every attribute from the letter table.
bool table_column(Object* data, const TableColumn& c, int32_t number) {
  const LetterFormat* f = letter_format(c.letter);
  if (!f)
    return refuse("Column " + std::to_string(number) + " has the unknown type letter " + letter_text(c.letter) + ".");
  AttributeItem items[] = {item_i32(attr::col_width, f->width),           item_i32(attr::decimals, f->decimals),
                           item_handle(attr::name, handle_of(c.name)), item_handle(attr::label, c.label),
                           item_address(attr::values, ty::pointer, c.values),
                           item_i32(attr::value_length, value_length(c.letter)), item_i32(attr::value_type, f->value_type)};
  if (!call_logged(data, kNewCol, 7, items)) return false;
  if (!f->format_name) return true;
  AttributeItem format[] = {item_i32(attr::column_number, number),
                            item_handle(attr::format_name, handle_of(f->format_name))};
  return call_logged(data, kSetCol, 2, format);
}

// Asks the manager for an instance of class "data" in package "yol". The new object comes back in
// items[2], so that index must follow result_object if the items are reordered.
Object* new_data_object(const TableDescription* t, Object* manager) {
  AttributeItem items[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                           item_obj_out(attr::result_object),     item_i32(attr::output_properties, -1),
                           item_handle(attr::name, handle_of(t->name)), item_handle(attr::label, t->label)};
  if (!call_logged(manager, sel::new_inst, 6, items)) return nullptr;
  return items[2].v.obj;
}

bool valid_table(const TableDescription* t, Object* manager) {
  if (!t || !manager) return refuse("No table description or output manager was given for a table output.");
  // A table without columns is allowed, and then columns may be null; with a count above 0 it may
  // not.
  if (t->column_count < 0 || t->column_count > builders::kMaxColumns || (t->column_count > 0 && !t->columns))
    return refuse("A table description has an invalid column count " + std::to_string(t->column_count) + ".");
  return true;
}

// Shared check for the matrix builders: both pointers must be set and the order must lie between 1
// and kMaxOrder.
bool valid_order(Object* matrix, const MatrixOutput& o, int32_t n) {
  if (!matrix || !o.values) return refuse("No matrix object or matrix values were given.");
  if (n < 1 || n > builders::kMaxOrder)
    return refuse("A matrix output has an invalid number of rows or columns " + std::to_string(n) + ".");
  return true;
}

// Turns the names into string handles in the caller's array.
bool name_handles(int32_t n, const char* const* names, StringHandle* handles) {
  if (!names || !handles) return refuse("No names or no room for their handles were given for a matrix output.");
  for (int32_t i = 0; i < n; ++i) handles[i] = handle_of(names[i]);
  return true;
}

}  // namespace

// One matching bit is enough: a mask with two bits gives 1 when either option is on. Without a
// session control block the answer is 0.
int32_t yolqbit(TaskContext* context, uint32_t mask) {
  SessionControlBlock* b = yolggcb(context);
  return b && (b->options & mask) != 0 ? 1 : 0;
}

// Looks up a letter's format for a caller outside the builders. For an unknown letter the format
// name is null and the decimals are 0, but value type and width are left untouched, so the caller
// should set them beforehand.
void get_format(char letter, const char** format_name, int32_t* decimals, int32_t* value_type, int32_t* width) {
  *format_name = nullptr;
  *decimals = 0;
  const LetterFormat* f = letter_format(letter);
  if (!f) return;
  *value_type = f->value_type;
  *width = f->width;
  *decimals = f->decimals;
  *format_name = f->format_name;
}

// Answers the finished data object, or null as soon as a step fails. Init comes last, once every
// column has been added.
Object* yoltab(const TableDescription* table, Object* manager) {
  if (!valid_table(table, manager)) return nullptr;
  Object* data = new_data_object(table, manager);
  if (!data) return nullptr;
  for (int32_t i = 0; i < table->column_count; ++i)
    if (!table_column(data, table->columns[i], i + 1)) return nullptr;
  return call_logged(data, kInit, 0, nullptr) ? data : nullptr;
}

// Adds a column in a single call, with items chosen by letter. 'p' sends format name and value
// length, 'n' sends width and decimals, and text letters such as 'c' send value length without a
// width. These come to six, six and five items, within the array's seven.
int32_t yolinsc(Object* data, StringHandle label, const char* name, char letter, void* values) {
  const LetterFormat* f = letter_format(letter);
  if (!data) return refused("No data object was given for a new column.");
  if (!f) return refused("A new column has the unknown type letter " + letter_text(letter) + ".");
  AttributeItem head = item_handle(attr::name, handle_of(name));
  AttributeItem tail[] = {item_handle(attr::label, label), item_address(attr::values, ty::pointer, values)};
  AttributeItem items[7];
  int32_t n = 0;
  if (f->format_name) {
    // The format name takes the place of the width and decimals from the letter table, so those
    // are not sent along with it.
    items[n++] = item_handle(attr::format_name, handle_of(f->format_name));
  } else if (f->value_type != 6) {
    items[n++] = item_i32(attr::col_width, f->width);
    items[n++] = item_i32(attr::decimals, f->decimals);
  }
  items[n++] = head;
  items[n++] = tail[0];
  items[n++] = tail[1];
  if (f->format_name || f->value_type == 6) items[n++] = item_i32(attr::value_length, value_length(letter));
  items[n++] = item_i32(attr::value_type, f->value_type);
  return call_logged(data, kNewCol, n, items) ? 0 : 1;
}

// Adds one labelled value to a fact object. Only the first character of letter is used, and it
// decides how value is read, so the pointer must match: a 64-bit integer for 'd', a 32-bit one for
// 'i', a double for 'n' and 'p', characters for 'l' and 's'.
int32_t yoladdf(Object* facts, StringHandle label, const void* value, const char* letter) {
  if (!facts || !value || !letter) return refused("No fact object, value or type letter was given for a fact.");
  AttributeItem items[3] = {item_handle(attr::label, label)};
  // Label and value are present in every call; the letters that need a format or a width add a
  // third item and raise n to 3.
  int32_t n = 2;
  switch (letter[0]) {
    case 'd': items[1] = item_i64(attr::value, *static_cast<const int64_t*>(value)); break;
    case 'i': items[1] = item_i32(attr::value, *static_cast<const int32_t*>(value)); break;
    case 'n':
    case 'p':
      items[1] = item_double(attr::value, *static_cast<const double*>(value));
      items[n++] = item_handle(attr::format_name, handle_of(letter[0] == 'n' ? "BEST8." : "PNAME6."));
      break;
    case 'l':
    case 's': {
      const char* text = static_cast<const char*>(value);
      int32_t length = bounded_length(text);
      // A short text is cut before its handle is made, so the stored text and the width sent with
      // it agree. An empty text gives a null handle and width 0.
      if (letter[0] == 's' && length > builders::kShortFactText) length = builders::kShortFactText;
      items[1] = item_handle(attr::value, handle_of(text, length));
      items[n++] = item_i32(attr::col_width, length);
      break;
    }
    default:
      // The precision bounds how much of an unknown letter string is printed, at most 32
      // characters.
      xebug("yoladdfact: unknown format %.*s", static_cast<int>(strnlen(letter, 32)), letter);
      return 1;
  }
  return call_logged(facts, sel::add, n, items) ? 0 : 1;
}

// Sends a square matrix whose rows and columns carry the same names: n is used for both
// dimensions, and one handle array serves both sides. The values are therefore taken as n times n
// doubles, for example 9 for n = 3.
int32_t yolmat(Object* matrix, const MatrixOutput& o, int32_t n, const char* const* names, StringHandle* handles) {
  if (!valid_order(matrix, o, n) || !name_handles(n, names, handles)) return 1;
  AttributeItem items[] = {
      item_handle(attr::template_name, o.template_name), item_handle(attr::name, o.name),
      item_handle(attr::label, o.label),                 item_address(attr::matrix_values, kValueArray, o.values),
      item_i32(attr::rows, n),                           item_i32(attr::columns, n),
      item_text(attr::shape, "sc"),                      item_i32(attr::column_width, o.column_width),
      item_address(attr::row_names, kHandleArray, handles), item_address(attr::column_names, kHandleArray, handles),
      item_i32(attr::ts, 2),                             item_handle(attr::header_text, o.label),
      item_i32(attr::space, 1),                          item_i32(attr::spill, 1),
      item_byte(attr::split, 0),                         item_byte(attr::csplit, 0),
      item_handle(attr::row_label, o.row_label)};
  // The count is taken from the array itself, so an item added above is included without a second
  // change.
  return call_logged(matrix, kAddMatrix, static_cast<int32_t>(std::size(items)), items) ? 0 : 1;
}

// Square like yolmat, but rows and columns are identified by keys instead of names. The same keys
// address is passed for both sides, so no handle array is needed.
int32_t yolmatv(Object* matrix, const MatrixOutput& o, int32_t rows, void* keys) {
  if (!valid_order(matrix, o, rows)) return 1;
  AttributeItem items[] = {
      item_handle(attr::template_name, o.template_name), item_handle(attr::name, o.name),
      item_handle(attr::label, o.label),                 item_address(attr::matrix_values, kValueArray, o.values),
      item_i32(attr::rows, rows),                        item_i32(attr::columns, rows),
      item_text(attr::shape, "sc"),                      item_i32(attr::column_width, o.column_width),
      item_address(attr::row_keys, ty::v64, keys),       item_address(attr::column_keys, ty::v64, keys),
      item_i32(attr::ts, 2),                             item_handle(attr::header_text, o.label),
      item_i32(attr::space, 1),                          item_i32(attr::spill, 1),
      item_byte(attr::split, 0),                         item_byte(attr::csplit, 0),
      item_handle(attr::row_label, o.row_label)};
  return call_logged(matrix, kAddMatrix, static_cast<int32_t>(std::size(items)), items) ? 0 : 1;
}

// Sends a vector as a matrix of one row and n columns, so just the columns are named. With n = 4
// it takes 4 values and 4 names, and the handle array needs room for 4.
int32_t yolvec(Object* matrix, const MatrixOutput& o, int32_t n, const char* const* names, StringHandle* handles) {
  if (!valid_order(matrix, o, n) || !name_handles(n, names, handles)) return 1;
  AttributeItem items[] = {
      item_handle(attr::template_name, o.template_name), item_handle(attr::name, o.name),
      item_handle(attr::label, o.label),                 item_address(attr::matrix_values, kValueArray, o.values),
      item_i32(attr::rows, 1),                           item_i32(attr::columns, n),
      item_i32(attr::column_width, o.column_width),      item_address(attr::column_names, kHandleArray, handles),
      item_handle(attr::header_text, o.label),           item_i32(attr::space, 0),
      item_i32(attr::space, 1),                          item_i32(attr::spill, 1)};
  return call_logged(matrix, kAddMatrix, static_cast<int32_t>(std::size(items)), items) ? 0 : 1;
}
