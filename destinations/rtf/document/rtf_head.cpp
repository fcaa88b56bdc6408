// The fixed parts of an RTF file (see rtf_head.h).
#include "destinations/rtf/document/rtf_head.h"

#include <cstdio>
#include <string>

namespace {
// Builds the small pieces of control text around a document's body, mostly as strings that the
// caller places itself. rtf_info_group instead writes straight to the sink: the user's texts pass
// through esc_rtf, the constants go out raw, and the first failed write ends it. Nothing is
// remembered between calls, so keeping the pieces in order is the caller's task.
constexpr std::string_view kFixedTitle = "V# Quv System Output";
constexpr std::string_view kTitle = "V9.1 Quv System Output";
constexpr std::string_view kFixedVersion = "Quv Version #";
constexpr std::string_view kVersion = "Quv Version 9.1";
constexpr std::string_view kSettings =
    "\\widowctrl\\ftnbj\\aenddoc\\formshade\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\fet0";


// One "{\word text}" member of the group: the user's text escaped, else the
// system's own.
Status info_text(RtfSink& out, const RtfCharset& charset, std::string_view word, std::string_view text,
                 std::string_view fallback) {
  if (failed(append(out, word, 0))) return st::reported;
  // The fallback goes out unescaped, so the constants passed here must hold no brace or backslash
  // meant as text.
  if (text.empty() ? failed(append(out, fallback, 0)) : esc_rtf(out, charset, text, rtfesc::escape, false) < 0)
    return st::reported;
  return append(out, "}", 0);
}
}  // namespace

const std::array<RtfRgb, 16> kRtfFixedColours = {{
    {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255}, {255, 0, 0},
    {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},   {128, 0, 128},
    {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
}};

// The opening brace is left open here; whoever writes the end of the file has to close it.
std::string rtf_header(const RtfCharset& charset) {
  return rtf_format("{\\rtf1\\ansi\\ansicpg%d\\uc1\\deff0\\deflang%d\\deflangfe%d", charset.code_page(),
                charset.language(), charset.language());
}

std::string rtf_colour_entry(RtfRgb rgb) {
  return rtf_format("\\red%d\\green%d\\blue%d;", rgb.red, rgb.green, rgb.blue);
}

Status rtf_info_group(RtfSink& out, const RtfCharset& charset, const RtfInfo& info) {
  const std::string_view version = info.fixed_text ? kFixedVersion : kVersion;
  Status s = append(out, "{\\info", 0);
  if (s >= 0) s = info_text(out, charset, "{\\title ", info.title, info.fixed_text ? kFixedTitle : kTitle);
  if (s >= 0) s = info_text(out, charset, "{\\author ", info.author, version);
  if (s >= 0) s = info_text(out, charset, "{\\operator ", info.operator_name, version);
  if (s >= 0) s = append(out, "{\\version1}", 0);
  if (s >= 0 && !info.fixed_text) {
    // std::tm counts years from 1900 and months from 0: 124 and 5 are written as 2024 and 6.
    const std::tm& t = info.created;
    s = append(out, rtf_format("{\\creatim\\yr%d\\mo%d\\dy%d\\hr%d\\min%d\\sec%d}", t.tm_year + 1900, t.tm_mon + 1,
                           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec),
               0);
  }
  if (s >= 0) s = append(out, "}", 1);
  if (s >= 0) s = append(out, kSettings, 0);
  return s;
}

std::string rtf_page_setup(const RtfPage& p) {
  // The paper size is the printable area plus its margins: width 9360 with 1440 left and right
  // gives \paperw12240.
  return rtf_format("\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d", p.width + p.left + p.right,
                p.height + p.top + p.bottom, p.left, p.right, p.top, p.bottom);
}

std::string rtf_page_number_restart(int32_t first_page) {
  return rtf_format("\\pgnrestart\\pgnstarts%d", first_page);
}

int32_t rtf_column_width(int32_t width, int32_t gutter, int32_t columns) {
  if (columns < 2) return width;
  // For 9360 twips, a gutter of 1440 and 2 columns: (9360 - 720) / 2 = 4320.
  return (width - gutter / 2 * (columns - 1)) / columns;
}

std::string rtf_page_number_start(int32_t first_page) {
  return first_page > 1 ? rtf_format("\\pgnstart%d", first_page) : std::string();
}

std::string rtf_next_file_name(std::string_view stem, int64_t number, std::string_view extension) {
  // A stem "out" with number 7 gives "out8"; any negative number gives "out1".
  const long next = number < 0 ? 1 : static_cast<long>(number) + 1;
  return std::string(stem) + std::to_string(next) + std::string(extension);
}
