// push_minipage, pop_minipage, put_image and the engine's part of the page
// globals' tear-down.
#include "destinations/generic/include/engine/minipages.h"

#include <cstring>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/ids.h"
#include "host/graphics/image_module.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"

namespace {
// Keeps the stack of nested page areas, writes image paragraphs and frees what the engine
// allocated in the page globals. The stack is g->minipages indexed by g->minipage_depth; level 0
// is the bottom and cannot be popped. A push flushes the document, then fills the record of its
// level from the arguments and the level below. The matching pop flushes again and folds the drawn
// extent into the parent. A pair must agree on the owner and on same_level, or the depth no longer
// fits the records.
constexpr int32_t kTable = 580;
constexpr int32_t kTooDeep = 574;
constexpr int32_t kTopLevel = kMinipageLevels - 1;
// An empty extent has its minimum above its maximum, so the first real coordinate wins every
// comparison, and merging an empty child in pop_minipage changes nothing in the parent.
constexpr int32_t kEmptyMin = 2147483647;
constexpr int32_t kEmptyMax = -2147483647;
constexpr double kImageSpace = 0.2;  // lines before an image paragraph
constexpr int32_t kImageParagraph = 8;

// Without a document there is nothing to flush, and that counts as success.
Status flush(PageGlobals* g) { return g->document ? send(g->document, sel::flushit) : 0; }

void empty_extent(MinipageRecord* m) {
  m->min_x = m->min_y = kEmptyMin;
  m->max_x = m->max_y = kEmptyMax;
}

void* slot_value(AttributeItem* record, int32_t id) {
  AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  return it && it->type ? it->v.ptr : nullptr;
}

// Clears a record for a new use of its level. The object table is carried across the memset
// because it is allocated once per level and reused; losing the pointer would cost a new table at
// each push. The fresh sequence number lets a child tell this use of the level from a later one.
void reset(PageGlobals* g, MinipageRecord* m, Object* owner, int32_t flags) {
  GenObjects* objects = m->objects;
  int32_t extent[4] = {m->min_x, m->max_x, m->min_y, m->max_y};
  std::memset(m, 0, sizeof *m);
  m->objects = objects;
  if (flags & mpflag::keep_extent) {
    m->min_x = extent[0], m->max_x = extent[1], m->min_y = extent[2], m->max_y = extent[3];
  }
  m->owner = owner;
  m->sequence = ++g->minipage_sequence;
  m->flags = flags | mpflag::open;
}

// Turns the arguments into an absolute position and a size. Example: with the parent at left 100
// and width 500, x = 50 and width = kMinipageParent give left 150 and width 450. An inherited
// height is taken from the parent's remaining space, not from its full height.
void place(MinipageRecord* m, const MinipageRecord* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t rx = x, ry = y;
  // For an unchanged position the offset is worked out backwards from the stored one, because the
  // inherited width below still needs it: left 150 in a parent at 100 gives 50.
  if (x == kMinipageSame) rx = m->left - parent->left;
  else m->left = parent->left + (x == kMinipageParent ? 0 : x);
  if (x == kMinipageParent) rx = 0;
  if (y == kMinipageSame) ry = m->top - parent->top;
  else m->top = parent->top + (y == kMinipageParent ? 0 : y);
  if (y == kMinipageParent) ry = 0;
  if (width == kMinipageParent) m->width = parent->width - rx;
  else if (width != kMinipageSame) m->width = width;
  if (height == kMinipageParent) m->height = parent->remaining - ry;
  else if (height != kMinipageSame) m->height = height;
}
}  // namespace

Status push_minipage(PageGlobals* g, Object* owner, int32_t flags, int32_t x, int32_t y, int32_t width,
                     int32_t height, AttributeItem* record) {
  // Pending output is flushed before the depth changes, while the current area is still the one it
  // belongs to.
  const Status flushed = flush(g);
  if (failed(flushed)) return flushed;
  if (g->minipage_depth >= kTopLevel) {
    xpmlog(kTable, kTooDeep);
    return st::reported;
  }
  if (!(flags & mpflag::same_level)) ++g->minipage_depth;
  const int32_t level = g->minipage_depth;
  MinipageRecord* m = &g->minipages[level];
  // Level 0 serves as its own parent, so the reads and writes through parent below need no special
  // case.
  MinipageRecord* parent = level > 0 ? &g->minipages[level - 1] : m;
  if (!(flags & mpflag::keep_record)) reset(g, m, owner, flags);
  place(m, parent, x, y, width, height);
  m->available = m->height;
  // Allocated on the first use of a level only, since reset keeps the pointer.
  if (!m->objects) {
    auto* objects = static_cast<GenObjects*>(pool_alloc(g->pool, sizeof(GenObjects)));
    if (objects) init_gen_objs(objects, kMinipageCapacity, g->pool);
    m->objects = objects;
  }
  // This tests the stored flags, not the argument: with keep_record the choice made by the earlier
  // push still holds.
  if (!(m->flags & mpflag::no_inherit)) m->inherited = parent->inherited;
  if (!(flags & mpflag::keep_extent)) empty_extent(m);
  std::memset(m->placement, 0, sizeof m->placement);
  m->placement[0] = m->placement[1] = 1;
  m->position = m->remaining = m->height;
  // The order matters at level 0, where both names mean the same record and has_child must end as
  // 0.
  parent->has_child = 1;
  m->has_child = 0;
  // Remembered so that pop_minipage can check that the parent record is still in the same use.
  m->parent_sequence = parent->sequence;
  if (record) {
    // A background missing from the record falls back to the parent's, while the border values
    // become null and are not inherited.
    void* own = slot_value(record, attr::background_color);
    m->environment_value = own ? own : parent->environment_value;
    m->environment_values[0] = slot_value(record, attr::border_color);
    m->environment_values[1] = slot_value(record, attr::border_width);
  } else if (!(flags & mpflag::keep_record)) {
    m->environment_value = parent->environment_value;
    m->environment_values[0] = m->environment_values[1] = nullptr;
  }
  if (!m->environment_value) m->environment_value = g->current_record;
  return flushed;
}

Status pop_minipage(PageGlobals* g, Object* owner, int32_t flags) {
  // Flushed before the extents are compared, so that output still pending can count in this area's
  // extent.
  Status s = flush(g);
  if (failed(s)) return s;
  const int32_t level = g->minipage_depth;
  // An unbalanced or mismatched pop is a fault of the caller: it is written
  // down and refused, the stack stays as it is.
  if (level <= 0) {
    xebug("INTERNAL ERROR: quvpso -- MINIPAGE underflow!");
    return st::reported;
  }
  MinipageRecord* m = &g->minipages[level];
  if (m->owner != owner) {
    xebug("Popping the wrong minipage!");
    return st::reported;
  }
  MinipageRecord* parent = &g->minipages[level - 1];
  // The parent's extent grows to enclose the child's: 50 to 150 merged with 10 to 200 becomes 10
  // to 200.
  if (m->min_x < parent->min_x) parent->min_x = m->min_x;
  if (m->max_x > parent->max_x) parent->max_x = m->max_x;
  if (m->min_y < parent->min_y) parent->min_y = m->min_y;
  if (m->max_y > parent->max_y) parent->max_y = m->max_y;
  if (flags & mpflag::release) {
    // A failed release returns with the depth unchanged. Objects already released are null by
    // then, so a repeated pop skips them, and merging the extent twice does no harm.
    for (Object*& attached : m->attached) {
      if (!attached) continue;
      s = send(attached, sel::release);
      if (failed(s)) return s;
      attached = nullptr;
    }
    m->flags &= ~mpflag::open;
    const auto* font = static_cast<const FontData*>(g->default_font);
    // A parent with nothing drawn yet has no lowest line to keep (its empty
    // extent is no position to count from).
    if (m->parent_sequence == parent->sequence && parent->max_y >= parent->min_y) {
      // Counts one default line below the lowest point, relative to the parent's top: line height
      // 12, max_y 300 and top 100 give 212. The stored value only grows.
      const int32_t used = (font ? font->line_height : 0) + parent->max_y - parent->top;
      if (used > parent->lowest_used) parent->lowest_used = used;
    }
  }
  if (!(flags & mpflag::same_level)) --g->minipage_depth;
  return 0;
}

// Puts an image reference out as a paragraph of its own. Bit 0x1 ejects the page first and flushes
// the paragraph at the end; bit 0x2 asks for a new page after it.
Status put_image(PageGlobals* g, const GenString* image_text, int32_t flags) {
  Status s = 0;
  if (flags & 0x1) {
    g->image_page = 1;
    s = send(g->anchor, sel::new_page, item_i32(attr::page_eject, 1));
    if (failed(s)) return s;
  }
  s = send(g->document, sel::vspace, item_double(attr::extra_lines, kImageSpace), item_i32(attr::vspace_kind, 0));
  if (failed(s)) return s;
  const std::string_view text(image_text->text, static_cast<size_t>(image_text->length));
  // The text is the engine's own (an image reference): the paragraph keeps it
  // as it is, where user text would have a reference disarmed.
  s = send(g->document, sel::format_paragraph, item_text(attr::cell_text, text),
           item_i32(attr::text_flags, genflag::formatted), item_i32(attr::paragraph_kind, kImageParagraph));
  if (failed(s)) return s;
  if (flags & 0x1) {
    // The flush runs while image_page is still 1, and the mark is cleared whether or not the flush
    // succeeds.
    s = send(g->document, sel::flushit);
    g->image_page = 0;
    if (failed(s)) return s;
  }
  if (flags & 0x2) s = send(g->anchor, sel::new_page, item_i32(attr::page_after, 1), item_i32(attr::page_eject, 1));
  return s;
}

void engine_release(PageGlobals* g) {
  if (!g) return;
  // Walks every level, not just those up to the current depth, because a popped level keeps its
  // table for reuse.
  for (MinipageRecord& m : g->minipages) {
    if (!m.objects) continue;
    term_gen_objs(m.objects);
    pool_free(g->pool, m.objects);
    m.objects = nullptr;
  }
  if (auto* font = static_cast<FontData*>(g->default_font)) {
    auto* device = static_cast<PrinterDevice*>(g->measuring_device);
    // get_spcl_font stores the base handle as a variant when it cannot derive one. Such entries
    // are skipped here, so that the handle is released just once, after the loop.
    for (DeviceFont* v : font->variants)
      if (v && v != font->handle) yugdfrf(device, v);
    yugdfrf(device, font->handle);
    // The name is held inside the font record, so it has to go before the record does.
    free_gen_string(g->pool, &font->name);
    pool_free(g->pool, font);
    g->default_font = nullptr;
  }
  for (GenString& s : g->specials) free_gen_string(g->pool, &s);
  free_gen_string(g->pool, &g->raw_text);
  delete g->images;
  g->images = nullptr;
}
