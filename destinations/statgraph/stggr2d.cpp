// TEMPLATE.STGGRAPH2D: the base of every plot. It writes the options all
// plots share (variables, group, legend label, line, fill and marker looks,
// data tips, axis offsets and bounds, curve and data labels, five switches)
// and the error bars, into the attribute collection its plot class gives it;
// it sends no event of its own. It keeps the elements nested in the plot.
//
// Stored after the template part: 3366, the children, the data-tip names,
// the second name list, 614.
#include <iterator>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stgstore.h"
#include "host/classes/methods.h"

namespace {
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::break_lines, 80, "break"}, {attr::plot_flag_79, 79, ""}, {attr::dataselectable, 107, "dataselectable"},
    {attr::extreme, 83, "extreme"},   {attr::fill, 84, "fill"},     {attr::join, 89, "join"},
    {attr::markers, 92, "markers"},
};
// Declares all seven flags of kDeclared, while graph2d_script writes only the five in kWritten. A
// flag present in both tables must carry the same bit number in each, for example 84 for fill.
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
// The flags this level writes, in the order written.
constexpr FlagAttribute kWritten[] = {
    {attr::dataselectable, 107, "dataselectable"}, {attr::fill, 84, "fill"}, {attr::break_lines, 80, "break"},
    {attr::extreme, 83, "extreme"}, {attr::markers, 92, "markers"},
};

// The conversion in each row tells stg_add_options how to treat the value. The four bound rows
// carry two keywords, such as xmin and xminvar, because a bound can be a plain value or a column.
// The error bars are kept out of this table since they are written on a separate request.
constexpr OptionAttribute kOptions[] = {
    {attr::name, Conv::text, "name"},
    {attr::xvar, Conv::column, "xvar"},
    {attr::yvar, Conv::column, "yvar"},
    {attr::zvar, Conv::column, "zvar"},
    {attr::groupvar, Conv::column, "groupvar"},
    {attr::groupindex, Conv::column, "groupindex"},
    {attr::legendlabel, Conv::label, "legendlabel"},
    {attr::fillcolor, Conv::style, "fillcolor"},
    {attr::linecolor, Conv::style, "linecolor"},
    {attr::linepattern, Conv::style, "linepattern"},
    {attr::linethickness, Conv::style, "linethickness"},
    {attr::markercolor, Conv::style, "markercolor"},
    {attr::markersymbol, Conv::style, "markersymbol"},
    {attr::markersize, Conv::style, "markersize"},
    {attr::markercolorvar, Conv::column, "markercolorvar"},
    {attr::markersymbolvar, Conv::column, "markersymbolvar"},
    {attr::noaxis, Conv::noaxis, "noaxis"},
    {attr::datatransparency, Conv::text, "datatransparency"},
    {attr::labeltransparency, Conv::text, "labeltransparency"},
    {attr::walltransparency, Conv::text, "walltransparency"},
    {attr::gridtransparency, Conv::text, "gridtransparency"},
    {attr::plot_sort, Conv::text, "sort"},
    {attr::tip_names, Conv::tips, "tip"},
    {attr::xoffsetmin, Conv::text, "xoffsetmin"},
    {attr::xoffsetmax, Conv::text, "xoffsetmax"},
    {attr::x2offsetmin, Conv::text, "x2offsetmin"},
    {attr::x2offsetmax, Conv::text, "x2offsetmax"},
    {attr::yoffsetmin, Conv::text, "yoffsetmin"},
    {attr::yoffsetmax, Conv::text, "yoffsetmax"},
    {attr::y2offsetmin, Conv::text, "y2offsetmin"},
    {attr::y2offsetmax, Conv::text, "y2offsetmax"},
    {attr::zoffsetmin, Conv::text, "zoffsetmin"},
    {attr::zoffsetmax, Conv::text, "zoffsetmax"},
    {attr::z2offsetmin, Conv::text, "z2offsetmin"},
    {attr::z2offsetmax, Conv::text, "z2offsetmax"},
    {attr::xaxis, Conv::text, "xaxis"},
    {attr::yaxis, Conv::text, "yaxis"},
    {attr::xmin, Conv::bound, "xmin", "xminvar"},
    {attr::xmax, Conv::bound, "xmax", "xmaxvar"},
    {attr::ymin, Conv::bound, "ymin", "yminvar"},
    {attr::ymax, Conv::bound, "ymax", "ymaxvar"},
    {attr::curvelabel, Conv::label, "curvelabel"},
    {attr::curvelabelfont, Conv::style, "curvelabelfont"},
    {attr::curvelabelfontweight, Conv::style, "curvelabelfontweight"},
    {attr::curvelabelfontstyle, Conv::style, "curvelabelfontstyle"},
    {attr::curvelabelfontfamily, Conv::style, "curvelabelfontfamily"},
    {attr::curvelabelfontsize, Conv::style, "curvelabelfontsize"},
    {attr::curvelabelcolor, Conv::style, "curvelabelcolor"},
    {attr::curvelabelformat, Conv::text, "curvelabelformat"},
    {attr::curvelabelposition, Conv::text, "curvelabelposition"},
    {attr::curvelabelhalign, Conv::text, "curvelabelhalign"},
    {attr::curvelabelvalign, Conv::text, "curvelabelvalign"},
    {attr::datalabelvar, Conv::column, "datalabelvar"},
    {attr::datalabelfont, Conv::style, "datalabelfont"},
    {attr::datalabelfontweight, Conv::style, "datalabelfontweight"},
    {attr::datalabelfontstyle, Conv::style, "datalabelfontstyle"},
    {attr::datalabelfontfamily, Conv::style, "datalabelfontfamily"},
    {attr::datalabelfontsize, Conv::style, "datalabelfontsize"},
    {attr::datalabelcolor, Conv::style, "datalabelcolor"},
    {attr::datalabelformat, Conv::text, "datalabelformat"},
};
// Adding or removing a row stops the build until this count is changed as well, so the table
// cannot change size unnoticed.
static_assert(std::size(kOptions) == 60);

// Used only by graph2d_error_bars. The upper and lower limits are always columns, while color,
// pattern and thickness carry a second keyword for the case where a column supplies them.
constexpr OptionAttribute kErrorBars[] = {
    {attr::xerrorupper, Conv::column, "xerroruppervar"},
    {attr::xerrorlower, Conv::column, "xerrorlowervar"},
    {attr::xerrorcolor, Conv::var_or_style, "xerrorcolor", "xerrorcolorvar"},
    {attr::xerrorpattern, Conv::var_or_style, "xerrorpattern", "xerrorpatternvar"},
    {attr::xerrorthickness, Conv::var_or_style, "xerrorthickness", "xerrorthicknessvar"},
    {attr::yerrorupper, Conv::column, "yerroruppervar"},
    {attr::yerrorlower, Conv::column, "yerrorlowervar"},
    {attr::yerrorcolor, Conv::var_or_style, "yerrorcolor", "yerrorcolorvar"},
    {attr::yerrorpattern, Conv::var_or_style, "yerrorpattern", "yerrorpatternvar"},
    {attr::yerrorthickness, Conv::var_or_style, "yerrorthickness", "yerrorthicknessvar"},
};

// Runs as a class method, so the new object is not self: it is in the first item once the parent
// has run. This level then adds its creation items and its three lists, each step only if the one
// before it succeeded.
Status graph2d_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  // The parent must come first, because there is no object to set up before it returns.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  // Without an object there is nothing to fill in or undo here, so the parent's status goes back
  // unchanged.
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  s = stg_keep_creation_items(o, count, items, {attr::plot_kind, attr::noaxis});
  Graph2DData* d = graph2d_data(o);
  // The other methods hand these three lists on without testing them for null, so creation counts
  // as successful only when all three were made.
  if (!failed(s)) s = stg_new_owned_list(o, &d->children, attr::element_children);
  if (!failed(s)) s = stg_new_owned_list(o, &d->tips, attr::tip_names);
  if (!failed(s)) s = stg_new_owned_list(o, &d->second_names, attr::second_names);
  // Closed by hand so that stg_new_done runs outside the trace of this object.
  trace.exit();
  return stg_new_done(s, items);
}

// The slot is cleared before the list is deleted, so the field never points at a deleted list,
// even when the deletion fails. A second call finds null and returns 0.
Status delete_list(Object** slot) {
  Object* list = *slot;
  *slot = nullptr;
  return list ? host_delete(list) : 0;
}

// Releases what this level owns before the parent deletes the rest, the reverse of the order in
// graph2d_new.
Status graph2d_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  Status s = 0;
  {
    // The inner block ends the trace while self still exists; the parent's delete follows after
    // it.
    TraceGuard trace(self, context, selector);
    Graph2DData* d = graph2d_data(self);
    // All three deletions are attempted even if an early one fails. The status kept is the first
    // failure in the order children, tips, second names.
    s = stg_delete_elements(&d->children);
    const Status tips = delete_list(&d->tips);
    const Status second = delete_list(&d->second_names);
    if (!failed(s)) s = failed(tips) ? tips : second;
  }
  // On a failure the parent's delete is not called, so the object itself remains, with its two
  // name lists already cleared.
  if (failed(s)) return stg_reported(s);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status graph2d_add_child(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  // The list filled here is the one graph2d_children writes out, graph2d_persist stores and
  // graph2d_delete empties.
  return stg_reported(stg_add_element(graph2d_data(self)->children, count, items));
}

Status graph2d_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Graph2DData* d = graph2d_data(self);
  // The tag and the order of the lists are the stored layout of this level. graph2d_restore must
  // name the same three in the same order, or data-tip names would come back as children or second
  // names.
  return stg_reported(stg_persist_level(self, context, count, items, tag::stg_children,
                                        {d->children, d->tips, d->second_names}));
}

Status graph2d_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Graph2DData* d = graph2d_data(self);
  // The lists handed over are those the object already holds, so it must have been through
  // graph2d_new before it can be restored.
  return stg_reported(stg_restore_level(self, context, count, items, tag::stg_children,
                                        {d->children, d->tips, d->second_names}));
}

// 3365 in class-chain order: the common attributes, then the plot's.
Status graph2d_script(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  // A call without an attribute collection is refused before the parent runs, so nothing is
  // written in part for that reason.
  if (!stg_script_call(count, items, &call) || !call.attributes) return stg_reported(st::too_few_items);
  // The parent receives the same items and adds its attributes to the collection first; writing
  // ours before this call would change the order of the script.
  Status s = send_to(self, context->parent, sel::script_out, std::span<AttributeItem>(items, static_cast<size_t>(count)));
  if (failed(s)) return stg_reported(s);
  ValueContext c = stg_chain_context(call);
  // Replaces the pool taken from the call with the object's own before any value is converted.
  c.pool = self->pool;
  // Starts as all zeros and is shared by the next two calls: stg_add_options receives it first,
  // then stg_add_flags uses it to write the switches. The two calls cannot be swapped.
  uint8_t flags[kFlagAreaSize] = {};
  s = stg_add_options(self, c, call.attributes, kOptions, flags);
  if (!failed(s)) s = stg_add_flags(self, flags, call.attributes, kWritten);
  return stg_reported(s);
}

// Has its own selector and does not call the parent, so error bars reach the collection only when
// add_xy_error_attrs is sent; the ordinary script_out leaves them out.
Status graph2d_error_bars(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  if (!stg_script_call(count, items, &call) || !call.attributes) return stg_reported(st::too_few_items);
  ValueContext c = stg_chain_context(call);
  c.pool = self->pool;
  // Needed for the call to stg_add_options but not used afterwards, as this method writes no
  // switches.
  uint8_t flags[kFlagAreaSize] = {};
  return stg_reported(stg_add_options(self, c, call.attributes, kErrorBars, flags));
}

Status graph2d_children(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  // Unlike the two methods above, this one does not ask for an attribute collection, because
  // nested elements are written as statements of their own.
  if (!stg_script_call(count, items, &call)) return stg_reported(st::too_few_items);
  return stg_reported(stg_write_children(call, graph2d_data(self)->children));
}
}  // namespace

Status stggr2d(ClassRequest* request) {
  // Creation is bound to the class because no instance exists yet; the other seven methods work on
  // an instance. The table is static, so it stays valid after setup returns.
  static constexpr Method kMethods[] = {
      {sel::new_, graph2d_new, Bind::class_method},
      {sel::delete_, graph2d_delete, Bind::instance},
      {sel::persist_yourself, graph2d_persist, Bind::instance},
      {sel::restore_yourself, graph2d_restore, Bind::instance},
      {sel::add_child, graph2d_add_child, Bind::instance},
      {sel::script_out, graph2d_script, Bind::instance},
      {sel::script_out_children, graph2d_children, Bind::instance},
      {sel::add_xy_error_attrs, graph2d_error_bars, Bind::instance},
  };
  // The parent named here is the one reached through context->parent in the methods above. The
  // size of Graph2DData is passed along as the instance data of this level, so it follows the
  // structure when fields are added.
  return setup_class(request,
                     {"TEMPLATE", "STGGRAPH2D", "TEMPLATE.STGCOMPONENT", kStatGraphModules, kAttributes,
                      static_cast<int32_t>(sizeof(Graph2DData)), 1},
                     kMethods);
}
