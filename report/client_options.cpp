// The report client's option save list.
#include "report/client_options.h"

#include "host/core/narrowing.h"
#include "host/core/options.h"

namespace {
// Records fill the array from the front, so the slot at option_count is the next free one. The
// slot is not taken until the caller raises the count.
SavedOption* next_free(ClientData* d) { return d->option_count < kSavedOptions ? &d->options[d->option_count] : nullptr; }
}  // namespace

Status client_set_number_option(ClientData* d, const char* name, int64_t value) {
  SavedOption* record = next_free(d);
  int64_t current = 0;
  if (!record || failed(xyrngef(name, &current)) || current == value) return 0;
  // The record is written only after the set succeeded, so a failed set leaves nothing to put
  // back.
  Status s = xyrnset(name, value);
  if (failed(s)) return s;
  *record = SavedOption{name, optkind::number, 0, current, nullptr};
  ++d->option_count;
  return 0;
}

Status client_set_text_option(ClientData* d, const char* name, std::string_view text) {
  SavedOption* record = next_free(d);
  char* copy = nullptr;
  int32_t length = 0;
  // Once read, the copy must be either freed or kept: a failed set frees it below, otherwise the
  // record holds it until client_restore_options has put it back.
  if (!record || failed(xyrcgef(name, &copy, &length))) return 0;
  Status s = xyrcset(name, text.data(), size32(text.size()));
  if (failed(s)) {
    xyrfree(copy);
    return s;
  }
  *record = SavedOption{name, optkind::text, static_cast<int16_t>(length), 0, copy};
  ++d->option_count;
  return 0;
}

Status client_restore_options(ClientData* d) {
  Status first = 0;
  for (int32_t i = 0; i < d->option_count; ++i) {
    SavedOption& r = d->options[i];
    Status s = 0;
    if (r.kind == optkind::number || r.kind == optkind::integer) {
      s = xyrnset(r.name, r.number);
    } else if (r.kind == optkind::text) {
      s = xyrcset(r.name, r.text, r.text_length);
      xyrfree(r.text);
    }
    if (failed(s) && !failed(first)) first = s;
    // A cleared record holds no text pointer, so nothing is freed twice.
    r = SavedOption{nullptr, optkind::free, 0, 0, nullptr};
  }
  d->option_count = 0;
  return first;
}
