// settle_page_area: the page margins and printable area of doc_start.
#include "destinations/generic/gendoc/page_area.h"

#include <cmath>

#include "destinations/generic/include/gendoc/env_record.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kPageTooSmall = 742;

// Left, top, right, bottom: the style slot and the report client's attribute.
constexpr int32_t kSlots[4] = {envslot::margin_left, envslot::margin_left + 2, envslot::margin_left + 1,
                               envslot::margin_left + 3};
constexpr int16_t kClient[4] = {attr::margin_left, attr::margin_top, attr::margin_right, attr::margin_bottom};

// A margin the session's report client gives, in device units; false without one.
bool client_margin(PageGlobals* g, SessionControlBlock* session, int32_t side, int32_t* out) {
  Object* client = session ? session->report_client.object : nullptr;
  if (!client) return false;
  AttributeItem ask = item_of(kClient[side], 0);
  if (failed(send(client, sel::get_attrs, ask)) || ask.type == 0) return false;
  if (ask.type == ty::dbl) {
    *out = static_cast<int32_t>(std::lround(ask.v.d * (side % 2 == 0 ? g->res_x : g->res_y)));  // inches
    return true;
  }
  *out = pg_slot_units(g, ask, side % 2 == 0);
  return true;
}
}  // namespace

Status settle_page_area(PageGlobals* g, AttributeItem* record, SessionControlBlock* session) {
  g->current_record = record;
  int32_t margins[4];
  for (int32_t side = 0; side < 4; ++side) {
    const bool across = side % 2 == 0;
    int32_t m = 0;
    if (client_margin(g, session, side, &m)) {
      margins[side] = m - g->offsets[side];
      continue;
    }
    int32_t style = record ? pg_slot_units(g, record[kSlots[side]], across) : 0;
    if (style <= -(across ? g->printable_width : g->printable_height)) style = 0;
    const int32_t least = g->offsets[side];
    margins[side] = (style > least ? style : least) - g->offsets[side];
  }
  const int32_t height = g->paper_height - margins[1] - margins[3];
  const int32_t width = g->paper_width - margins[0] - margins[2];
  for (int32_t side = 0; side < 4; ++side) g->margins[side] = margins[side];
  if (g->minipage_depth == 0) {
    // The device draws the body where the margins put it (its origin is the
    // body's top-left corner), so the first minipage, the body itself, starts
    // at the origin: an edge at the margin would move everything on the page
    // by the margin twice.
    MinipageRecord& first = g->minipages[0];
    if (first.height != height || first.width != width || first.left != 0 || first.top != 0) {
      g->printable_height = height;
      g->printable_width = width;
      first.left = 0;
      first.top = 0;
      first.width = width;
      first.height = height;
    }
    // The body is the room a picture without a size of its own is fitted into,
    // as a pushed region's is.
    first.available = first.height;
    if (height < g->res_y || width < g->res_x) {
      xpmlog(kTable, kPageTooSmall);
      return st::reported;
    }
  }
  return 0;
}
