// GENDOC.GRAPH: the generic document's object for a graph of a measured
// document. It is kept in the layout like a table and shared by reference
// count; rendering fills the current minipage's box on the drawing device
// (the graph itself is drawn by the segment replay or the destination).
#include "destinations/generic/graph/graph.h"

#include <algorithm>
#include <cmath>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/tables/table_references.h"
#include "host/graphics/draw_device.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"

namespace {
// Lower bound of the line factor that graph_render_box uses for its inset: a factor of 0.3 counts
// as 0.5, while 1.2 stays 1.2.
constexpr double kLeastLineFactor = 0.5;

// Item 0 is the slot in which the root new_ answers the object, so a call without items is refused
// before that slot is touched. The graph's own items start at item 1.
Status graph_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  // The trace can start only here, as it is tied to the new object and not to self.
  TraceGuard trace(obj, context, sel::new_);
  EventItems in(count - 1, items + 1);
  GraphData* g = gengraph_data(obj);
  g->template_value = in.ptr(attr::template_name);
  g->view_record = in.ptr(attr::view_record);
  g->record = in.ptr(attr::resolved);
  g->environment = in.obj(attr::environment);
  g->globals = static_cast<PageGlobals*>(in.ptr(attr::page_globals));
  // The name is a handle whose 32 bits travel in the signed item field; it is stored only when the
  // item was given.
  if (const AttributeItem* t = in.find(attr::graph_name)) g->text = static_cast<uint32_t>(t->v.i32);
  g->number = in.i32(attr::graph_number, 0);
  // The maker holds this reference; the shared bind and release in the method table count on from
  // it.
  g->references = 1;
  return s;
}

// The record, environment and globals handed over at creation are not freed with the graph.
Status graph_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  { TraceGuard trace(self, context, sel::delete_); }  // the object is gone after the root delete
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status graph_start(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

// The graph's items are read by the destinations that keep them.
Status graph_end(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

// Measuring only leaves a trace: no size is worked out or answered here.
Status graph_measure(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

// The box is found through the page globals stored at creation, so it is the minipage current at
// the time of rendering that counts. A graph made without globals renders nothing and still
// succeeds.
Status graph_render(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return graph_render_box(gengraph_data(self)->globals);
}

// One row per attribute ties its id and type to a field of GraphData. graph_record reads and
// replaces the same field that graph_new fills from the resolved style.
constexpr AttributeRow<GraphData> kRows[] = {
    YOL_ATTR_ROW(graph_record, ty::pointer, it = item_ptr(it.id, d.record),
                 [](Object*, GraphData& g, AttributeItem& it) -> Status {
                   g.record = it.v.ptr;
                   return 0;
                 }),
    YOL_ATTR_ROW(graph_name, ty::handle, (it = item_of(it.id, ty::handle), it.v.i32 = static_cast<int32_t>(d.text)),
                 [](Object*, GraphData& g, AttributeItem& it) -> Status {
                   g.text = static_cast<uint32_t>(it.v.i32);
                   return 0;
                 }),
    YOL_ATTR_I32(graph_number, d.number),
    YOL_ATTR_I32(overfull, d.overfull),
    YOL_ATTR_I32(row_edges, d.edges),
    YOL_ATTR_I32(fmt_max_length, d.fmt_max_length),
};
// Declarations and accessor both come from kRows, so a new attribute needs only a new row there.
// kAttributes below is a reference into this object, not a copy.
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
// bind and release are the templates used for table parts; gengraph_data tells them where the
// reference count lies.
constexpr Method kMethods[] = {
    {sel::new_, graph_new, Bind::class_method},
    {sel::delete_, graph_delete, Bind::instance},
    {sel::bind, table_part_bind<gengraph_data>, Bind::instance},
    {sel::release, table_part_release<gengraph_data>, Bind::instance},
    {sel::graph_start, graph_start, Bind::instance},
    {sel::graph_end, graph_end, Bind::instance},
    {sel::render, graph_render, Bind::instance},
    {sel::measure, graph_measure, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<GraphData, kRows, gengraph_data>);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status graph_render_box(PageGlobals* g) {
  if (!g) return 0;
  MinipageRecord& mp = g->minipages[g->minipage_depth];
  const double factor = std::max(mp.line_factor, kLeastLineFactor);
  const int32_t inset = static_cast<int32_t>(std::trunc(factor * mp.line_unit));
  const int32_t left = mp.left;
  const int32_t top = mp.top + mp.top_offset + inset;
  const int32_t width = mp.width;
  const int32_t height = mp.bottom_limit - inset - top;
  // Without a drawing device only the rectangle is skipped; the minipage is still marked as drawn.
  if (g->drawing_device)
    yugrect(static_cast<PrinterDevice*>(g->drawing_device), left, top, width, height, 1);
  mp.drawn[0] = mp.drawn[1] = 1;
  return 0;
}

// The size given is that of GraphData alone; gengraph_data finds it directly behind the Object
// header.
Status gengrh(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "GRAPH", "YOL.YOL", kModules, kAttributes, static_cast<int32_t>(sizeof(GraphData)),
                      0x801},
                     kTable);
}
