// PRINTER.DOCUMENT's captions (captions.h).
#include "destinations/printer/document/captions.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/placement.h"

namespace {
// Builds each caption as a cell between its start and end events and puts it into a slot of the
// current page level, from which the page functions place it. The start leaves the letter and the
// keep setting in the document data and makes the cell the current paragraph; the end relies on
// all three, so the two events must come in pairs. Placing empties the slot unless the caption is
// kept.
constexpr int32_t kCaptionFlagWord = 15;
constexpr int32_t kCaptionKeepWeight = 5001;
constexpr double kBylineBefore = 1.5;
constexpr double kBylineAfter = 0.75;

// The page's own captions (date, extended-page label, page number, by-line)
// are made here alone; the others are the generic document's captions too.
bool own_letter(char letter) { return letter == 'D' || letter == 'E' || letter == 'N' || letter == 'Y'; }

// Slots measured when the caption ends: their height is kept free or used.
bool measured_slot(int32_t slot) {
  return slot == capslot::title || slot == capslot::footnote || slot == capslot::byline;
}

// The letter may come as text, as a byte or as a number. A missing item or empty text gives 0,
// which pso_caption_slot treats as a title.
char letter_of(int32_t count, AttributeItem* items) {
  const AttributeItem* it = gen_find_item(count, items, attr::caption_position);
  if (!it) return 0;
  if (it->type == ty::text) return it->text_view().empty() ? 0 : it->text_view()[0];
  if (it->type == ty::byte) return static_cast<char>(it->v.b);
  return static_cast<char>(gen_item_int(*it));
}

// The kept flag and the measurements are reset with the pointer, so an empty slot reserves no
// height and the next caption inherits nothing.
void clear_slot(PsoLevel& l, int32_t slot, bool release) {
  if (release && l.captions[slot]) send(l.captions[slot], sel::release);
  l.captions[slot] = nullptr;
  l.caption_kept[slot] = l.caption_height[slot] = l.caption_width[slot] = 0;
  l.caption_placed_on[slot] = -1;  // no region yet
}

Status open_environment(Object* doc, char letter, int32_t count, AttributeItem* items) {
  AttributeItem start[] = {item_i32(attr::element_kind, sel::caption_start), item_i32(attr::border_spacing, 0),
                           item_i32(attr::cell_padding, 0), gen_continue(count, items)};
  // Only the letter L sends the zero spacing and padding. The others pick the kind and the
  // caller's items out of the same array by index.
  if (letter == 'L') return send(doc, sel::env_start, std::span(start));
  AttributeItem plain[] = {start[0], start[3]};
  return send(doc, sel::env_start, std::span(plain));
}

// The caption cell becomes the current paragraph; the paragraph it interrupts
// comes back when it ends.
Status open_cell(Object* doc, PsoDocData* d, int32_t count, AttributeItem* items) {
  // A footnote stands at the page's bottom whole, as the footnote lines do.
  const bool footnote = pso_caption_slot(d->caption_letter) == capslot::footnote;
  AttributeItem start[] = {item_i32(attr::row_edges, kCaptionFlagWord), item_i32(attr::keep_with, kCaptionKeepWeight),
                           item_i32(attr::never_split, footnote ? 1 : 0), gen_continue(count, items)};
  Object* cell = nullptr;
  Status s = pso_new_cell(doc, &cell, 4, start);
  if (failed(s)) return s;
  // The interrupted paragraph is stored on the cell itself, where end_cell finds it again.
  send(cell, sel::set_attrs, item_obj(attr::object_owner, d->paragraph));
  d->paragraph = cell;
  return 0;
}

// The ended caption cell goes into its slot, replacing what was there; a
// measured slot keeps the caption's height, and a caption that measures no
// width leaves the slot empty.
void fill_slot(Object* doc, PsoDocData* d, Object* cell, int32_t slot) {
  PsoLevel& l = pso_level(d);
  clear_slot(l, slot, true);
  l.captions[slot] = cell;
  l.caption_kept[slot] = d->caption_keep;
  // A new by-line has not been placed yet; place_caption sets the flag again.
  if (slot == capslot::byline) l.top_caption_done = 0;
  if (!measured_slot(slot)) return;
  AttributeItem out = item_ptr(attr::line_box_out, nullptr);
  // A failed measurement or a missing box counts as a width of zero, which empties the slot below.
  const bool measured = !failed(send(cell, sel::measure, out, item_i32(attr::measure_kind, 1))) &&
                        out.type == ty::pointer && out.v.ptr;
  const LineBox box = measured ? *static_cast<const LineBox*>(out.v.ptr) : LineBox{};
  if (box.w[lbox::width] == 0) {
    clear_slot(l, slot, true);
    return;
  }
  // The height is never less than one line: an ascent of 180 and a depth of 40 with a line height
  // of 240 give 240, not 220.
  l.caption_height[slot] = std::max(box.w[lbox::ascent] + box.w[lbox::depth], pso_line_height(doc));
  l.caption_width[slot] = box.w[lbox::width];
}

Status end_cell(Object* doc, PsoDocData* d, int32_t count, AttributeItem* items) {
  Object* cell = d->paragraph;
  if (!cell) return 0;
  // The interrupted paragraph is put back before the cell ends, so it is current again even when
  // ending the cell fails. In that case the cell is released and the slot keeps its former
  // caption.
  AttributeItem outer = item_obj_out(attr::object_owner);
  send(cell, sel::get_attrs, outer);
  d->paragraph = outer.type == ty::object ? outer.v.obj : nullptr;
  send(cell, sel::set_attrs, item_obj(attr::object_owner, nullptr));
  const Status s = wobmth(cell, nullptr, sel::cell_end, count, items);
  if (failed(s)) {
    send(cell, sel::release);
    return s;
  }
  fill_slot(doc, d, cell, pso_caption_slot(d->caption_letter));
  return 0;
}

Status place_caption(Object* doc, PsoDocData* d, Object* caption, int32_t slot) {
  Status s = send(caption, sel::bind);
  // The space before and after only goes out while all is well, and its own status is ignored. The
  // flag is set even if placing failed.
  if (slot == capslot::byline) {
    if (!failed(s)) send(doc, sel::vspace, item_double(attr::extra_lines, kBylineBefore));
    if (!failed(s)) s = pso_place(doc, caption, 0);
    if (!failed(s)) send(doc, sel::vspace, item_double(attr::extra_lines, kBylineAfter));
    pso_level(d).top_caption_done = 1;
    return s;
  }
  const int32_t flags = slot == capslot::left || slot == capslot::right ? placeflag::leading_alone
                        : slot == capslot::footnote                     ? placeflag::bottom
                                                                        : 0;
  if (!failed(s)) s = pso_place(doc, caption, flags);
  // Date and number are placed at once by this second call with no object, instead of waiting for
  // more content.
  if (!failed(s) && (slot == capslot::date || slot == capslot::number)) s = pso_place(doc, nullptr, 0);
  return s;
}
}  // namespace

int32_t pso_caption_slot(char letter) {
  switch (letter) {
    case 'B': return capslot::footnote;
    case 'L': return capslot::left;
    case 'R': return capslot::right;
    case 'Y': return capslot::byline;
    case 'E': return capslot::extended;
    case 'D': return capslot::date;
    case 'N': return capslot::number;
    default: return capslot::title;
  }
}

Status pso_do_caption(Object* doc, int32_t slot) {
  PsoDocData* d = pso_doc(doc);
  PsoLevel& l = pso_level(d);
  Object* caption = l.captions[slot];
  if (!caption) return 0;
  // The earlier state is put back afterwards, whether or not placing worked.
  const int32_t kept = d->placement_state;
  d->placement_state = placestate::caption;
  const Status s = place_caption(doc, d, caption, slot);
  d->placement_state = kept;
  // The level is looked up again and the slot compared with the caption, because placing may have
  // changed either. Without that, the record or the release could hit a different caption.
  PsoLevel& now = pso_level(d);
  if (!failed(s) && now.captions[slot] == caption) now.caption_placed_on[slot] = current_minipage(d->globals)->sequence;
  // A caption that is not kept leaves its slot even when placing it failed.
  if (!now.caption_kept[slot] && now.captions[slot] == caption) clear_slot(now, slot, true);
  return s;
}

Status pso_top_captions(Object* doc) {
  Status s = pso_do_caption(doc, capslot::byline);
  for (int32_t slot : {capslot::title, capslot::left, capslot::right})
    if (!failed(s)) s = pso_do_caption(doc, slot);
  return s;
}

Status pso_page_footnote(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  const PsoLevel& l = pso_level(d);
  // On a level without real items the footnote stays in its slot.
  if (!l.captions[capslot::footnote] || l.real_items <= 0) return 0;
  const Status s = pso_do_caption(doc, capslot::footnote);
  return failed(s) ? s : pso_place(doc, nullptr, 0);
}

void pso_drop_caption(Object* doc, int32_t slot) { clear_slot(pso_level(pso_doc(doc)), slot, true); }

void pso_release_captions(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  for (PsoLevel& l : d->levels)
    for (int32_t slot = 0; slot < 8; ++slot) clear_slot(l, slot, true);
}

Status psodoc_caption_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  Status s = pso_ensure_page(self);
  const char letter = letter_of(count, items);
  // The page's own letters skip the parent here and in caption_end; the two tests must agree, or
  // the parent would see a start without its end.
  if (!failed(s) && !own_letter(letter)) s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return gen_frame(&d->failed, s);
  d->caption_letter = letter;
  // The page's own captions are not kept, so each is good for one placement and must be made again
  // for the next page.
  d->caption_keep = own_letter(letter) ? 0 : d->caption_option;
  s = open_environment(self, letter, count, items);
  if (!failed(s)) s = open_cell(self, d, count, items);
  return gen_frame(&d->failed, s);
}

Status psodoc_caption_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  Status s = end_cell(self, d, count, items);
  AttributeItem end[] = {item_i32(attr::element_kind, sel::caption_start), gen_continue(count, items)};
  // The environment is closed even if the cell failed, and with the same element kind that opened
  // it. The cell's error takes precedence.
  const Status closed = send(self, sel::env_end, std::span(end));
  if (!failed(s)) s = closed;
  if (!failed(s) && !own_letter(d->caption_letter)) s = wobmth(self, context->parent, selector, count, items);
  return gen_frame(&d->failed, s);
}

// An empty caption text removes the page's caption of that letter.
Status psodoc_format_caption(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  const AttributeItem* text = gen_find_item(count, items, attr::cell_text);
  // A missing text item, or one that is not text, clears the slot just as an empty text does.
  if (text && text->type == ty::text && !text->text_view().empty())
    return wobmth(self, context->parent, selector, count, items);
  const int32_t slot = pso_caption_slot(letter_of(count, items));
  PsoLevel& l = pso_level(d);
  clear_slot(l, slot, true);
  if (slot == capslot::byline) l.top_caption_done = 0;
  return 0;
}
