// A user format built from control data-set rows and written as the records
// of its catalog entry (the layout the user-format reader takes: big-endian,
// unaligned).
#include "host/services/format_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

#include "host/core/big_endian.h"
#include "host/stores/files.h"
#include "host/formats/format_names.h"
#include "host/services/format_procedure.h"
#include "host/formats/format_values.h"
#include "host/stores/itemstore_db.h"
#include "host/core/letter_case.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"

namespace {
// Option bits of the header record.
namespace option {
constexpr uint8_t multilabel = 0x01, sorted = 0x02, round = 0x04, u = 0x08, j = 0x10;
}
// Flags of a range record.
namespace rangebit {
// The labels bit is added by range_record, not by range_of, so the flags that add compares between
// two rows do not contain it.
constexpr uint8_t low = 0x01, high = 0x02, start_excluded = 0x04, end_excluded = 0x08, labels = 0x10;
}
// Label kinds of a label entry.
namespace labelkind {
constexpr uint8_t number = 5, text = 6, special = 7, format = 9, picture = 12;
}
namespace record {
constexpr int32_t header = 1, range = 2, other = 3;
}

// The largest length a signed 16-bit field can hold. range_of writes text lengths with i16, and
// trim_right has cut both texts to this limit before that.
constexpr size_t kLongestText = 0x7FFF;
// The label count in a range record is a single byte, so 255 is the most it can state.
constexpr size_t kMostLabels = 255;
constexpr int32_t kMostDecimals = 99;
constexpr std::string_view kLetters = "SMRUJNOLHFI";

// Padding goes before the cut, so trailing blanks and NULs do not use up the limit, and a text of
// padding alone becomes empty.
std::string trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s.substr(0, kLongestText));
}

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trim_right(s);
}

bool blank(std::string_view s) { return trim(s).empty(); }

// `none` stands in for a blank text, so a missing SEXCL reads as 'N' and a missing TYPE as ' '.
char first_char(std::string_view s, char none) {
  std::string t = trim(s);
  return t.empty() ? none : t[0];
}

// The fraction is dropped and the value clamped before the cast, because casting a double outside
// the int16_t range is undefined: 8.9 gives 8, 40000 gives 32767, and NaN or an infinity gives 0.
int16_t to_i16(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

// A data set's text as the log shows it: in quotes, printable characters only,
// cut short.
std::string quoted(std::string_view s) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (char c : s.substr(0, kShown)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out + (s.size() > kShown ? "...\"" : "\"");
}

bool number_of(std::string_view text, double* out) {
  std::string t = trim(text);
  return xfxin(t.data(), size32(t.size()), 0, 0, out) == 0;
}

// The letters of HLO, upper case; false for a letter this host does not know.
bool letters_of(std::string_view hlo, std::string* letters, std::string* reason) {
  letters->clear();
  // Either case is taken and blanks between letters are passed over, so "s m" gives "SM". The
  // first unknown letter ends the scan and fails the row.
  for (char c : trim(hlo)) {
    if (c == ' ') continue;
    char u = upper_case(std::string_view(&c, 1))[0];
    if (kLetters.find(u) == std::string_view::npos) {
      *reason = "HLO letter " + quoted(std::string_view(&c, 1)) + " is not known";
      return false;
    }
    letters->push_back(u);
  }
  return true;
}

bool has(const std::string& letters, char c) { return letters.find(c) != std::string::npos; }

// The type code of TYPE, or of the name's prefixes when TYPE is blank; 0 when
// TYPE is none of the kinds.
int16_t type_code_of(char type, std::string_view name) {
  const bool informat = !name.empty() && name.front() == '@';
  if (informat) name.remove_prefix(1);
  const bool character = !name.empty() && name.front() == '$';
  switch (type) {
    case 'N':
      return 1;
    case 'P':
      return 3;
    case 'C':
      return 11;
    case 'I':
      return 20;
    case 'J':
      return 30;
    // The prefixes decide only when TYPE is blank: "@$AGE" gives 30, "@AGE" 20, "$AGE" 11 and
    // "AGE" 1. A TYPE that is given wins over them.
    case ' ':
      return informat ? (character ? 30 : 20) : (character ? 11 : 1);
    default:
      return 0;
  }
}

// The eight-character padded types must stay the same as those host_format_entry derives from a
// name, or host_format_stamp would not find the entry. Codes 1 and 3 both take the default.
const char* entry_type_of(int16_t code) {
  switch (code) {
    case 11:
      return "FORMATC ";
    case 20:
      return "INFMT   ";
    case 30:
      return "INFMTC  ";
    default:
      return "FORMAT  ";
  }
}

// Names match regardless of case and padding, and TYPE counts by its first character. "abc" with
// TYPE "n" gives "ABC|N"; with a blank TYPE it gives "ABC| ", a different key.
std::string key_of(const ControlRow& row) {
  return upper_case(trim(row.fmtname)) + '|' + first_char(upper_case(row.type), ' ');
}

// A stamp for each entry written: the host date-time, never the same twice.
double next_stamp() {
  static std::mutex lock;
  static double last = 0;
  std::lock_guard<std::mutex> guard(lock);
  // The lock covers both the comparison and the update, so two threads cannot take the same value.
  // When the clock has not moved on, the last stamp plus 0.001 is used: two writes at 100.0 get
  // 100.0 and 100.001.
  last = std::max(itemstore_now(), last + 0.001);
  return last;
}

// The match is on exact upper case after trimming. `flags` becomes 0 for any other label, and
// label_of relies on that when it writes an ordinary number.
bool special_of(std::string_view label, uint8_t* flags) {
  std::string t = trim(label);
  *flags = t == "_SAME_" ? 1 : t == "_ERROR_" ? 2 : 0;
  return *flags != 0;
}

bool datetime_of(std::string_view datatype, uint8_t* kind) {
  std::string t = upper_case(trim(datatype));
  if (t.empty())
    *kind = 0;
  else if (t == "DATE")
    *kind = 1;
  else if (t == "TIME")
    *kind = 2;
  else if (t == "DATETIME")
    *kind = 3;
  else
    return false;
  return true;
}
}  // namespace

bool FormatBuilder::begin(const ControlRow& row, std::string* reason) {
  *this = FormatBuilder{};
  key_ = key_of(row);  // kept even when the row fails, so that the format's other rows are passed over
  const std::string name = trim(row.fmtname);
  const char type = first_char(upper_case(row.type), ' ');
  type_code_ = type_code_of(type, name);
  if (type_code_ == 0) {
    *reason = "TYPE " + quoted(row.type.substr(0, 1)) + " is not N, C, P, I or J";
    return false;
  }
  std::string entry_type;
  if (!host_format_entry(name, &entry_, &entry_type)) {
    *reason = "FMTNAME " + quoted(name) + " is not a valid format name";
    return false;
  }
  // The type is taken from the type code, and the one host_format_entry derived from the prefixes
  // is dropped, since TYPE can overrule them: "AGE" with TYPE C is stored as FORMATC.
  entry_type_ = entry_type_of(type_code_);
  std::string letters;
  if (!letters_of(row.hlo, &letters, reason)) return false;
  // The sorted bit is on unless S is given, so HLO "MR" yields 0x02 | 0x01 | 0x04 = 0x07. These
  // option letters count in the format's first row; add does not look at them in later ones.
  options_ = has(letters, 'S') ? 0 : option::sorted;
  if (has(letters, 'M')) options_ |= option::multilabel;
  if (has(letters, 'R')) options_ |= option::round;
  if (has(letters, 'U')) options_ |= option::u;
  if (has(letters, 'J')) options_ |= option::j;
  multilabel_ = has(letters, 'M');
  min_ = to_i16(row.min), max_ = to_i16(row.max), default_ = to_i16(row.deflt), length_ = to_i16(row.length);
  fuzz_ = std::isfinite(row.fuzz) ? row.fuzz : 0;
  return true;
}

bool FormatBuilder::same_format(const ControlRow& row) const { return key_of(row) == key_; }

bool FormatBuilder::range_of(const ControlRow& row, const std::string& letters, Range* range,
                             std::string* reason) const {
  const bool low = has(letters, 'L'), high = has(letters, 'H');
  const bool sexcl = first_char(row.sexcl, 'N') == 'Y', eexcl = first_char(row.eexcl, 'N') == 'Y';
  range->flags = static_cast<uint8_t>((low ? rangebit::low : 0) | (high ? rangebit::high : 0) |
                                      (sexcl ? rangebit::start_excluded : 0) | (eexcl ? rangebit::end_excluded : 0));
  // The short single-value form needs both ends present and included. Any of the four flags forces
  // the two-ended form, even when start and end are equal.
  const bool single = !low && !high && !sexcl && !eexcl;
  be::Record values;
  if (numeric()) {
    double a = 0, b = 0;
    // With L or H the text of that end is not parsed. A low start is written as 0 and a high end
    // as a copy of the start, so a reader must go by the flags and not by those values.
    if (!low && !number_of(row.start, &a)) {
      *reason = "the start " + quoted(trim(row.start)) + " is not a number";
      return false;
    }
    b = a;
    if (!high && !blank(row.end) && !number_of(row.end, &b)) {
      *reason = "the end " + quoted(trim(row.end)) + " is not a number";
      return false;
    }
    // Comparing bits lets a NaN equal itself, where == would be false and turn a single value into
    // a range. It also keeps 0.0 and -0.0 apart.
    const bool same = std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    range->kind = single && same ? 2 : 1;
    values.dbl(a);
    if (range->kind == 1) values.dbl(b);
  } else {
    std::string a = low ? std::string() : trim_right(row.start);
    // A blank end repeats the start, unless H leaves it empty. START "A" with END "C" gives kind
    // 4: lengths 1 and 1, then "AC". START "A" with a blank END gives kind 3 and one counted text.
    std::string b = high ? std::string() : blank(row.end) ? a : trim_right(row.end);
    range->kind = single && a == b ? 3 : 4;
    if (range->kind == 3)
      values.counted(a);
    else
      values.i16(size32(a.size())).i16(size32(b.size())).text(a).text(b);
  }
  range->values = std::move(values.b);
  return true;
}

// Encodes the label as a kind byte followed by that kind's fields. The letter F is tested before
// the type code, so a label that names a format is taken as one for pictures and numeric informats
// too. `label` is assigned only on success.
bool FormatBuilder::label_of(const ControlRow& row, const std::string& letters, std::vector<uint8_t>* label,
                             std::string* reason) const {
  const std::string text = trim_right(row.label);
  be::Record out;
  uint8_t flags = 0;
  if (has(letters, 'F')) {
    char name[kFormatNameLength];
    int32_t width = -1, decimals = -1;
    if (zspltfm(text.data(), size32(text.size()), name, &width, &decimals) != 0) {
      *reason = "the label " + quoted(text) + " is not a format";
      return false;
    }
    // The name goes out at its full fixed size, so nothing here depends on a terminator. A width
    // still at -1 becomes 0, and decimals are held to 0..99 to fit their byte.
    out.byte(labelkind::format).text(std::string_view(name, sizeof name)).i16(std::max(width, 0));
    out.byte(static_cast<uint8_t>(std::clamp(decimals, 0, kMostDecimals)));
  } else if (type_code_ == 3) {
    uint8_t datetime = 0;
    if (!datetime_of(row.datatype, &datetime)) {
      *reason = "DATATYPE " + quoted(trim(row.datatype)) + " is not DATE, TIME or DATETIME";
      return false;
    }
    out.byte(labelkind::picture)
        .counted(text)
        .dbl(std::isfinite(row.mult) ? row.mult : 0)
        .counted(trim_right(row.prefix));
    // The fill character and the two separators take one byte each, a blank when the variable is
    // missing; further characters of the text are ignored.
    out.byte(static_cast<uint8_t>(row.fill.empty() ? ' ' : row.fill[0]));
    out.byte(static_cast<uint8_t>(row.dig3sep.empty() ? ' ' : row.dig3sep[0]));
    out.byte(static_cast<uint8_t>(row.decsep.empty() ? ' ' : row.decsep[0]));
    out.byte(row.noedit != 0 ? 1 : 0).byte(datetime).counted(trim_right(row.language));
  } else if (type_code_ == 20) {
    double value = 0;
    // A special label skips the number parse and is stored with flags 1 or 2 and the value 0. A
    // label such as "12" is stored with flags 0 and its value.
    if (!special_of(text, &flags) && !number_of(text, &value)) {
      *reason = "the label " + quoted(trim(text)) + " of a numeric informat is not a number";
      return false;
    }
    out.byte(labelkind::number).byte(flags).dbl(value);
  } else if (special_of(text, &flags)) {
    out.byte(labelkind::special).byte(flags).counted("");
  } else {
    out.byte(labelkind::text).counted(text);
  }
  *label = std::move(out.b);
  return true;
}

// Needs a successful begin, and is called for the first row as well. Nothing is stored until the
// row's parts have been encoded, so a failed row leaves the builder as it was.
bool FormatBuilder::add(const ControlRow& row, std::string* reason, std::string* warning) {
  std::string letters;
  if (!letters_of(row.hlo, &letters, reason)) return false;
  // An N row adds nothing, and its label and range are not checked.
  if (has(letters, 'N')) return true;
  std::vector<uint8_t> label;
  if (!label_of(row, letters, &label, reason)) return false;
  if (has(letters, 'O')) {
    // An encoded label has at least its kind byte, so an empty other_ means that no OTHER label
    // has been set. START and END of an OTHER row are not read.
    if (other_.empty())
      other_ = std::move(label);
    else
      *warning = "more than one OTHER label was given; the first is kept";
    return true;
  }
  Range range{};
  if (!range_of(row, letters, &range, reason)) return false;
  // Labels are merged into the range added just before and no earlier one, so equal ranges must
  // stand in adjacent rows: ranges A, A, B give two entries, A, B, A give three. Without M, equal
  // ranges stay separate.
  if (multilabel_ && !ranges_.empty()) {
    Range& last = ranges_.back();
    if (last.kind == range.kind && last.flags == range.flags && last.values == range.values) {
      if (last.labels.size() >= kMostLabels) {
        *reason = "a range has more than 255 labels";
        return false;
      }
      last.labels.push_back(std::move(label));
      return true;
    }
  }
  range.labels.push_back(std::move(label));
  ranges_.push_back(std::move(range));
  return true;
}

std::vector<uint8_t> FormatBuilder::header() const {
  be::Record b;
  b.i16(type_code_).i16(min_).i16(max_).i16(default_).i16(length_).dbl(fuzz_).byte(options_);
  return std::move(b.b);
}

std::vector<uint8_t> FormatBuilder::range_record(const Range& range) {
  be::Record b;
  const bool list = range.labels.size() > 1;
  // The labels bit tells a reader that a count byte follows the values. A single label is written
  // without either; two labels set 0x10 and put the count 2 before the first.
  b.byte(range.kind).byte(static_cast<uint8_t>(range.flags | (list ? rangebit::labels : 0)));
  b.b.insert(b.b.end(), range.values.begin(), range.values.end());
  if (list) b.byte(static_cast<uint8_t>(range.labels.size()));
  for (const auto& label : range.labels) b.b.insert(b.b.end(), label.begin(), label.end());
  return std::move(b.b);
}

// The records go out in a fixed order: header, ranges as they were added, the OTHER label if there
// is one, and the stamp last.
bool FormatBuilder::write(std::string* reason) const {
  const FileNameBlock block = file_name_block("WORK", "FORMATS", entry_, entry_type_, file_write);
  HostFile* file = nullptr;
  Status s = xhoopen(&block, &file);
  if (failed(s)) {
    *reason = host_status_text(s);
    return false;
  }
  auto put = [&](const std::vector<uint8_t>& bytes, int32_t id) {
    // After one failure the later puts do nothing, so `s` keeps the first error.
    if (!failed(s)) s = xhowrit(file, bytes.data(), size32(bytes.size()), id);
  };
  put(header(), record::header);
  for (const Range& range : ranges_) put(range_record(range), record::range);
  if (!other_.empty()) put(other_, record::other);
  be::Record stamp;
  put(stamp.dbl(next_stamp()).b, kFormatStampRecord);
  // The file is closed even after a failed write. A close error is reported only when no write
  // failed before it.
  Status closed = xhoclos(file);
  if (!failed(s)) s = closed;
  if (failed(s)) *reason = host_status_text(s);
  return !failed(s);
}
