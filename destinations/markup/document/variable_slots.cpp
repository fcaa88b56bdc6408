/*
 * Fills an event's variables from attribute items and reads them back as text. begin resets the
 * set for a new event; apply then looks up the variable for an item's id, and apply_form converts
 * the value by the form the map gives. Numbers are written into a buffer that belongs to the
 * variable, so a view of one holds only until that buffer is written again.
 */
#include "destinations/markup/document/variable_slots.h"

#include <charconv>
#include <cstring>

#include "destinations/generic/include/text/text_items.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"

namespace {
// The widest plain form a number is written in before it goes to exponent form.
constexpr size_t kNumberWidth = 16;

bool is_text(const AttributeItem& it) { return it.type == ty::text; }
// A text item's whole text: one of 64 KiB or more comes as a text that ends
// in a zero byte, its length field full.
std::string_view whole_text(const AttributeItem& it) { return textout::item_text_of(it); }
bool is_integer(const AttributeItem& it) {
  return it.type == ty::i32 || it.type == ty::i16 || it.type == ty::byte || it.type == ty::i64 || it.type == ty::flag;
}

std::string_view type_name(int32_t code) {
  switch (code) {
    case 1: return "char";
    case 2: case 3: case 4: return "int";
    case 5: return "double";
    case 13: return "bool";
    default: return "string";
  }
}

std::string_view section_name(int32_t code) {
  static constexpr std::string_view kNames[] = {"head", "body", "foot"};
  return code >= 0 && code <= 2 ? kNames[code] : std::string_view();
}
}  // namespace

void VariableSlots::begin(std::string_view event_name) {
  set_.fill(0);
  set_text(tv::event_name, event_name);
  set_integer(tv::no_wrap, 0);
}



// Copies the text, cut to kBufferSize and without a closing zero byte, because callers format into
// local arrays that are gone once they return.
std::string_view VariableSlots::buffered(int32_t variable, std::string_view text) {
  char* buffer = buffers_[static_cast<size_t>(variable)].data();
  const size_t n = text.size() < kBufferSize ? text.size() : kBufferSize;
  std::memcpy(buffer, text.data(), n);
  return {buffer, n};
}

void VariableSlots::set_decimal(int32_t variable, int32_t value) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  set_text(variable, buffered(variable, std::string_view(digits, static_cast<size_t>(r.ptr - digits))));
}

void VariableSlots::set_number(int32_t variable, double value) {
  // A missing value is written as its single character; a zero answer means an ordinary number.
  if (const char letter = host_missing_char(value)) {
    set_text(variable, buffered(variable, std::string_view(&letter, 1)));
    return;
  }
  char text[40];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // Fixed form fails when it overruns the 40 bytes, as 1e300 does, and is dropped beyond 16
  // characters. Plain to_chars then picks the shorter notation: 1e20 needs 21 digits and becomes
  // 1e+20, while a third keeps its 18 characters because the exponent form is longer.
  if (r.ec != std::errc() || static_cast<size_t>(r.ptr - text) > kNumberWidth)
    r = std::to_chars(text, text + sizeof text, value);
  const std::string_view written =
      r.ec == std::errc() ? std::string_view(text, static_cast<size_t>(r.ptr - text)) : std::string_view("0.0");
  set_text(variable, buffered(variable, written));
}

// Apart from the character form, an item whose type does not suit the form leaves the variable as
// it was. n is 0 for items that are not integers, so the cases test is_integer before they use it.
void VariableSlots::apply_form(const ItemVariable& map, const AttributeItem& it) {
  const int32_t v = map.variable;
  const bool text = is_text(it);
  const int32_t n = is_integer(it) ? item_int(it) : 0;
  switch (map.form) {
    case VariableForm::text:
    case VariableForm::replaced:
      if (text) set_text(v, whole_text(it));
      return;
    case VariableForm::cleaned:
      if (text) set_text(v, whole_text(it), true);
      return;
    case VariableForm::decimal:
    // Here -1 stands for no value and sets nothing, whereas the plain decimal form writes "-1".
    case VariableForm::decimal_absent:
      if (text) set_text(v, it.text_view());
      else if (is_integer(it) && !(map.form == VariableForm::decimal_absent && n == -1)) set_decimal(v, n);
      return;
    case VariableForm::number:
      if (it.type == ty::dbl) set_number(v, it.v.d);
      else if (is_integer(it)) set_decimal(v, n);
      return;
    case VariableForm::type_name:
      if (text) set_text(v, it.text_view());
      else if (is_integer(it)) set_text(v, type_name(n));
      return;
    case VariableForm::integer:
      if (is_integer(it)) set_integer(v, n);
      return;
    case VariableForm::integer_nonzero:
      if (is_integer(it) && n != 0) set_integer(v, n);
      return;
    case VariableForm::integer_positive:
      if (is_integer(it) && n > 0) set_integer(v, n);
      return;
    case VariableForm::character: {
      const std::string_view t = text ? it.text_view() : std::string_view();
      // A text gives its first character and an integer is taken as a character code, so 65 gives
      // "A".
      const char c = text ? (t.empty() ? '\0' : t[0]) : static_cast<char>(n);
      if (text && t.empty()) return;
      // The slot is built directly because its type is ty::byte, and it views the variable's
      // buffer because c is local.
      put(v, VariableSlot{kTextId, ty::byte, buffered(v, std::string_view(&c, 1)), 0, false});
      return;
    }
    case VariableForm::one_when_nonzero:
      if (is_integer(it) && n != 0) set_text(v, "1");
      return;
    // A number counts only while the variable is unset and only from 0 to 2: 1 gives "body", 3
    // changes nothing. A text is stored whether it comes before or after the number.
    case VariableForm::section:
      // A text passed in the call wins over the number's name.
      if (text) set_text(v, it.text_view());
      else if (is_integer(it) && !is_set(v) && !section_name(n).empty()) set_text(v, section_name(n));
      return;
  }
}

// False means that the map has no variable for this id. True does not promise a stored value,
// since the form may have passed over the item.
bool VariableSlots::apply(const AttributeItem& item) {
  const ItemVariable* map = map_of(item.id);
  if (!map) return false;
  apply_form(*map, item);
  return true;
}

std::string_view VariableSlots::value(int32_t variable) {
  const VariableSlot& s = (*this)[variable];
  // An integer slot becomes text only when it is read, using the variable's own buffer, so the
  // view outlives this call.
  if (s.type == ty::i32) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, s.integer);
    return buffered(variable, std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
  }
  return s.type == 0 ? std::string_view() : s.text;
}
