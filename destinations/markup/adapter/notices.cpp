/*
 * Maps a document's format text to a content kind and builds the notices as byte vectors. Format
 * texts are normalised before they are compared with the kind table or with RTF. File and line
 * notices are left to the shared builders, while the RTF record is laid out here field by field,
 * so its order of writes is its layout.
 */
#include "destinations/markup/adapter/notices.h"

#include <string>

#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "yol/include/file_notice.h"

namespace {
struct KindName {
  std::string_view name;
  int32_t kind;
};
constexpr KindName kKinds[] = {{"HTML", 8},       {"HTM", 8},          {"XML", 256},       {"CSV", 0x4000},
                               {"XLS", 0x4000},   {"WML", 0x10000},    {"LATEX", 1024},    {"TROFF", 0x20000},
                               {"TEXT", 0x40000}, {"PYX", 0x100000},   {"RTF", markupnotice::rtf_kind}};

// Leading blanks stay, so "html  " becomes "HTML" but " html" matches no name. A text of blanks
// ends up empty and gets the fallback.
std::string format_word(std::string_view format) {
  while (!format.empty() && format.back() == ' ') format.remove_suffix(1);
  return upper_case(format);
}

void put64_zero(std::vector<uint8_t>& out, int n) { out.insert(out.end(), static_cast<size_t>(8 * n), 0); }
}  // namespace

int32_t notice_content_kind(std::string_view format, int32_t fallback) {
  const std::string word = format_word(format);
  for (const KindName& k : kKinds)
    if (word == k.name) return k.kind;
  return fallback;
}

bool notice_is_rtf(std::string_view format) { return format_word(format) == "RTF"; }

int32_t notice_file_kind(int32_t file_kind) { return file_kind >= 1 && file_kind <= 3 ? file_kind : 0; }

std::vector<uint8_t> markup_file_notice(int32_t file_kind, int32_t name_kind, std::string_view path,
                                        std::string_view url) {
  return text_file_notice_build(notice_file_kind(file_kind), name_kind, path, url, true);
}

std::vector<uint8_t> markup_rtf_notice(int32_t name_kind, std::string_view path) {
  std::vector<uint8_t> out;
  // A path of 10 characters gives 67 here and 11 in the next field.
  htmlnotice::put32_native(out, size32(path.size()) + markupnotice::kRtfOverhead);
  htmlnotice::put32_native(out, size32(path.size()) + 1);
  put64_zero(out, 3);
  htmlnotice::put32_native(out, name_kind);
  for (int i = 0; i < 3; ++i) htmlnotice::put32_native(out, 0);
  htmlnotice::put_text(out, path);
  put64_zero(out, 1);
  return out;
}

std::vector<uint8_t> markup_line_notice(int32_t name_kind, std::string_view line) {
  return text_line_notice_build(name_kind, line, true);
}
