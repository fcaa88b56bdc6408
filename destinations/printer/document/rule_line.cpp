// PRINTER.DOCUMENT's line (812): a horizontal rule across the current region,
// an empty printer cell whose only drawing is its bottom rule, placed as any
// paragraph is.
#include <algorithm>
#include <span>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/placement.h"

namespace {
constexpr int32_t kRuleFlagWord = 8;
constexpr int32_t kRuleEdges = 0x17000100;

// A style length given as a number counts pixels at 150 to the inch; the
// rule is at least one.
int32_t style_pixels(int32_t units, int32_t resolution, bool at_least_one) {
  const int64_t px = resolution > 0 ? int64_t{units} * 150 / resolution : units;
  return static_cast<int32_t>(at_least_one ? std::max<int64_t>(px, 1) : px);
}

// The rule's cell, made and ended in the rule's environment.
Status rule_cell(Object* doc, int32_t thickness, int32_t count, AttributeItem* items, Object** cell) {
  const PageGlobals* g = pso_doc(doc)->globals;
  const int32_t across = current_minipage(pso_doc(doc)->globals)->width;
  AttributeItem env[] = {item_i32(attr::element_kind, sel::line), item_text(attr::rules, "NONE"),
                         item_text(attr::frame, "BELOW"),
                         item_i32(attr::border_bottom_width, style_pixels(thickness, g->res_y, true)),
                         item_i32(attr::style_width, style_pixels(across, g->res_x, false)),
                         item_text(attr::text_align, "L"), gen_continue(count, items)};
  Status s = send(doc, sel::env_start, std::span(env));
  if (failed(s)) return s;
  AttributeItem start[] = {item_i32(attr::row_edges, kRuleFlagWord), item_i32(attr::edges_given, kRuleEdges),
                           gen_continue(count, items)};
  s = pso_new_cell(doc, cell, 3, start);
  if (!failed(s)) s = send(*cell, sel::cell_end);
  const Status closed = send(doc, sel::env_end, item_i32(attr::element_kind, sel::line));
  if (!failed(s)) s = closed;
  if (failed(s) && *cell) {
    send(*cell, sel::release);
    *cell = nullptr;
  }
  return s;
}
}  // namespace

Status psodoc_line(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  const auto in = ev::read<ev::line>(count, items);
  if (failed(in.status)) return gen_frame(&d->failed, in.status);
  // By default about half a point at the device's resolution.
  const int32_t thickness = in.node_size ? in.node_size.i32() : (d->globals->res_y + 72) / 144;
  Status s = pso_ensure_page(self);
  Object* cell = nullptr;
  if (!failed(s)) s = rule_cell(self, thickness, count, items, &cell);
  if (!failed(s)) s = pso_place(self, cell, 0);
  return gen_frame(&d->failed, s);
}
