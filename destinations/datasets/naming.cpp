/*
 * Turns request names, column headers and decimals codes into text, working only from the
 * arguments, so there is no state to set up and no order of calls. The macro list runs each number
 * through one_name and, unless the name is quoted, numbered_member; the summary prints the same
 * parts uncombined. Both take their base from base_of, so they agree on the default. Results are
 * owned strings, so the views passed in need to live only for the call.
 */
#include "destinations/datasets/naming.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dsname {
namespace {
constexpr size_t kListingMax = 256;
constexpr int32_t kDecimalsD = 98;  // the code that asks for the D format
constexpr int32_t kDecimalsMax = 32;

// The cast matters: a negative char passed to isalpha or isalnum is undefined behaviour.
bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string prefix_of(std::string_view library) {
  return library.empty() ? std::string() : std::string(library) + ".";
}

// One name of the list: the number is left out for 0 unless it was requested.
std::string one_name(const Numbering& n, std::string_view base, int64_t i) {
  const bool numbered = i != 0 || n.start == 0;
  if (n.quoted)
    return "\"" + std::string(base) + (numbered ? std::to_string(i) : "") + std::string(n.ext) + "\"";
  // The cut matters for the unnumbered name, which bypasses numbered_member. The library prefix is
  // outside the 32 characters, and quoted names are not cut.
  const std::string member = numbered ? numbered_member(base, i, n.ext) : std::string(base) + std::string(n.ext);
  return prefix_of(n.library) + member.substr(0, kMemberMax);
}

std::string_view base_of(const Numbering& n) { return n.base.empty() && n.ext.empty() ? "DATA" : n.base; }
}  // namespace

// A 32-character base with number 1 and no extension totals 33: the excess is 1, so 31 characters
// of the base and the "1" remain. Only the last fallback can cut into the number.
std::string numbered_member(std::string_view base, int64_t n, std::string_view ext) {
  const std::string number = std::to_string(n);
  const size_t total = base.size() + number.size() + ext.size();
  if (total <= kMemberMax) return std::string(base) + number + std::string(ext);
  const size_t excess = total - kMemberMax;
  if (ext.size() > excess) return std::string(base) + number + std::string(ext.substr(0, ext.size() - excess));
  if (base.size() > excess + 1) return std::string(base.substr(0, base.size() - excess)) + number + std::string(ext);
  return (std::string(base) + number + std::string(ext)).substr(0, kMemberMax);
}

std::string macro_list(const Numbering& n) {
  std::string out;
  const std::string_view base = base_of(n);
  // A start of -1 counts from 0: three completed give "DATA DATA1 DATA2", while a start of 0 gives
  // "DATA0 DATA1 DATA2".
  const int64_t first = std::max<int64_t>(n.start, 0);
  for (int64_t i = first; i < first + n.completed; ++i) {
    if (!out.empty()) out += ' ';
    out += one_name(n, base, i);
  }
  return out;
}

std::string macro_summary(const Numbering& n) {
  const std::string counts = " " + std::to_string(n.start) + " " + std::to_string(n.completed) + " ";
  const std::string base(base_of(n)), ext(n.ext);
  // The format's trailing blank is dropped.
  if (n.quoted) return "\"" + base + "\"" + counts + "\"" + ext + "\"";
  return prefix_of(n.library) + base + counts + ext;
}

// Bob's becomes 'Bob''s'n; an empty name becomes ''n.
std::string name_or_literal(std::string_view name) {
  if (!name.empty() && name_start(name[0]) && std::all_of(name.begin(), name.end(), name_char))
    return std::string(name);
  std::string out = "'";
  for (char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'n";
}

std::string listing_text(const Listing& l) {
  std::string words;
  auto add = [&](const std::string& w) { words += (words.empty() ? "" : " ") + w; };
  if (l.match_all) add(l.macro.empty() ? "MATCH_ALL" : "MATCH_ALL=" + std::string(l.macro));
  if (l.nowarn) add("NOWARN");
  if (l.persist == 1) add("PERSIST=RUN");
  if (l.persist == 2) add("PERSIST=PROC");
  std::string out = words.empty() ? std::string() : "(" + words + ")";
  // A quoted name wins over library and member.
  if (!l.quoted.empty()) {
    const std::string full = out + "=\"" + std::string(l.quoted) + "\"";
    // A name cut at the limit leaves its closing quote out.
    out = full.size() > kListingMax ? full.substr(0, kListingMax) : full;
  } else if (!l.member.empty()) {
    out += "=" + prefix_of(l.library) + name_or_literal(l.member);
  }
  if (!l.options.empty()) out += "(" + std::string(l.options) + ")";
  // Options are appended after the name, so they are the first to be lost at the limit.
  return out.substr(0, kListingMax);
}

std::string label_from_header(std::string_view header, int split) {
  std::string text(header);
  size_t from = 0;
  if (split < 0 && !text.empty()) {
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // With no split given, "#Net#Sales" takes "#" as the split and becomes "Net Sales". Bytes from
    // 0x80 up are not taken as a split.
    if (!std::isalnum(first) && first < 0x80 && std::string_view(" _-.%").find(text[0]) == std::string_view::npos) {
      split = first;
      from = 1;
    }
  }
  std::string out;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = split >= 0 && static_cast<unsigned char>(text[i]) == split ? ' ' : text[i];
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Format numeric_format(int32_t code, std::string_view column_format, int32_t width) {
  Format f;
  // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping.
  f.width = static_cast<int16_t>(std::clamp(width, 0, 32767));
  // Tested before the upper limit, since 98 would otherwise fall into BEST.
  if (code == kDecimalsD) {
    f.name = "D";
    f.decimals = 3;
  } else if (code > kDecimalsMax) {
    f.name = "BEST";
  } else if (code < 0) {
    f.name = "E";
    // The sign only selects E: -4 gives four decimals.
    f.decimals = static_cast<int16_t>(std::min(-code, kDecimalsMax));
  } else {
    f.name = std::string(column_format);
    f.decimals = static_cast<int16_t>(code);
  }
  return f;
}

}  // namespace dsname
