// The fixed parts of an RTF file: the header, the sixteen colours every
// colour table starts with, the information group, the page set-up, and the
// name of the next numbered file. The document writes them into its members.
#pragma once
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "destinations/rtf/document/rtf_text.h"

// Appends a control word and its number ("\\cellx" and 1440: "\\cellx1440"),
// without the cost of a format: the table writers call it for every cell.
inline void rtf_word(std::string& out, std::string_view word, int32_t number) {
  out += word;
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}
inline std::string rtf_word(std::string_view word, int32_t number) {
  std::string out;
  rtf_word(out, word, number);
  return out;
}

// A control word or group formatted as printf does (short texts only).
template <typename... Args>
std::string rtf_format(const char* pattern, Args... args) {
  char piece[256];
  const int n = std::snprintf(piece, sizeof piece, pattern, args...);
  return std::string(piece, static_cast<size_t>(n < 0 ? 0 : n < int(sizeof piece) ? n : int(sizeof piece) - 1));
}

// "{\rtf1\ansi\ansicpg..." with the charset's code page and language.
std::string rtf_header(const RtfCharset& charset);

struct RtfRgb {
  uint8_t red, green, blue;
};
// The colours at indices 1 to 16 of every colour table.
extern const std::array<RtfRgb, 16> kRtfFixedColours;
// One colour table entry: "\red%d\green%d\blue%d;".
std::string rtf_colour_entry(RtfRgb rgb);

// What the information group holds. Empty texts take the system's own; in
// fixed-text mode those are the fixed texts and no creation time is
// written, so that two runs write the same bytes.
struct RtfInfo {
  std::string_view title;
  std::string_view author;
  std::string_view operator_name;
  bool fixed_text = false;
  std::tm created{};
};
// Writes "{\info...}" and the document settings. The user's texts are
// escaped: a brace or backslash in a title cannot end or open a group.
Status rtf_info_group(RtfSink& out, const RtfCharset& charset, const RtfInfo& info);

// Page geometry in twips (each margin already the sum of its parts).
struct RtfPage {
  int32_t width, height;  // printable
  int32_t left, right, top, bottom;
};
std::string rtf_page_setup(const RtfPage& page);
// "\pgnstart%d" when the first page number is above 1, else nothing.
std::string rtf_page_number_start(int32_t first_page);
// "\pgnrestart\pgnstarts%d": a section whose page numbers start again.
std::string rtf_page_number_restart(int32_t first_page);
// The width of one of `columns` text columns across `width` twips with
// `gutter` between neighbours, as the page start reckons it (half the gutter
// taken off per column boundary); the whole width without columns.
int32_t rtf_column_width(int32_t width, int32_t gutter, int32_t columns);
// The space a section's text columns keep between them: RTF's own default
// column spacing (no "\colsx" is written) is half of it.
constexpr int32_t kRtfColumnGutter = 1440;

// The next numbered file: the stem, the trailing number plus 1 (1 when
// there was none, that is -1) and the extension, with no zero padding.
std::string rtf_next_file_name(std::string_view stem, int64_t number, std::string_view extension);
