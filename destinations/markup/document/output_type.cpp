#include "destinations/markup/document/output_type.h"

#include <string>

#include "host/core/letter_case.h"

namespace {
struct OutputWord {
  std::string_view word;
  OutputKind kind;
};
// In the order they are looked for: "html" wins over "csv" in "html-csv";
// "er" finds "printer" and "marker" alike.
constexpr OutputWord kWords[] = {
    {"html", {1, 2, false}},           {"er", {16, 0x800000, false}},   {"csv", {15, 0x200000, false}},
    {"wml", {17, 0x1000000, false}},   {"latex", {7, 16, true}},        {"rtf", {13, 0x80000, false}},
    {"troff", {19, 0x8000, false}},
};
constexpr OutputKind kOther{9, 0x8000, false};
}  // namespace

OutputKind output_kind(std::string_view output_type) {
  const std::string lower = lower_case(output_type);
  for (const OutputWord& w : kWords)
    if (lower.find(w.word) != std::string::npos) return w.kind;
  return kOther;
}

bool names_html4(std::string_view tagset_name) {
  constexpr std::string_view kHtml4 = "HTML4";
  return !tagset_name.empty() && tagset_name.size() <= kHtml4.size() && kHtml4.substr(0, tagset_name.size()) == tagset_name;
}
