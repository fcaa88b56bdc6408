// The results window's notices of a markup destination's files: a file
// opened or closed, an RTF file, and a line of text. The content kind comes
// from the document's format text. The records are in the machine's byte
// order and every byte of them is written (the padding as zeros).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace markupnotice {
constexpr int32_t rtf_kind = 64;  // the content kind of RTF notices
constexpr int32_t kRtfOverhead = 57;
}  // namespace markupnotice

// The content kind of a format text ("HTML" or "HTM" 8, "XML" 256 ...),
// compared ignoring case and trailing blanks, a name only as a whole;
// `fallback` for an empty or unknown one. RTF is told apart by notice_is_rtf.
int32_t notice_content_kind(std::string_view format, int32_t fallback);
bool notice_is_rtf(std::string_view format);
// The file kind a notice names: 1 body, 2 contents, 3 pages, 0 any other.
int32_t notice_file_kind(int32_t file_kind);

// name_kind: the document's 1973 (527 a path, 526 a fileref, 1866 a catalog name).
std::vector<uint8_t> markup_file_notice(int32_t file_kind, int32_t name_kind, std::string_view path,
                                        std::string_view url);
std::vector<uint8_t> markup_rtf_notice(int32_t name_kind, std::string_view path);
std::vector<uint8_t> markup_line_notice(int32_t name_kind, std::string_view line);
