// Answering one request of export_interface: find the attribute (own or
// inherited), resolve a reference to a variable, and give the value in the
// type the caller wants. Problems stay in the request's own status.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/parsing/tokens.h"
#include "hostcm/strings.h"
#include "yol/include/string_services.h"
#include "yol/templates/template_interface.h"

namespace {
// Flags count as numbers here, but their value sits in p.flag while the other types use v;
// number_of and put_number both keep to that split.
constexpr bool is_number_type(uint16_t type) {
  return type == ty::byte || type == ty::i16 || type == ty::i32 || type == ty::i64 || type == ty::dbl ||
         type == ty::flag;
}
constexpr bool is_text_type(uint16_t type) { return type == ty::text || type == ty::handle; }

StringHandle handle_of(const AttributeItem& item) { return static_cast<StringHandle>(item.v.ptr); }

// Truncation toward zero; a value beyond the range gives the nearest end, one
// that is no number gives 0.
int64_t to_int64(double d) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // The bound is 2^63, because the largest int64 has no exact double. With >= every double that
  // reaches the cast fits, and 1e19 gives the maximum.
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}
int32_t to_int32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

// A double in a numeric type: int16 and byte keep the low bits of the int32.
void put_number(AttributeItem* out, uint16_t wanted, double d) {
  // Writes only the value word; the item's id and type must be set already. A type that is not
  // listed leaves the item as it was.
  switch (wanted) {
    case ty::dbl: out->v.d = d; break;
    case ty::i64: out->v.i64 = to_int64(d); break;
    case ty::i32: out->v.i32 = to_int32(d); break;
    // The clamp to int32 comes first, then the low bits are kept: 70000 becomes 4464, while 3e9 is
    // first clamped to 2147483647 and then gives -1.
    case ty::i16: out->v.i16 = static_cast<int16_t>(static_cast<uint16_t>(to_int32(d) & 0xFFFF)); break;
    // 200 is stored as -56; number_of reads the byte back as unsigned and gets 200 again.
    case ty::byte: out->v.b = static_cast<int8_t>(static_cast<uint8_t>(to_int32(d) & 0xFF)); break;
    case ty::flag: out->p.flag = to_int32(d); break;
    default: break;
  }
}

// A text read as one numeric token, with an optional sign before it.
bool read_number(std::string_view text, double* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // A blank text or a lone sign is not a number.
  if (text.empty()) return false;
  Tokenizer tokenizer(text);
  tokenizer.set_statement_comments(false);
  tokenizer.next();
  double d = 0;
  // The token must be the whole text, so "12 abc" is refused. On failure *out stays unset.
  if (failed(xtoknum(&tokenizer, &d)) || !tokenizer.at_end()) return false;
  *out = negative ? -d : d;
  return true;
}

double number_of(const AttributeItem& value) {
  switch (value.type) {
    // Bytes are read as unsigned, so a stored -56 counts as 200.
    case ty::byte: return static_cast<uint8_t>(value.v.b);
    case ty::i16: return value.v.i16;
    case ty::i32: return value.v.i32;
    case ty::i64: return static_cast<double>(value.v.i64);
    case ty::dbl: return value.v.d;
    case ty::flag: return value.p.flag;
    default: return 0;
  }
}

// A number or a text given as a number of the wanted type.
Status to_number(const ExportCall& call, int16_t id, uint16_t wanted, const AttributeItem& value,
                 AttributeItem* out) {
  double d = 0;
  if (is_text_type(value.type)) {
    const std::string text = value.type == ty::text ? std::string(value.text_view()) : export_text(call, handle_of(value));
    // A text wanted as a byte is not parsed: its first character's code is taken, so "7" gives the
    // code of that character and not 7. An empty text gives 0 without a message.
    if (wanted == ty::byte) {
      d = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
    } else if (!read_number(text, &d)) {
      export_type_message(id, export_type_name(wanted), value.type);
      return exportst::no_value;
    }
  } else {
    d = number_of(value);
  }
  put_number(out, wanted, d);
  return 0;
}

// Any value as a string of the element's string manager.
StringHandle to_string(const ExportCall& call, const AttributeItem& value) {
  // A byte is a character here, the reverse of the text-to-byte case in to_number; the other
  // number types, flags included, are formatted through a double.
  if (value.type == ty::byte) {
    const char c = static_cast<char>(value.v.b);
    return yolstxt(call.manager(), &c, 1);
  }
  if (is_number_type(value.type)) {
    const std::string text = yolsfmt_copy(call.manager(), "%-12g", 5, number_of(value));
    return yolstxt(call.manager(), text.data(), size32(text.size()));
  }
  if (value.type == ty::text) {
    const std::string_view text = value.text_view();
    return yolstxt(call.manager(), text.data(), size32(text.size()));
  }
  return nullptr;  // an empty text
}

// Expects `out` to arrive with the requested id and type, as export_answer_request prepares it,
// since all branches but the same-type copy fill in just the value. The order of the tests
// matters: the object lookup and the plain copy come before the general conversions.
Status convert_value(const ExportCall& call, int16_t id, uint16_t wanted, const AttributeItem& value,
                     AttributeItem* out) {
  if (wanted == ty::object && value.type == ty::handle) {
    // The text is the name of an attached object. A name that is not found gives a null object
    // with status 0, not no_value.
    const ElementEntry* entry = handle_of(value) ? template_find_object(call.data, handle_of(value)) : nullptr;
    out->v.obj = entry ? entry->inline_area.reference.object : nullptr;
    return 0;
  }
  // Equal types bypass the double, so an int64 above 2^53 keeps all its digits; converted to
  // another type it would be rounded.
  if (value.type == wanted) {
    *out = value;
    // The copied item brings its own id, for example the positional one of a resolved macro
    // variable, but the answer must carry the id that was asked for.
    out->id = id;
    return 0;
  }
  if (is_number_type(wanted) && (is_number_type(value.type) || is_text_type(value.type)))
    return to_number(call, id, wanted, value, out);
  if (wanted == ty::handle) {
    // A value that to_string has no text for gives a null handle, and the request still succeeds.
    out->v.ptr = to_string(call, value);
    return 0;
  }
  export_type_message(id, export_type_name(wanted), value.type);
  return exportst::no_value;
}

// A macro variable in the wanted type; numbers through the host's reader.
Status resolve_macro(ExportCall& call, int16_t source, StringHandle name_handle, uint16_t wanted,
                     AttributeItem* out) {
  const std::string name = export_text(call, name_handle);
  if (name.empty()) return exportst::no_value;
  // Byte and flag are left out: a byte takes the first character of the text further down, and a
  // flag ends in no_value.
  const bool numeric = wanted == ty::i16 || wanted == ty::i32 || wanted == ty::i64 || wanted == ty::dbl;
  // Logged before the lookup, whatever the variable holds, and the value is still read afterwards.
  // The message after a failed read is for numeric_macro alone, so one request logs at most one of
  // the two.
  if (numeric && source == tsource::macro) export_not_number_message(name);
  std::string text;
  // An undefined and an empty variable are answered alike. This also guarantees that text[0]
  // exists for the byte case below.
  if (!export_macro_value(call, name, &text) || text.empty()) return exportst::no_value;
  const auto length = size32(text.size());
  if (numeric) {
    double d = 0;
    if (failed(xfxin(text.data(), length, 0, 0, &d))) {
      if (source == tsource::numeric_macro) export_not_number_message(name);
      return exportst::no_value;
    }
    // A value that wzmis reports is passed on only as a double; the integer types answer no_value
    // instead of converting it.
    if (wanted != ty::dbl && wzmis(d)) return exportst::no_value;
    put_number(out, wanted, d);
    return 0;
  }
  if (wanted == ty::byte) {
    out->v.b = static_cast<int8_t>(text[0]);
    return 0;
  }
  if (wanted == ty::handle) {
    out->v.ptr = yolstxt(call.manager(), text.data(), length);
    return 0;
  }
  return exportst::no_value;
}

// A reference attribute: the value of the variable its nested item names.
Status resolve_reference(ExportCall& call, const AttributeItem& stored, uint16_t wanted, AttributeItem* value) {
  if (stored.v.counted.len < 1 || !stored.p.items) return exportst::no_value;
  // Only the first nested item is used: its id tells the kind of source and its handle holds the
  // variable's name.
  const AttributeItem& nested = stored.p.items[0];
  // Tested before the handle, so an undefined reference gets its own status even when it has no
  // name.
  if (nested.id == tsource::undefined) return exportst::undefined;
  if (nested.type != ty::handle || !handle_of(nested)) return exportst::no_value;
  switch (nested.id) {
    case tsource::dynamic:
      *value = export_dynamic_value(call, handle_of(nested));
      // The source's own type is kept here and convert_value adapts it later. A macro value is
      // built in the wanted type at once, so convert_value merely copies it.
      return value->type != 0 ? 0 : exportst::no_value;
    case tsource::macro:
    case tsource::numeric_macro:
      *value = item_of(attr::positional, wanted);
      return resolve_macro(call, nested.id, handle_of(nested), wanted, value);
    default:
      return exportst::no_value;
  }
}

Status answer(ExportCall& call, int16_t id, uint16_t wanted, AttributeItem* out) {
  // Ids of 0 or below are never looked up and end as no_value.
  const ElementEntry* entry = id > 0 ? template_find_attribute(call.data, id) : nullptr;
  if (!entry) return exportst::no_value;
  // Works on a copy, so resolving a reference changes neither the stored entry nor the nested
  // items being read.
  AttributeItem value = entry->item;
  if (value.type == ty::list) {
    if (Status s = resolve_reference(call, entry->item, wanted, &value); s != 0) return s;
  }
  return convert_value(call, id, wanted, value, out);
}
}  // namespace

void export_answer_request(ExportCall& call, AttributeItem* request) {
  const int16_t id = request->id;
  const uint16_t wanted = request->type;
  // Built in a local item because the request is both input and output: its id and type are read
  // first, and the whole item is overwritten at the end.
  AttributeItem out = item_of(id, wanted);
  const Status s = answer(call, id, wanted, &out);
  if (s != 0) out = item_of(id, wanted);  // no value: the value words are cleared
  out.status = s;
  *request = out;
}
