// TEMPLATE.STGLAYOUT: a layout of a graph, an inner node of the graph tree.
// It keeps its children in the order added and writes one element named by
// its kind around theirs; a layout without children writes nothing, and one
// without a kind writes its children in its parent's element.
//
// Stored after the template part: 3366, the children as stored objects, 614.
#include <array>
#include <cstddef>
#include <iterator>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgstore.h"
#include "host/classes/methods.h"

namespace {
// The element name of each kind; the kind is part of every stored layout.
constexpr std::string_view kKindNames[] = {
    "StatLayoutAbsolute",     "StatLayoutGridded",      "StatLayoutLattice",      "StatLayoutOverlay",
    "StatLayoutCell",         "StatLayoutCellHeader",   "StatLayoutColumnHeader", "StatLayoutColumn2Header",
    "StatLayoutRowHeader",    "StatLayoutRow2Header",   "StatLayoutSidebar",      "StatLayoutRowAxis",
    "StatLayoutColumnAxis",   "StatLayoutRow2Axis",     "StatLayoutColumn2Axis",
};

constexpr TextAttribute kLayoutTexts[] = {
    {attr::layout_rows, "rows"},
    {attr::layout_columns, "columns"},
    {attr::layout_row, "row"},
    {attr::layout_column, "column"},
    {attr::layout_rowspan, "rowspan"},
    {attr::layout_columnspan, "columnspan"},
    {attr::layout_rowgrid, "rowgrid"},
    {attr::layout_columngrid, "columngrid"},
    {attr::layout_rowgutter, "rowgutter"},
    {attr::layout_columngutter, "columngutter"},
    {attr::layout_order, "order"},
    {attr::layout_align, "align"},
    {attr::rowweight, "rowweight"},
    {attr::columnweight, "columnweight"},
    {attr::hrange, "hrange"},
    {attr::vrange, "vrange"},
    {attr::xoffsetmin, "xoffsetmin"},
    {attr::xoffsetmax, "xoffsetmax"},
    {attr::x2offsetmin, "x2offsetmin"},
    {attr::x2offsetmax, "x2offsetmax"},
    {attr::yoffsetmin, "yoffsetmin"},
    {attr::yoffsetmax, "yoffsetmax"},
    {attr::y2offsetmin, "y2offsetmin"},
    {attr::y2offsetmax, "y2offsetmax"},
    {attr::zoffsetmin, "zoffsetmin"},
    {attr::zoffsetmax, "zoffsetmax"},
    {attr::z2offsetmin, "z2offsetmin"},
    {attr::z2offsetmax, "z2offsetmax"},
    {attr::xrange, "xrange"},
    {attr::x2range, "x2range"},
    {attr::yrange, "yrange"},
    {attr::y2range, "y2range"},
    {attr::zrange, "zrange"},
    {attr::z2range, "z2range"},
    {attr::walltransparency, "walltransparency"},
    {attr::gridtransparency, "gridtransparency"},
};
static_assert(std::size(kLayoutTexts) == 36);

// The number in the middle is the flag's bit, which stg_add_flags uses both in the element's set
// mask and in the area of flag values.
constexpr FlagAttribute kLayoutFlags[] = {{attr::yequated, 97, "yequated"}, {attr::y2equated, 98, "y2equated"}};

constexpr auto kAttributes = stg_flag_declarations(kLayoutFlags);

Status layout_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  LayoutData* d = layout_data(o);
  // -1 stands for no kind and lies outside kKindNames, so write_layout writes such a layout's
  // children without an element of their own.
  d->kind = -1;
  // Item 0 is the object itself, so the search starts at 1; if the kind is given more than once,
  // the last one holds.
  for (int32_t i = 1; i < count && !failed(s); ++i) {
    if (items[i].id != attr::layout_kind) continue;
    d->kind = item_int(items[i]);
    // The kind goes into the object's attributes as well as its data: write_layout asks for the
    // attribute and does not read d->kind.
    s = send(o, sel::set_attrs, item_i32(attr::layout_kind, d->kind));
  }
  // Made here for the object's whole life: adding, persisting, restoring and writing all take the
  // list from the data without creating it.
  if (!failed(s)) s = stg_new_owned_list(o, &d->children, attr::layout_children);
  trace.exit();
  return stg_new_done(s, items);
}

Status layout_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  Status s = 0;
  {
    // The guard refers to the object, so its scope closes before the parent's delete takes the
    // object away. The children go first, while the data that holds their list still exists; if
    // that fails, the object is left undeleted and the status reported.
    TraceGuard trace(self, context, selector);
    s = stg_delete_elements(&layout_data(self)->children);
  }
  if (failed(s)) return stg_reported(s);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status layout_add_child(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stg_add_element(layout_data(self)->children, count, items));
}

Status layout_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return stg_persist_level(self, context, count, items, tag::stg_children, {layout_data(self)->children});
}

Status layout_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Uses the same tag and the same single list as layout_persist; a list added to one must be
  // added to the other, in the same place. The children are added to the list layout_new made.
  return stg_restore_level(self, context, count, items, tag::stg_children, {layout_data(self)->children});
}

// Called back by stg_script_element with the attribute collection. The options and the kind are
// gathered in one request, then the start event, the children's own events and the finish event go
// out in that order; the first failure ends the work at once, so a failing child leaves no finish
// event.
Status write_layout(Object* self, ClassRecord*, const ScriptCall& call, Object* attributes, const void*) {
  AttributeItem kind = item_of(attr::layout_kind, ty::i32);
  Status s = stg_add_text_attributes(self, call, attributes, kLayoutTexts, kLayoutFlags, std::span(&kind, 1));
  if (failed(s)) return s;
  Object* children = layout_data(self)->children;
  if (stg_count(children) == 0) return 0;
  // There are 15 names, so kinds 0 to 14 give an element: kind 3 writes the start of
  // StatLayoutOverlay, the children, then its finish. Kind 15, -1 or a kind that could not be read
  // goes without a name and writes only the children.
  const bool named = kind.status == 0 && kind.v.i32 >= 0 && kind.v.i32 < static_cast<int32_t>(std::size(kKindNames));
  const std::string_view name = named ? kKindNames[kind.v.i32] : std::string_view();
  if (named && failed(s = stg_event(call, name, StgEvent::start, attributes))) return s;
  if (failed(s = stg_write_children(call, children))) return s;
  return named ? stg_event(call, name, StgEvent::finish, nullptr) : 0;
}

Status layout_script(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return stg_script_element(self, context, count, items, write_layout);
}
}  // namespace

Status stglyot(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, layout_new, Bind::class_method},
      {sel::delete_, layout_delete, Bind::instance},
      {sel::persist_yourself, layout_persist, Bind::instance},
      {sel::restore_yourself, layout_restore, Bind::instance},
      {sel::add_child, layout_add_child, Bind::instance},
      {sel::script_out, layout_script, Bind::instance},
  };
  // The object's own data is a LayoutData, which layout_new fills and the other methods read; the
  // parent named here is the class that new and delete pass the call on to.
  return setup_class(request,
                     {"TEMPLATE", "STGLAYOUT", "TEMPLATE.STGCOMPONENT", kStatGraphModules, kAttributes,
                      static_cast<int32_t>(sizeof(LayoutData)), 1},
                     kMethods);
}
