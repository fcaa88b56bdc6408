// PRINTER.DOCUMENT's graph segments (graph_events.h). The graph begins an
// erased page, is clipped to the current region and played there through the
// generic replay on the document's drawing device, scaled to the region when
// that is smaller than the page body; a fresh page follows it. Inside a
// layout region it is a picture of the region instead (graph_files.h).
#include "destinations/printer/document/graph_events.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/graph_files.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"
#include "host/graphics/draw_device.h"
#include "host/core/tasks.h"

namespace {
constexpr double kMargin = 0.99;  // a scaled graph keeps a hundredth of the region free

void set_render_flag(int64_t value) {
  if (TaskContext* task = host_current_context())
    xytnsl(task, 1, kGrsegRenderName, static_cast<int32_t>(std::strlen(kGrsegRenderName)), value);
}

int16_t clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// The page the graph stands on: erased, its region the graph's whole drawing.
Status begin_graph_page(Object* self, PsoDocData* d) {
  Status s = 0;
  if (d->adapter) s = send(d->adapter, sel::new_page, item_i32(attr::page_eject, 1));
  else s = pso_request_page(self);
  if (failed(s)) return s;
  PageGlobals* g = d->globals;
  MinipageRecord* m = current_minipage(g);
  const int16_t clip[4] = {clamp16(m->left), clamp16(m->top), clamp16(int64_t{m->left} + m->width),
                           clamp16(int64_t{m->top} + m->height)};
  s = yugclip(static_cast<PrinterDevice*>(g->drawing_device), clip, 1);
  if (failed(s)) return s;
  m->min_x = m->left, m->max_x = m->left + m->width;
  m->min_y = m->top, m->max_y = m->top + m->height;
  set_render_flag(1);
  pso_set_real_items(self, 1);
  return pso_render_page(self, 2);
}

Status play(Object* self, ClassRecord* context, int32_t selector, PsoDocData* d, int32_t count, AttributeItem* items) {
  PageGlobals* g = d->globals;
  const MinipageRecord* m = current_minipage(g);
  const MinipageRecord& body = g->minipages[0];
  const int32_t x = m->left - body.left, y = m->top - body.top;
  const GrsegFit across = pso_grseg_fit(x, m->width, body.width, x);
  const GrsegFit down = pso_grseg_fit(y, m->height, body.height, body.height - m->height - y);
  AttributeItem sent[] = {
      item_i64(attr::printer_context, static_cast<int64_t>(reinterpret_cast<intptr_t>(g->drawing_device))),
      item_double(attr::grseg_scale_x, across.scale), item_double(attr::grseg_scale_y, down.scale),
      item_double(attr::grseg_shift_x, across.offset), item_double(attr::grseg_shift_y, down.offset),
      gen_continue(count, items)};
  return wobmth(self, context->parent, selector, static_cast<int32_t>(std::size(sent)), sent);
}

// After the graph (also after a failure): the drawing state as a page expects
// it, and a fresh page.
Status end_graph_page(Object* self, PsoDocData* d) {
  set_render_flag(0);
  PageGlobals* g = d->globals;
  auto* device = static_cast<PrinterDevice*>(g->drawing_device);
  g->device_colour_set = 0;
  set_color(g, g->default_colours[0]);
  yugorgn(device, 0, 0);
  yugclip(device, nullptr, 0);
  if (d->adapter)
    return send(d->adapter, sel::new_page, item_i32(attr::closing_page, 1), item_i32(attr::page_eject, 1));
  return pso_request_page(self);
}
}  // namespace

GrsegFit pso_grseg_fit(int32_t at, int32_t size, int32_t body, int32_t before) {
  if (body <= 0 || (size == body && at == 0)) return {1.0, 0.0};
  const double scale = kMargin * size / body;
  return {scale, 100.0 * (static_cast<double>(before) / body) / scale + 0.5 * size / body};
}

Status psodoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals || !d->globals->drawing_device) return wobmth(self, context->parent, selector, count, items);
  // In a layout region the graph is a picture of the region.
  if (pso_grseg_to_file_wanted(self)) return pso_grseg_to_file(self, context, selector, count, items);
  Status s = pso_ensure_page(self);
  if (!failed(s)) s = send(self, sel::flush);
  if (!failed(s)) s = begin_graph_page(self, d);
  if (failed(s)) return gen_frame(&d->failed, s);
  // A graph that cannot be played has said why; the document goes on.
  const Status played = play(self, context, selector, d, count, items);
  s = gen_frame(&d->failed, end_graph_page(self, d));
  return failed(s) ? s : played;
}
