// What a tagset's OUTPUT_TYPE means to a markup document: the file code the
// text-output level opens the file with and the content flags of the
// document, decided by the first of a fixed list of words found anywhere in
// the lower-cased text. And whether a tagset name asks for HTML 4 markup.
#pragma once
#include <cstdint>
#include <string_view>

struct OutputKind {
  int32_t file_code;
  int64_t content_flags;
  bool latex;  // the document takes its environments from the LATEX classes
};

OutputKind output_kind(std::string_view output_type);

// A name asks for HTML 4 markup when it is a leading part of "HTML4" (compared
// over the name's own length, so "H" and "HTML" do too); an empty name does not.
bool names_html4(std::string_view tagset_name);
