// The expander of the format language: copies a format into an output buffer,
// replacing each directive by the text of its argument, and collects the
// arguments of a variable argument list into argument records.
//
// Every directive is read in full before any argument is taken, so that a
// directive that cannot be expanded is copied as written from its "%" through
// its last character, and the output never passes its size. The arguments of a
// variable argument list are read by the type each directive names: an int32
// for C, D, I and X (an int64 after L), a double for E, F and G, an address or
// handle for the others. A list that holds fewer values than its format asks
// for cannot be detected; argument records and stored argument blocks are
// checked, and a record of the wrong type leaves its directive as written.
#include "yol/strings/string_format.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/assert.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "hostcm/strings.h"
#include "yol/strings/format_specs.h"
#include "yol/core/keyed_values.h"
#include "yol/strings/string_format_grammar.h"
#include "yol/strings/string_format_values.h"

namespace strfmt {
namespace {
constexpr int32_t kLongestText = 32767;   // a zero-terminated text is read at most this far
constexpr int32_t kLongestSpec = 64;      // a format text given by "&"
constexpr int32_t kNameRecordSize = 80;
constexpr int32_t kCountedRecord = 34, kLongCountedRecord = 258;
constexpr int32_t kMessageTable = 580;
constexpr int32_t kNoSuchMacro = 72, kMacroNotNumber = 166;
constexpr char kNoPosition[] = "<no line/column information available>";

// A value taken for one directive.
struct Value {
  int16_t type = 0;  // as in argument records; 0: none
  int64_t i = 0;
  double d = 0;
  StringHandle handle = nullptr;
  const char* text = nullptr;
  int32_t length = 0;
  double as_double() const { return type == kind::dbl ? d : static_cast<double>(i); }
};

// A format text of a directive or a record, resolved.
struct Spec {
  bool given = false;
  FormatRef ref;
  int32_t width = -1, decimals = -1;
  char name[kFormatNameLength] = {};
};

Spec spec_from_text(const char* text, int32_t length) {
  Spec s;
  if (!text || length <= 0) return s;
  if (failed(yolsplf(host_current_context(), text, length, s.name, nullptr, &s.ref.handle, &s.width, &s.decimals)) &&
      s.ref.handle < 0 && s.width < 0)
    return s;
  s.given = true;
  s.ref.character = text[0] == '$';
  return s;
}

int32_t magnitude(int32_t v) { return std::min(std::abs(std::max(v, -kLongestText)), kLongestText); }

// The explicit length that decimals give a text (at most |width|), or -1.
int32_t explicit_length(int32_t width, int32_t decimals) {
  if (decimals == kNotGiven) return -1;
  const int32_t n = magnitude(decimals);
  return width != kNotGiven ? std::min(n, magnitude(width)) : n;
}

// The length of a text argument of S, B and V: decimals given are an explicit
// length (at most |width|); a width alone reads at most |width| bytes, stopping
// at a zero byte; with neither the text is zero-terminated.
int32_t text_length(const char* text, int32_t width, int32_t decimals) {
  if (const int32_t n = explicit_length(width, decimals); n >= 0) return n;
  const int32_t most = width != kNotGiven ? magnitude(width) : kLongestText;
  return static_cast<int32_t>(strnlen(text, static_cast<size_t>(most)));
}

int16_t clamp16(int32_t v) {
  return v == kNotGiven ? kNotGiven : static_cast<int16_t>(std::clamp(v, -32767, 32767));
}

void log_macro_message(int32_t number, std::string_view name) {
  if (!failed(xpmlog(kMessageTable, number, {std::string(name)}))) return;
  const std::string n(name);
  host_log_warning(number == kNoSuchMacro ? "The macro variable " + n + " does not exist."
                                          : "The value of the macro variable " + n + " is not a number.");
}

// The value of a macro variable; false (after message 580/72) when it does not exist.
bool macro_value(std::string_view name, std::string* value) {
  char* v = nullptr;
  int32_t n = 0;
  Status s = xjsymgc(xtanch(), name.data(), size32(name.size()), &v, &n, 'N');
  if (!failed(s) && v) value->assign(v, static_cast<size_t>(std::max(n, 0)));
  if (v) xjsymfr(v);
  if (failed(s) || !v) {
    log_macro_message(kNoSuchMacro, name);
    return false;
  }
  return true;
}

// A macro value read as a number; message 580/166 when it is none.
double macro_number(std::string_view name, const std::string& value) {
  double number = 0;
  if (failed(xfxin(value.data(), size32(value.size()), 0, 0, &number)))
    log_macro_message(kMacroNotNumber, name);
  return number;
}

const char* const kBuiltInWords[] = {"ERROR", "NOTE", "WARNING", "FATAL", "line", "column"};

std::string_view word_of(const StringManagerData* m, int which) {
  YOL_ASSERT(which >= 0 && which < static_cast<int>(std::size(kBuiltInWords)));
  if (m && m->words[which].text && m->words[which].length > 0)
    return {m->words[which].text, static_cast<size_t>(m->words[which].length)};
  return kBuiltInWords[which];
}

// Where the output goes: never past its size; with no buffer nothing is kept.
class Output {
 public:
  Output(char* buffer, int32_t size) : buffer_(size > 0 ? buffer : nullptr), size_(buffer_ ? size : 0) {}
  char* cursor() const { return buffer_ ? buffer_ + length_ : nullptr; }
  int32_t room() const { return size_ - length_; }
  bool full() const { return buffer_ && length_ >= size_; }
  int32_t length() const { return length_; }
  void put(std::string_view s) {
    const int32_t n = std::min(size32(s.size()), room());
    if (n > 0) std::memcpy(buffer_ + length_, s.data(), static_cast<size_t>(n));
    length_ += std::max(n, 0);
    check();
  }
  void blanks(int32_t n) {
    n = std::min(n, room());
    if (n > 0) std::memset(buffer_ + length_, ' ', static_cast<size_t>(n));
    length_ += std::max(n, 0);
    check();
  }
  void advance(int32_t n) {
    length_ += std::clamp(n, 0, room());
    check();
  }
  void back(int32_t n) { length_ = std::max(0, length_ - n); }

 private:
  void check() const { YOL_ASSERT(length_ >= 0 && length_ <= size_); }

  char* buffer_;
  int32_t size_;
  int32_t length_ = 0;
};


// One run of the expander over a format.
class Expander {
 public:
  explicit Expander(const ParseRequest& r)
      : r_(r), f_(r.format), n_(r.length), out_(r.out, r.out_size), collect_(r.va && r.collected),
        replay_(!collect_ && r.args && r.arg_count > 0), capacity_(r.args ? std::max(r.arg_count, 0) : 0),
        print_(print_flag_of(r.manager)), limit_(decimals_limit_of(r.manager)) {}

  int32_t run();

 private:
  void directive(const Directive& d);
  void as_written(const Directive& d);
  bool take(int16_t k, int64_t* bits);
  bool take_elements(const Directive& d, int32_t* width, int32_t* decimals, Spec* spec);
  bool collect_value(const Directive& d, int32_t width, int32_t decimals, const Spec& spec, bool elements, Value* v);
  bool replay_value(const Directive& d, int32_t* width, int32_t* decimals, Spec* spec, Value* v);
  bool value_at(const Directive& d, int64_t bits, int32_t width, int32_t decimals, Value* v) const;
  void record(const Value& v, int32_t width, int32_t decimals, const Spec& spec);
  const FormatRef* record_format(int16_t index);
  void render(const Directive& d, const Value& v, int32_t width, int32_t decimals, const Spec& spec);
  int32_t nested(StringHandle h, char* at, int32_t room);
  void percent();
  void tab(const Directive& d, int32_t width);
  void severity(int32_t width);
  void position(int64_t p, int32_t width);
  void named(const Directive& d, int32_t width, int32_t decimals, const Spec& spec);
  void named_object(std::string_view name, int32_t width, int32_t decimals, const Spec& spec);
  void named_item(const AttributeItem& item, int32_t width, int32_t decimals, const Spec& spec);
  void macro_as_number(std::string_view name, int32_t width, int32_t decimals, const Spec& spec);
  void macro_as_text(std::string_view name, int32_t width, int32_t decimals, const Spec& spec);
  void write_number(double value, int32_t width, int32_t decimals, const FormatRef* format);
  const FormatRef* numeric(const Spec& s) const { return s.given && s.ref.handle >= 0 && !s.ref.character ? &s.ref : nullptr; }
  const FormatRef* character(const Spec& s) const { return s.given && s.ref.handle >= 0 && s.ref.character ? &s.ref : nullptr; }

  const ParseRequest& r_;
  const char* f_;
  int32_t n_;
  Output out_;
  bool collect_, replay_;
  int32_t capacity_;
  int32_t print_, limit_;
  bool ordered_ = false;
  int32_t descriptors_ = 0, next_descriptor_ = 0;
  int32_t records_ = 0;  // collected, or replayed so far
  int32_t total_ = 0;    // bytes of the text and binary arguments collected
  int16_t cached_index_ = -1;
  FormatRef cached_;
};

int32_t Expander::run() {
  if (f_ && n_ > 0) {
    if (collect_ && r_.manager) {
      bool numbered = false;
      for_each_directive(f_, n_, r_.first_percent, [&](const Directive& d) { numbered |= d.complete() && d.number > 0; });
      if (numbered) {
        orderargs(r_.manager, f_, n_, r_.first_percent, &descriptors_, r_.va);
        ordered_ = true;
      }
    }
    int32_t from = 0;
    for (int32_t p = first_percent_of(f_, n_, r_.first_percent);; p = next_percent(f_, n_, from)) {
      out_.put({f_ + from, static_cast<size_t>((p < 0 ? n_ : p) - from)});
      if (p < 0 || out_.full()) break;
      const Directive d = read_directive(f_, n_, p);
      directive(d);
      from = d.end;
    }
  }
  if (r_.out_length) *r_.out_length = out_.length();
  if (r_.collected) *r_.collected = collect_ ? records_ : 0;
  return total_;
}

void Expander::as_written(const Directive& d) {
  for (int32_t k = 0; d.last && k < r_.drop_length && r_.drop; ++k)
    if (upper_char(r_.drop[k]) == upper_char(d.last)) return;
  out_.put({f_ + d.start, static_cast<size_t>(d.end - d.start)});
}

bool Expander::take(int16_t k, int64_t* bits) {
  if (!ordered_) {
    *bits = read_one(r_.va, k);
    return true;
  }
  const int32_t at = next_descriptor_++;
  if (at >= descriptors_) return false;
  const ArgumentDescriptor& dsc = r_.manager->descriptors[at];
  if (dsc.kind == kind::none || !compatible(k, dsc.kind)) return false;
  *bits = dsc.value;
  return true;
}

// "*", "$" and "&" take their values from the list (collect mode only).
bool Expander::take_elements(const Directive& d, int32_t* width, int32_t* decimals, Spec* spec) {
  bool all = true;
  const char* spec_text = d.spec_at >= 0 ? f_ + d.spec_at : nullptr;
  int32_t spec_length = d.spec_length;
  for (int32_t k = 0; collect_ && k < d.element_count; ++k) {
    int64_t bits = 0;
    if (!take(element_kind(d.elements[k]), &bits)) {
      all = false;
      continue;
    }
    if (d.elements[k] == Element::spec) {
      spec_text = reinterpret_cast<const char*>(static_cast<intptr_t>(bits));
      spec_length = spec_text ? static_cast<int32_t>(strnlen(spec_text, kLongestSpec)) : 0;
      continue;
    }
    const auto v = static_cast<int32_t>(bits);
    const int32_t value = d.negated[k] ? -std::clamp(v, -kMaxDigits, kMaxDigits) : v;
    (d.elements[k] == Element::width ? *width : *decimals) = value;
  }
  *spec = spec_from_text(spec_text, spec_length);
  return all;
}

void Expander::directive(const Directive& d) {
  if (!d.complete()) return as_written(d);
  int32_t width = d.width, decimals = d.decimals;
  Spec spec;
  const bool elements = take_elements(d, &width, &decimals, &spec);
  const bool text = std::strchr("SBV", d.letter) != nullptr;
  if (spec.given && width == kNotGiven && spec.width >= 0) width = spec.width;
  if (spec.given && decimals == kNotGiven && spec.decimals >= (text ? 1 : 0)) decimals = spec.decimals;
  switch (d.letter) {
    case '%': return percent();
    case 'T': return tab(d, width);
    case 'Z': return severity(width);
    case '(': return named(d, width, decimals, spec);
    default: break;
  }
  Value v;
  bool ok = false;
  if (d.letter == 'O' || d.letter == 'P') {
    int64_t skipped = 0;
    if (collect_) take(value_kind(d), &skipped);
  } else if (collect_) {
    ok = collect_value(d, width, decimals, spec, elements, &v);
  } else if (replay_) {
    ok = replay_value(d, &width, &decimals, &spec, &v);
  }
  if (!ok) return as_written(d);
  render(d, v, width, decimals, spec);
}

// A value directive's argument: its record holds type 0 when the argument is
// unusable, so that a replay keeps the directive as written too.
bool Expander::collect_value(const Directive& d, int32_t width, int32_t decimals, const Spec& spec, bool elements,
                             Value* v) {
  int64_t bits = 0;
  const bool taken = take(value_kind(d), &bits);
  if (records_ >= capacity_) return false;  // beyond the argument count: kept as written
  const bool ok = elements && taken && value_at(d, bits, width, decimals, v);
  record(ok ? *v : Value{}, width, decimals, spec);
  return ok;
}

// The value of a list element: with "@" the element is the value's address.
bool Expander::value_at(const Directive& d, int64_t bits, int32_t width, int32_t decimals, Value* v) const {
  Directive plain = d;
  plain.at = false;
  const int16_t k = value_kind(plain);
  if (d.at) {
    const auto* p = reinterpret_cast<const char*>(static_cast<intptr_t>(bits));
    if (!p) return false;
    if (k == kind::i32) {
      int32_t i = 0;
      std::memcpy(&i, p, sizeof i);
      bits = i;
    } else {
      std::memcpy(&bits, p, sizeof bits);
    }
  }
  v->type = k;
  if (k == kind::dbl) std::memcpy(&v->d, &bits, sizeof v->d);
  v->i = bits;
  if (k == kind::handle) {
    v->handle = reinterpret_cast<StringHandle>(static_cast<intptr_t>(bits));
    return v->handle != nullptr;
  }
  if (k != kind::address) return true;
  v->text = reinterpret_cast<const char*>(static_cast<intptr_t>(bits));
  if (!v->text) return false;
  if (d.letter == 'U' || d.letter == 'Y') {
    v->type = kind::binary;
    v->length = d.letter == 'Y' ? kNameRecordSize : d.is_long ? kLongCountedRecord : kCountedRecord;
  } else {
    v->length = text_length(v->text, width, decimals);
  }
  return true;
}

void Expander::record(const Value& v, int32_t width, int32_t decimals, const Spec& spec) {
  ArgumentRecord& a = r_.args[records_++];
  std::memset(&a, 0, sizeof a);
  a.type = v.type;
  a.width = clamp16(width);
  a.format = -1;
  if (decimals != kNotGiven && decimals >= 100) {
    a.decimals = static_cast<int16_t>(decimals % 100);
    a.format = static_cast<int16_t>(add_format(r_.manager, decimals / 100 * 100, nullptr, 0));
  } else {
    a.decimals = clamp16(decimals);
    if (spec.given) a.format = static_cast<int16_t>(add_format(r_.manager, 0, spec.name, kFormatNameLength));
  }
  switch (v.type) {
    case kind::i32: a.value.i32 = static_cast<int32_t>(v.i); break;
    case kind::i64: a.value.i64 = v.i; break;
    case kind::dbl: a.value.d = v.d; break;
    case kind::handle: a.value.handle = v.handle; break;
    case kind::address:
    case kind::binary:
      a.value.bytes.length = static_cast<int16_t>(std::clamp(v.length, 0, kLongestText));
      a.address = v.text;
      // Binary records start on an 8-byte boundary of the argument block.
      if (v.type == kind::binary) total_ = (total_ + 7) / 8 * 8;
      total_ += a.value.bytes.length;
      break;
    default: break;
  }
}

const FormatRef* Expander::record_format(int16_t index) {
  StringManagerData* m = r_.manager;
  if (!m || index < 0 || index >= m->format_count) return nullptr;
  if (index != cached_index_) {
    const Spec s = spec_from_text(m->format_names[index].name, wzstrip(m->format_names[index].name, kFormatNameLength));
    cached_ = s.ref;
    cached_.character = m->format_names[index].name[0] == '$';
    cached_index_ = index;
  }
  return &cached_;
}

// The next record: its width, decimals and format apply unless the directive
// gives its own; its type must suit the conversion.
bool Expander::replay_value(const Directive& d, int32_t* width, int32_t* decimals, Spec* spec, Value* v) {
  if (records_ >= r_.arg_count) return false;
  const ArgumentRecord& a = r_.args[records_++];
  if (*width == kNotGiven) *width = a.width;
  if (*decimals == kNotGiven) *decimals = a.decimals;
  if (!spec->given) {
    if (const FormatRef* ref = record_format(a.format)) {
      spec->given = true;
      spec->ref = *ref;
    }
  }
  v->type = a.type;
  switch (a.type) {
    case kind::i32: v->i = a.value.i32; break;
    case kind::i64: v->i = a.value.i64; break;
    case kind::dbl: v->d = a.value.d; break;
    case kind::handle: v->handle = a.value.handle; break;
    case kind::address:
    case kind::binary:
      v->text = a.address;
      v->length = a.value.bytes.length;
      break;
    default: return false;
  }
  // A recorded text is cut to the length the directive's decimals give, as a
  // text from an argument list is.
  if (const int32_t n = explicit_length(*width, *decimals); n >= 0 && a.type == kind::address)
    v->length = std::min(v->length, n);
  const bool integer = a.type == kind::i32 || a.type == kind::i64;
  switch (d.letter) {
    case 'D': case 'I': case 'C': case 'X': case 'Q': return integer;
    case 'F': case 'E': case 'G': return integer || a.type == kind::dbl;
    case 'S': case 'B': case 'V': return a.type == kind::address && v->text && v->length >= 0;
    case 'U': return a.type == kind::binary && v->text && (v->length == kCountedRecord || v->length == kLongCountedRecord);
    case 'Y': return a.type == kind::binary && v->text && v->length == kNameRecordSize;
    case 'K': return a.type == kind::handle && v->handle;
    default: return false;
  }
}

void Expander::render(const Directive& d, const Value& v, int32_t width, int32_t decimals, const Spec& spec) {
  char* at = out_.cursor();
  const int32_t room = out_.room();
  if (!at || room <= 0) return;
  const FormatRef* num = numeric(spec);
  const FormatRef* chr = character(spec);
  // "%" doubled for output that is expanded again or read by the host's
  // message printer (print-directive mode); kept single in final output.
  const char copy = r_.escape != 0 || r_.resolve == 0 ? 'S' : 'K';
  int32_t n = 0;
  switch (d.letter) {
    case 'D': case 'I': case 'C':
      n = fmtint(v.i, at, width, decimals, d.letter, room, num, print_);
      break;
    case 'X':
      n = num || (decimals != kNotGiven && decimals >= 100)
              ? fmtint(v.i, at, width, decimals, 'X', room, num, print_)
              : fmthex(v.i, v.type == kind::i64 ? 8 : 4, at, width, room);
      break;
    case 'F':
      n = fmtdbl(v.as_double(), at, width, decimals, room, num, print_, limit_);
      break;
    case 'E':
      n = fmtdbl(v.as_double(), at, width, decimals == kNotGiven ? -2 : -std::abs(decimals), room, num, print_, limit_);
      break;
    case 'G':
      n = fmtdbl(v.as_double(), at, width, decimals != kNotGiven && decimals >= 100 ? decimals : 99, room, num, print_,
                 limit_);
      break;
    case 'S': case 'B': {
      int32_t length = v.length;
      if (d.letter == 'B')
        for (int32_t k = 0; k < length; ++k)
          if (v.text[k] == 0 || v.text[k] == ' ') length = k;
      n = fmtstr(v.text, length, at, width, copy, room, chr);
      break;
    }
    case 'V': case 'U':
      n = fmtstr(v.text, v.length, at, width, d.letter, room, nullptr);
      break;
    case 'Y':
      if (width < 1 || width > 7) return as_written(d);
      n = fmtstr(v.text, v.length, at, width, 'Y', room, nullptr);
      break;
    case 'K':
      n = fmtstr(at, nested(v.handle, at, room), at, width, 'K', room, chr);
      break;
    case 'Q':
      return position(v.i, width);
    default: break;
  }
  out_.advance(n);
}

int32_t Expander::nested(StringHandle h, char* at, int32_t room) {
  return expand(r_.manager, r_.target, h, at, room, r_.objects, r_.object_count, r_.resolve, r_.drop, r_.drop_length);
}

void Expander::percent() { out_.put(r_.escape > 0 || r_.resolve == 0 ? "%%" : "%"); }

// T: blanks up to the column (the next character lands in it); "+" writes
// |width| blanks; "-" moves back |width| columns.
void Expander::tab(const Directive& d, int32_t width) {
  if (width == kNotGiven) return as_written(d);
  const int32_t columns = std::min(std::abs(std::max(width, -kMaxDigits)), kMaxDigits);
  if (d.plus)
    out_.blanks(columns);
  else if (d.minus)
    out_.back(columns);
  else
    out_.blanks(columns - 1 - out_.length());
}

void Expander::severity(int32_t width) {
  if (r_.resolve == 0) {
    if (width == kNotGiven) width = 3;
    if (width > 0) out_.put("%" + std::to_string(width) + "z");
    return;
  }
  const int32_t level = width == kNotGiven ? 0 : std::abs(std::max(width, -kMaxDigits));
  const int which = level == 1 ? word::error : level == 2 ? word::warning : level == 4 ? word::fatal : word::note;
  out_.put(word_of(r_.manager, which));
  out_.put(": ");
}

void Expander::position(int64_t p, int32_t width) {
  if (p == 0) return out_.put(kNoPosition);
  const std::string line = std::to_string(p / 256), column = std::to_string(p % 256);
  if (width == kNotGiven || width == 1) return out_.put(line + ":" + column);
  out_.put(std::string(word_of(r_.manager, word::line)) + " " + line + " " +
           std::string(word_of(r_.manager, word::column)) + " " + column);
}

void Expander::named(const Directive& d, int32_t width, int32_t decimals, const Spec& spec) {
  if (r_.escape != 0) return out_.put({f_ + d.start, static_cast<size_t>(d.end - d.start)});
  if (!out_.cursor() || d.name_length <= 0) return;
  const std::string_view name(f_ + d.name_at, static_cast<size_t>(d.name_length));
  switch (name[0]) {
    case '+': return;
    case '#': case '*': return macro_as_number(name.substr(1), width, decimals, spec);
    case '&': return macro_as_text(name.substr(1), width, decimals, spec);
    default: return named_object(name, width, decimals, spec);
  }
}

// Numbers from named values are written left-justified, without padding.
void Expander::write_number(double value, int32_t width, int32_t decimals, const FormatRef* format) {
  const int32_t left = width == kNotGiven ? kNotGiven : -std::abs(std::max(width, -kMaxDigits));
  out_.advance(fmtdbl(value, out_.cursor(), left, decimals, out_.room(), format, print_, limit_));
}

void Expander::named_object(std::string_view name, int32_t width, int32_t decimals, const Spec& spec) {
  if (!r_.objects || r_.object_count <= 0 || !r_.manager) return;
  StringHandle key = string_add_plain(r_.manager, name.data(), size32(name.size()));
  if (!key) return;
  for (int32_t k = 0; k < r_.object_count; ++k) {
    if (!r_.objects[k]) continue;
    const AttributeItem item = yolscvl(r_.objects[k], key, true);
    if (item.type == 0) continue;
    return named_item(item, width, decimals, spec);
  }
}

void Expander::named_item(const AttributeItem& item, int32_t width, int32_t decimals, const Spec& spec) {
  const int32_t left = width == kNotGiven ? kNotGiven : -std::abs(std::max(width, -kMaxDigits));
  char* at = out_.cursor();
  const int32_t room = out_.room();
  int32_t n = 0;
  switch (item.type) {
    case ty::byte: n = fmtint(static_cast<uint8_t>(item.v.b), at, left, decimals, 'C', room, numeric(spec), print_); break;
    case ty::i16: n = fmtint(item.v.i16, at, left, decimals, 'D', room, numeric(spec), print_); break;
    case ty::i32: n = fmtint(item.v.i32, at, left, decimals, 'D', room, numeric(spec), print_); break;
    case ty::i64: n = fmtint(item.v.i64, at, left, decimals, 'D', room, numeric(spec), print_); break;
    case ty::flag: n = fmtint(item.p.flag, at, left, decimals, 'D', room, numeric(spec), print_); break;
    case ty::dbl: return write_number(item.v.d, width, decimals, numeric(spec));
    case ty::text: n = fmtstr(item.p.text, item.p.text ? item.v.counted.len : 0, at, width, 'K', room, character(spec)); break;
    case ty::handle:
      n = fmtstr(at, nested(static_cast<StringHandle>(item.v.ptr), at, room), at, width, 'K', room, character(spec));
      break;
    default: break;
  }
  out_.advance(n);
}

void Expander::macro_as_number(std::string_view name, int32_t width, int32_t decimals, const Spec& spec) {
  std::string value;
  if (!macro_value(name, &value) || wzstrip(value.data(), size32(value.size())) == 0) return;
  write_number(macro_number(name, value), width, decimals, numeric(spec));
}

void Expander::macro_as_text(std::string_view name, int32_t width, int32_t decimals, const Spec& spec) {
  std::string value;
  if (!macro_value(name, &value)) return;
  if (spec.given && !spec.ref.character)
    return write_number(macro_number(name, value), width, decimals, numeric(spec));
  out_.advance(fmtstr(value.data(), size32(value.size()), out_.cursor(), width, 'K', out_.room(),
                      character(spec)));
}

}  // namespace

int32_t parse(const ParseRequest& request) { return Expander(request).run(); }

}  // namespace strfmt
