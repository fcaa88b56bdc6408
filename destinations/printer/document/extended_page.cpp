// The extended page (extended_page.h).
#include "destinations/printer/document/extended_page.h"

#include <algorithm>
#include <string>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/page_start.h"
#include "destinations/printer/document/printed_contents.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"
#include "host/core/messages.h"

namespace {
// Carries a document on to a further physical page, either labelled as an extension of the page
// before or because a nested region has run out of room. Both paths work through the globals'
// current minipage depth and the per-level state in PsoDocData. The flags extended_done and
// unbounded_reported keep the label and the message from being repeated.
constexpr int32_t kTable = 580;
constexpr int32_t kRegionCannotGoOn = 740;
constexpr std::string_view kLabelElement = "ExtendedPage";

Status write_i32(Object* o, int16_t id, int32_t value) {
  const Status s = send(o, sel::set_attrs, item_i32(id, value));
  // An object without this attribute counts as written, so only other failures stop the label.
  return status_is(s, st::attr_not_set) ? 0 : s;
}
}  // namespace

Status pso_extended_label(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  d->extended_done = 1;
  // The label carries the number before the next one, but at least 1: a next number of 5 gives 4,
  // and 1 gives 1.
  const std::string number = pso_page_label(d, std::max(1, d->next_page_number - 1));
  Object* cell = nullptr;
  LineBox box{};
  Status s = pso_styled_cell(doc, kLabelElement, number, &cell, &box);
  if (failed(s) || !cell) return s;
  const MinipageRecord& m = *current_minipage(g);
  s = write_i32(cell, attr::layout_y, box.w[lbox::ascent]);
  if (!failed(s)) s = write_i32(cell, attr::row_positioned, m.sequence);
  GenObjects* list = failed(s) ? nullptr : pso_level_objects(doc);
  if (!failed(s) && (!list || add_gen_obj(list, cell) == 0)) s = st::out_of_memory;
  // A cell that did not get into the level's list has to be released here.
  if (failed(s)) {
    send(cell, sel::release);
    return s;
  }
  // With an ascent of 9 and a depth of 3 the cursor starts at 24.
  PsoLevel& l = d->levels[g->minipage_depth];
  // The label and a line of its height below it stand before the page's objects.
  l.cursor = 2 * (box.w[lbox::ascent] + box.w[lbox::depth]);
  l.placed = 0;
  l.has_edge = 0;
  return 0;
}

Status pso_extended_page(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals || d->extended_done) return 0;
  Status s = pso_continue_page(doc);
  if (!failed(s)) s = pso_extended_label(doc);
  // Set again because a failed pso_continue_page skips the label, which otherwise sets it.
  d->extended_done = 1;
  return s;
}

Status pso_region_overflow(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!d->unbounded_reported) xpmlog(kTable, kRegionCannotGoOn, {pso_output_name(d)});
  d->unbounded_reported = 1;
  const int32_t top = g->minipage_depth;
  Status s = 0;
  // Only the enclosing levels are finished, innermost first: a depth of 2 renders 1, then 0. The
  // calls take just the document, so the depth is moved for them and restored afterwards, on
  // failure too.
  for (int32_t k = top - 1; k >= 0 && !failed(s); --k) {
    g->minipage_depth = k;
    s = pso_marks_own_line(doc);
    if (!failed(s)) s = pso_render_page(doc, renderflag::final);
    if (s == kResumePending) s = 0;
    if (!failed(s)) s = pso_release_level(doc);
  }
  g->minipage_depth = top;
  if (failed(s)) return s;
  s = pso_next_physical_page(doc);
  // Levels 0 to top, the overflowing one included, lose their flags even if the new page failed.
  for (int32_t k = 0; k <= top; ++k) d->levels[k].begun = d->levels[k].erased = d->levels[k].rendered = 0;
  return s;
}
