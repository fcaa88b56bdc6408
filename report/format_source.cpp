// Builds the source of a report model's user-format definition.
#include "report/format_source.h"

#include <cmath>
#include <cstdio>

#include "host/services/format_submission.h"
#include "host/core/letter_case.h"

namespace {
// Report-model operations (class proxy, entry).
constexpr int32_t kDefinition = 44, kDefName = 13, kDefKind = 30, kDefOptions = 18, kDefRanges = 20;
constexpr int32_t kOptions = 45, kFuzz = 35, kDefaultLength = 16, kMaxLength = 34, kMinLength = 14, kMultilabel = 7,
                  kNotSorted = 41, kRound = 8, kDataType = 28;
constexpr int32_t kNamedValue = 47, kNamedText = 34;
constexpr int32_t kRange = 50, kStart = 25, kLabel = 4, kPictureOptions = 26;
constexpr int32_t kPicture = 49, kFill = 4, kPrefix = 17, kNoEdit = 28, kMultiplier = 8;

// Collects the source text piece by piece and holds the reason for a refusal; it writes straight
// into the FormatSource it was given, which must outlive it.
class Pieces {
 public:
  explicit Pieces(FormatSource* out) : out_(out) {}
  void add(std::string piece) {
    if (!piece.empty()) out_->pieces.push_back(std::move(piece));
  }
  template <class... A>
  void printf(const char* format, A... args) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length the full text would need, so the count is capped at the 63
    // characters the buffer can hold.
    if (n > 0) add(std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1));
  }
  // Keeps only the first reason and returns false, so a caller can refuse and fail in one return
  // statement.
  bool refuse(std::string why) {
    if (out_->refusal.empty()) out_->refusal = std::move(why);
    return false;
  }

 private:
  FormatSource* out_;
};

// Writes a parenthesised list such as "(fuzz=1.000000e-12 max=40 min=1 )". Each option brings its
// own trailing space as the separator.
bool add_options(const Model& m, ModelRef options, Pieces& p) {
  const double fuzz = m.dbl(kOptions, kFuzz, options);
  // An infinity or NaN would be printed as a word where the source needs a number.
  if (!std::isfinite(fuzz)) return p.refuse("its fuzz is not a number");
  p.printf("(fuzz=%e ", fuzz);
  const int32_t deflt = m.i32(kOptions, kDefaultLength, options);
  // -1 stands for no default length, and the option is then left out.
  if (deflt != -1) p.printf("default=%d ", deflt);
  p.printf("max=%d ", m.i32(kOptions, kMaxLength, options));
  p.printf("min=%d ", m.i32(kOptions, kMinLength, options));
  if (m.truth(kOptions, kMultilabel, options)) p.add("multilabel ");
  if (m.truth(kOptions, kNotSorted, options)) p.add("notsorted ");
  if (m.truth(kOptions, kRound, options)) p.add("round ");
  p.add(")\n");
  return true;
}

bool add_picture(const Model& m, ModelRef picture, ModelRef options, Pieces& p) {
  p.add("(");
  bool present = false;
  const std::string datatype = m.text(kOptions, kDataType, options, {}, &present);
  if (options && present) {
    // The upper-case copy serves only the comparison; the source receives the data type as the
    // model spelled it.
    const std::string upper = upper_case(datatype);
    if (upper != "DATE" && upper != "TIME" && upper != "DATETIME")
      return p.refuse("its data type \"" + datatype + "\" is not DATE, TIME or DATETIME");
    p.add("datatype=");
    p.add(datatype + " ");
  }
  const std::string fill = m.text(kPicture, kFill, picture, {}, &present);
  if (present) {
    p.add("fill=" + quoted_source_text(fill));
    p.add(" ");
  }
  const std::string prefix = m.text(kPicture, kPrefix, picture, {}, &present);
  if (present) p.add("prefix=" + quoted_source_text(prefix));
  if (m.truth(kPicture, kNoEdit, picture)) p.add("noedit ");
  const double multiplier = m.dbl(kPicture, kMultiplier, picture);
  if (!std::isfinite(multiplier)) return p.refuse("its multiplier is not a number");
  p.printf("multiplier=%f)", multiplier);
  return true;
}

bool add_range(const Model& m, ModelRef range, bool character, bool picture, ModelRef options, Pieces& p,
               const std::string& name) {
  // The frame holds the references made for this one range. Later failures go through `ok` instead
  // of returning, so that pop_frame is reached.
  if (!m.push_frame(16)) return p.refuse("the model gave no room for its ranges");
  bool ok = true;
  const std::string start = m.text(kNamedValue, kNamedText, m.ref(kRange, kStart, range));
  // A character start is quoted, as in 'A'='Yes'. A numeric start goes into the source bare, as in
  // 1='Yes', which is why it must first pass the range check.
  if (character) {
    p.add(quoted_source_text(start));
    p.add("=");
  } else if (!host_numeric_range_ok(start)) {
    ok = p.refuse("the start \"" + start + "\" of a range of " + name + " is not a number or a range of numbers");
  } else {
    p.add(start + "=");
  }
  if (ok) {
    p.add(quoted_source_text(m.text(kNamedValue, kNamedText, m.ref(kRange, kLabel, range))));
    ModelRef pic = m.ref(kRange, kPictureOptions, range);
    // Picture options are written only for a picture format; for a value format they are ignored.
    if (pic && picture) ok = add_picture(m, pic, options, p);
    if (ok) p.add("\n");
  }
  m.pop_frame();
  return ok;
}
}  // namespace

// Wraps the text in single quotes and doubles those inside, so it's becomes 'it''s' and the
// literal cannot end early.
std::string quoted_source_text(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

// Returns either the pieces of a complete definition or a refusal with no pieces; the name is
// filled in both cases. Kind and name are checked before anything is written.
FormatSource format_source(const Model& m, ModelRef definition) {
  FormatSource out;
  Pieces p(&out);
  bool present = false;
  out.name = m.text(kDefinition, kDefName, definition, {}, &present);
  const std::string kind = m.text(kNamedValue, kNamedText, m.ref(kDefinition, kDefKind, definition));
  // A leading "$" marks a character format, which decides how range starts are written. It cannot
  // be combined with a picture, and that pair is refused below.
  const bool character = !out.name.empty() && out.name.front() == '$';
  const bool picture = !kind.empty() && (kind.front() == 'P' || kind.front() == 'p');
  if (!host_format_kind_ok(kind)) {
    p.refuse("\"" + kind + "\" is not VALUE or PICTURE");
  } else if (!host_format_name_ok(out.name) || (picture && character)) {
    p.refuse("\"" + out.name + "\" is not a format name");
  }
  if (!out.refusal.empty()) {
    out.pieces.clear();
    return out;
  }
  p.add(kind);
  p.add(" ");
  p.add(out.name);
  p.add(" ");
  ModelRef options = m.ref(kDefinition, kDefOptions, definition);
  // Missing options are fine and count as success; only options that were refused stop the ranges
  // from being written.
  bool ok = !options || add_options(m, options, p);
  ModelRef ranges = m.as_array(m.ref(kDefinition, kDefRanges, definition));
  for (int32_t i = 0, n = m.length(ranges); ok && i < n; ++i)
    ok = add_range(m, m.element(ranges, i), character, picture, options, p, out.name);
  if (!ok) {
    // Drops the half-built source, so a caller cannot submit a definition that lacks some of its
    // ranges.
    out.pieces.clear();
    return out;
  }
  p.add(";\n");
  return out;
}
