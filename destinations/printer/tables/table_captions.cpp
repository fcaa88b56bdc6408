// The captions that go with a table (table_captions.h).
#include "destinations/printer/tables/table_captions.h"

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/placement.h"

namespace {
// The by-line is left out on purpose: it belongs to the page, so it neither makes a table
// captioned nor is dropped when the table ends.
constexpr int32_t kTableSlots[] = {capslot::title, capslot::footnote, capslot::left, capslot::right};

bool holds_table_captions(const PsoLevel& l) {
  for (int32_t slot : kTableSlots)
    if (l.captions[slot]) return true;
  return false;
}
}  // namespace

Status pso_captions_before_table(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  const int32_t sequence = current_minipage(d->globals)->sequence;
  Status s = 0;
  for (int32_t slot : {capslot::byline, capslot::title, capslot::left, capslot::right}) {
    const PsoLevel& l = pso_level(d);
    // A failure stays in s and skips the slots that remain. A caption whose recorded sequence
    // equals this page's already stands here and is passed over.
    if (failed(s) || !l.captions[slot] || l.caption_placed_on[slot] == sequence) continue;
    if (slot == capslot::byline && l.top_caption_done) continue;
    s = pso_do_caption(doc, slot);
  }
  return s;
}

Status pso_captions_after_table(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  // A by-line alone does not count, so in that case the table is not placed from here.
  if (!d->globals || !holds_table_captions(pso_level(d))) return 0;
  // The table itself first, over every page it takes.
  Status s = pso_place(doc, nullptr, 0);
  PsoLevel& l = pso_level(d);
  if (!failed(s) && l.captions[capslot::footnote] && l.caption_kept[capslot::footnote] != captionkeep::continued_only) {
    l.caption_kept[capslot::footnote] = 0;  // placed once more, then let go
    s = pso_do_caption(doc, capslot::footnote);
  }
  // The slots are emptied even when placing failed; s still returns that failure.
  for (int32_t slot : kTableSlots) pso_drop_caption(doc, slot);
  return s;
}
