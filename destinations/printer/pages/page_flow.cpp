// The printer's page regions drawn (page_flow.h).
#include "destinations/printer/pages/page_flow.h"

#include <string>
#include <string_view>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/pages/doc_data.h"
#include "destinations/printer/pages/page_rules.h"
#include "destinations/printer/pages/placement.h"
#include "host/graphics/draw_device.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"

namespace {
// Takes regions from queued objects to drawn output on the device. The flush walks from the
// current minipage level down to the page at level 0, places what is pending, renders each region
// and then releases its objects. Rendering first begins the levels below that are not begun yet,
// which paints their backgrounds, and then sends the objects through two passes. The methods find
// their region through g->minipage_depth, so code that works on another level sets it for the time
// being and puts it back. The begun, erased and rendered marks of each PsoLevel keep a background
// from being painted twice; ending the physical page clears them for level 0.
constexpr int32_t kTable = 580;
constexpr int32_t kPastTheSheet = 741;
constexpr int32_t kPdfmarkOutput = 0x100;
constexpr int32_t kPdfmarkMask = 0x104;  // marks as text: 0x100 without 0x4

PrinterDevice* device_of(PageGlobals* g) { return static_cast<PrinterDevice*>(g->drawing_device); }

// Paints the page background picture over the current region: sized by its
// scaling kind against the region. A failure is logged and painting goes on.
void paint_background_image(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  const GenString& picture = d->background_image;
  uint64_t handle = 0;
  // The handle is encoded from byte 3 of the text on; a text too short for a reference, or one
  // that does not decode, means there is no picture.
  if (picture.length < esc::kReference || !get_encoded(picture.text + 3, &handle)) return;
  const auto* image = static_cast<const ImageRecord*>(gen_ref_image(handle));
  if (!image) return;
  // Its height from its scaling kind against the region; its width follows.
  int32_t width = 0, height = 0;
  image_size(d->globals, image, &width, &height);
  const Status s = put_line(d->globals, picture.text, picture.length, 0, height, d->record);
  if (failed(s)) xprrlog(0, s);
}

int32_t object_count(const MinipageRecord& m) { return m.objects ? m.objects->count : 0; }

Status write_prologue(PageGlobals* g) {
  // Flags of 0x100 pass this test; 0x104 does not, because the mask keeps the 0x4 bit and the
  // comparison then fails.
  if ((g->flags & kPdfmarkMask) != kPdfmarkOutput) return 0;
  for (std::string_view line : kPdfmarkPrologue) {
    Status s = yugtext(device_of(g), 0, 0, line.data(), -size32(line.size()));
    if (failed(s)) return s;
  }
  return 0;
}

// Paints every level from the page up to `top` that is not begun yet.
Status begin_levels(Object* doc, PsoDocData* d, PageGlobals* g, int32_t top, int32_t flags) {
  const int32_t current = g->minipage_depth;
  Status s = write_prologue(g);
  if (failed(s)) return s;
  // Goes from the page upwards so that an outer background is painted before the regions lying on
  // it and cannot cover them.
  for (int32_t level = 0; level <= top; ++level) {
    PsoLevel& l = d->levels[level];
    if (l.begun) continue;
    // pso_erase_page takes its level from minipage_depth, so each level is made current in turn;
    // the caller's depth comes back after the loop.
    g->minipage_depth = level;
    // With colour mode 2 nothing is painted, but the level still counts as begun.
    if (g->colour_mode != 2) pso_erase_page(doc);
    l.begun = 1;
    // With `top` 2 and no level begun, all three get -1 here; pso_render_page then sets 1 on level
    // 2 alone, so levels 0 and 1 keep -1.
    if (flags & renderflag::final) l.rendered = -1;
  }
  g->minipage_depth = current;
  return 0;
}

// Two passes over the region's objects: backgrounds, then rules and content.
Status render_objects(MinipageRecord& m, PsoDocData* d, Status* result) {
  const int32_t count = object_count(m);
  for (int32_t k = 0; k < count; ++k) {
    // All objects learn their page before the first one is drawn; an object that does not know the
    // attribute is no error.
    Status s = send(m.objects->items[k], sel::set_attrs, item_i32(attr::entire_page, m.sequence));
    if (failed(s) && s != st::attr_not_set) return s;
  }
  for (int32_t pass = 1; pass <= 2; ++pass) {
    d->render_pass = pass;
    for (int32_t k = 0; k < count; ++k) {
      Object* o = m.objects->items[k];
      Status s = send(o, sel::render);
      if (failed(s)) {
        // The pass number is cleared on failure too, so that no later code sees a pass still
        // running.
        d->render_pass = 0;
        return s;
      }
      if (pass == 1) continue;
      AttributeItem resume = item_i32(attr::resume_pending, 0);
      // An object that cannot answer counts as having nothing left to draw. The loop goes on after
      // a pending one, so the objects behind it are still drawn.
      if (!failed(send(o, sel::get_attrs, resume)) && gen_item_int(resume)) {
        d->page_break_wanted = 0;
        *result = kResumePending;
      }
    }
  }
  d->render_pass = 0;
  return 0;
}

}  // namespace

// A usable bottom of 0 or less means none is set, and the region's full height counts.
int32_t pso_usable_bottom(const PsoLevel& level, const MinipageRecord& region) {
  return level.usable_bottom > 0 ? level.usable_bottom : region.height;
}

int32_t pso_footnote_reserve(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  const PsoLevel& l = pso_level(d);
  return l.captions[capslot::footnote] && !d->producing ? l.caption_height[capslot::footnote] : 0;
}

std::string pso_output_name(const PsoDocData* d) {
  if (d->file_name.length > 0 && d->file_name.text) return std::string(d->file_name.text, d->file_name.length);
  const PageGlobals* g = d->globals;
  if (g && g->file_path.length > 0 && g->file_path.text) return std::string(g->file_path.text, g->file_path.length);
  return "(printer)";
}

void pso_warn_off_sheet(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (d->off_sheet_reported) return;
  d->off_sheet_reported = 1;
  xpmlog(kTable, kPastTheSheet, {pso_output_name(d), std::to_string(d->physical_page)});
}

namespace {
// Fills a rectangle given relative to the region's corner, so x 0 falls on the region's left edge.
void band(PageGlobals* g, const MinipageRecord& m, int32_t x, int32_t y, int32_t w, int32_t h) {
  yugrect(device_of(g), m.left + x, m.top + y, w, h, 1);
}
}  // namespace

Status pso_next_physical_page(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  // The device is flushed before the counters move; they advance even when the flush fails, and
  // its status is returned at the end.
  Status s = g && g->drawing_device ? yugflsh(device_of(g)) : 0;
  ++d->physical_page;
  ++d->completed_pages;
  if (g && g->pages[0] >= 0) ++g->pages[0];  // the page count the closing note gives
  d->page_has_content = 0;
  // Only the page level starts afresh here; the marks of nested levels are left as they are.
  d->levels[0].begun = d->levels[0].erased = d->levels[0].rendered = 0;
  d->levels[0].cursor = 0;
  return s;
}

Status pso_render_page(Object* doc, int32_t flags) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!g) return 0;
  const int32_t level = g->minipage_depth;
  PsoLevel& l = d->levels[level];
  MinipageRecord& m = g->minipages[level];
  if (l.exhausted) return 0;
  // A region without objects is begun only on request. One that is begun already skips
  // begin_levels, so its objects are drawn without a new background.
  if ((flags & renderflag::begin) || object_count(m) > 0) {
    if (!l.begun) {
      Status s = begin_levels(doc, d, g, level, flags);
      if (failed(s)) return s;
    }
  } else if (!l.begun) {
    return 0;
  }
  Status result = 0;
  Status s = render_objects(m, d, &result);
  if (failed(s)) return s;
  if (flags & renderflag::final) {
    l.rendered = 1;
    // Clearing this lets a later pso_erase_page paint the region again.
    l.erased = 0;
  }
  return result;
}

void pso_erase_page(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  const int32_t level = g->minipage_depth;
  PsoLevel& l = d->levels[level];
  if (l.erased) return;
  const MinipageRecord& m = g->minipages[level];
  // A negative background means the level has none; the page is then cleared to the default colour
  // and no rectangle is filled.
  const int32_t background = l.background >= 0 ? l.background : g->default_colours[1];
  if (level == 0) {
    yugback(device_of(g), background);
    yugeras(device_of(g));
  }
  if (l.background >= 0) {
    set_color(g, l.background);
    // The page fill reaches into the margins, whose origin lies at negative coordinates: with
    // margins 50 and 60 around a printable width of 500 it starts at -50 and is 610 wide.
    if (level == 0)
      yugrect(device_of(g), -g->margins[0], -g->margins[1], g->margins[0] + g->printable_width + g->margins[2],
              g->margins[1] + g->printable_height + g->margins[3], 1);
    else
      yugrect(device_of(g), m.left, m.top, m.width, m.height, 1);
  }
  // The four bands lie inside the region: at width 300 and border 4 the right one starts at 296.
  if (const int32_t w = l.border_width; w > 0) {
    set_color(g, l.border_colour);
    band(g, m, 0, 0, m.width, w);
    band(g, m, m.width - w, 0, w, m.height);
    band(g, m, 0, m.height - w, m.width, w);
    band(g, m, 0, 0, w, m.height);
  }
  // The fills above changed the drawing colour; content must start with the default one.
  set_color(g, g->default_colours[0]);
  paint_background_image(doc);
  l.erased = 1;
}

Status pso_empty_page(Object* doc) {
  PageGlobals* g = pso_doc(doc)->globals;
  MinipageRecord& m = *current_minipage(g);
  Status s = 0;
  for (int32_t k = 0; m.objects && k < m.objects->count && !failed(s); ++k) {
    Object* o = m.objects->items[k];
    send(o, sel::set_attrs, item_i32(attr::row_positioned, 0));
    s = send(o, sel::release);
  }
  // The count is set to 0 even when a release failed, so no object of this list is released a
  // second time.
  if (m.objects) m.objects->count = 0;
  return s;
}

namespace {
// The last object of the level moves to the next page with what keeps with it
// when it keeps with what follows and too little of the page is left.
bool keep_rule(Object* doc, PsoDocData* d, const PsoLevel& l, const MinipageRecord& m) {
  // Nothing moves while an object is being produced, before the level has real items, during an
  // implicit page break or without objects.
  if (d->producing || l.real_items <= 0 || d->implicit_running || object_count(m) == 0) return false;
  AttributeItem weight = item_i32(attr::keep_with, 0);
  if (failed(send(m.objects->items[m.objects->count - 1], sel::get_attrs, weight))) return false;
  // With a usable bottom of 700 and the cursor at 660, 40 units are left to weigh against the line
  // height.
  return pso_keep_moves(gen_item_int(weight), pso_usable_bottom(l, m) - l.cursor, pso_line_height(doc));
}
}  // namespace

Status psodoc_flush(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  PageGlobals* g = d->globals;
  if (!g) return 0;
  const int32_t start = g->minipage_depth;
  Status s = 0;
  for (int32_t level = start; level >= 0 && !failed(s); --level) {
    g->minipage_depth = level;
    PsoLevel& l = d->levels[level];
    if (l.page_begun) continue;
    // Pending content is placed first, so that the keep rule and the rendering below see it among
    // the region's objects.
    if (l.pending) s = pso_place(self, nullptr, 0);
    if (failed(s)) break;
    // Only the level the flush started on is tested; a page break then takes the place of
    // rendering and emptying it here.
    if (level == start && keep_rule(self, d, l, g->minipages[level])) {
      s = send(self, sel::implicit_newpage, item_i32(attr::access, breakarg::guard));
      continue;
    }
    s = pso_render_page(self, 0);
    // An object with more to draw is no failure for the flush; the region is emptied all the same.
    if (s == kResumePending) s = 0;
    if (!failed(s)) s = pso_empty_page(self);
  }
  // Reached after a break as well, so the caller finds its own level current again.
  g->minipage_depth = start;
  return gen_frame(&d->failed, s);
}
