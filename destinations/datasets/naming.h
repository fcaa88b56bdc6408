// The texts of the data-set destination that depend on nothing but their
// inputs: the numbered names of MATCH_ALL, the macro variable's value, the
// listing line of a request, a variable's label from a column header, and a
// numeric variable's format from a column's decimals code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dsname {

constexpr size_t kMemberMax = 32;

// base + n + ext, cut to 32 characters: the excess comes off the extension
// when it is longer than the excess, else off the base when the base keeps at
// least two characters, else the whole is cut at 32.
std::string numbered_member(std::string_view base, int64_t n, std::string_view ext);

// The parts of a request's name the numbering works on.
struct Numbering {
  std::string_view library;  // stripped; empty: no prefix
  std::string_view base;
  std::string_view ext;
  int64_t start = -1;  // the requested name's number, -1 none
  int32_t completed = 0;
  bool quoted = false;
};

// The macro variable's list form: one name per data set written, separated by
// single blanks; the first keeps the requested name (no number) unless the
// requested number was 0.
std::string macro_list(const Numbering& n);
// The summary form: base, start number, count and extension.
std::string macro_summary(const Numbering& n);

// The listing line's text of a request (at most 256 characters).
struct Listing {
  bool match_all = false;
  std::string_view macro;
  bool nowarn = false;
  int32_t persist = 0;  // 1 RUN, 2 PROC
  std::string_view quoted;
  std::string_view library;
  std::string_view member;
  std::string_view options;
};
std::string listing_text(const Listing& l);

// A name by the rule (a letter or "_", then letters, digits or "_"), or a
// name literal: single quotes, inner quotes doubled, then "n".
std::string name_or_literal(std::string_view name);

// A column header made a label: the split character (or, with none, a first
// character that is not a letter, digit, blank, "_", "-", "." or "%") becomes
// blanks, runs of blanks are squeezed and the ends trimmed.
std::string label_from_header(std::string_view header, int split);

// The format of a numeric variable from its column's decimals code.
struct Format {
  std::string name;
  int16_t width = 0;
  int16_t decimals = 0;
};
Format numeric_format(int32_t code, std::string_view column_format, int32_t width);

}  // namespace dsname
