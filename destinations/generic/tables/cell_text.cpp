// A table cell's text at cell end (cell_text.h).
#include "destinations/generic/tables/cell_text.h"

#include <cstring>

#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"

#include "host/core/narrowing.h"

namespace {
// Edits a cell's text in place around an optional style reference at its front.
// cell_reference_length decides whether one is there, and the others build on its answer: the
// lookup reads the handle behind the reference's first three bytes, while trimming and wrapping
// change only what follows the reference.
constexpr char kIntroducer = 3;
}

int32_t cell_reference_length(const GenString& s) {
  if (s.length < esc::kReference || s.text[0] != kIntroducer) return 0;
  return esc_reference_at(s.text + 1, s.length - 1, esc::environment) ? esc::kReference : 0;
}

AttributeItem* cell_leading_style(const GenString& s) {
  if (cell_reference_length(s) == 0) return nullptr;
  uint64_t handle = 0;
  if (!get_encoded(s.text + 3, &handle)) return nullptr;
  return gen_ref_record(handle);
}

void cell_trim(GenString* s) {
  const int32_t keep = cell_reference_length(*s);
  int32_t end = s->length;
  while (end > keep && s->text[end - 1] == ' ') --end;
  int32_t start = keep;
  while (start < end && s->text[start] == ' ') ++start;
  // After a reference, "  ab " loses one blank at the end, then moves two places left. A text of
  // blanks only shrinks to the reference.
  if (start > keep) std::memmove(s->text + keep, s->text + start, static_cast<size_t>(end - start));
  s->length = keep + (end - start);
}

Status cell_wrap(Pool* pool, GenString* s, std::string_view prefix, std::string_view suffix) {
  const int32_t more = size32(prefix.size() + suffix.size());
  if (more == 0) return 0;
  if (!gen_reserve(pool, s, more)) return st::out_of_memory;
  const int32_t keep = cell_reference_length(*s);
  char* t = s->text;
  // The text must move before the prefix is copied, or the prefix would overwrite it.
  std::memmove(t + keep + prefix.size(), t + keep, static_cast<size_t>(s->length - keep));
  // An absent prefix or suffix is an empty view without data: copy only what is there.
  if (!prefix.empty()) std::memcpy(t + keep, prefix.data(), prefix.size());
  s->length += size32(prefix.size());
  if (!suffix.empty()) std::memcpy(t + s->length, suffix.data(), suffix.size());
  s->length += size32(suffix.size());
  return 0;
}
