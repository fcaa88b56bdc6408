// TEMPLATE.STGAXIS: one axis of a layout cell (X, X2, Y, Y2, Z or Z2), written
// as one complete "StatAxis" element with the common attributes, its kind,
// label, display, ticks, scale, thresholds and tick-value text. Its options
// live in the template's attribute store; it stores nothing of its own.
#include <iterator>
#include <string_view>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stgstore.h"
#include "host/classes/methods.h"

namespace {
// Indexed by the stored kind, so the order is fixed: 0 is X, 3 is Y2, 5 is Z2.
constexpr std::string_view kKinds[] = {"X", "X2", "Y", "Y2", "Z", "Z2"};

// Its bit number is part of every stored graph template.
constexpr FlagAttribute kFlags[] = {{attr::axis_integer, 87, "integer"}};
constexpr auto kAttributes = stg_flag_declarations(kFlags);

constexpr OptionAttribute kOptions[] = {
    {attr::label, Conv::label, "label"},
    {attr::plot_display, Conv::text, "display"},
    {attr::ticks, Conv::text, "ticks"},
    {attr::tickdisplay, Conv::text, "tickdisplay"},
    {attr::ticklabeling, Conv::text, "ticklabeling"},
    {attr::plot_scale, Conv::text, "scale"},
    {attr::thresholdmin, Conv::text, "thresholdmin"},
    {attr::thresholdmax, Conv::text, "thresholdmax"},
    {attr::valuefont, Conv::text, "valuefont"},
    {attr::valuefontweight, Conv::text, "valuefontweight"},
    {attr::valuefontstyle, Conv::text, "valuefontstyle"},
    {attr::valuefontfamily, Conv::text, "valuefontfamily"},
    {attr::valuefontsize, Conv::text, "valuefontsize"},
    {attr::valueformat, Conv::text, "valueformat"},
};

// The parent's call comes first because it makes the object and leaves it in item 0; self is not
// the new axis. If that call fails or gives no object, its status is returned and nothing is kept.
Status axis_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  // The kind passed at creation is kept on the object here, and write_axis asks for it again when
  // the axis is written.
  s = stg_keep_creation_items(o, count, items, {attr::stg_kind, attr::noaxis});
  trace.exit();
  return stg_new_done(s, items);
}

Status axis_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  {
    // The guard has a block of its own so that the trace ends while the object still exists,
    // before the parent's delete runs.
    TraceGuard trace(self, context, selector);
  }
  call_fixed(self, context->parent, sel::delete_, count, items);
  return 0;
}

// Gathers everything into the attribute collection first and sends the event last, because the
// element goes out complete in a single event. A failure at any step returns before the event, so
// no partial axis is sent.
Status write_axis(Object* self, ClassRecord*, const ScriptCall& call, Object* attributes, const void*) {
  const ValueContext c = stg_element_context(call);
  uint8_t flags[kFlagAreaSize] = {};
  AttributeItem asked[2] = {item_of(attr::stg_kind, ty::i32), item_of(attr::axisobj, ty::i32)};
  // One export answers both asked items and fills the flag area; the option and flag steps below
  // read that area, so it has to come before them.
  Status s = stg_export(self, c, asked, flags);
  if (failed(s)) return s;
  // An axis without a kind becomes -1, and the range test then keeps it away from the table. Kind
  // 1 writes type "X2"; -1 or 6 writes no type, and the axis is still sent.
  const int32_t kind = asked[0].status == 0 ? item_int(asked[0]) : -1;
  if (kind >= 0 && kind < static_cast<int32_t>(std::size(kKinds)) &&
      failed(s = stg_add_attribute(attributes, "type", kKinds[kind])))
    return s;
  // Written only when present and not 0; there is no "false" form.
  if (asked[1].status == 0 && item_int(asked[1]) != 0 && failed(s = stg_add_attribute(attributes, "axisobj", "true")))
    return s;
  if (failed(s = stg_add_options(self, c, attributes, kOptions, flags))) return s;
  if (failed(s = stg_add_flags(self, flags, attributes, kFlags))) return s;
  return stg_event(call, "StatAxis", StgEvent::complete, attributes);
}

// Passes write_axis as the callback that does the axis's own part of the element.
Status axis_script(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return stg_script_element(self, context, count, items, write_axis);
}
}  // namespace

Status stgaxis(ClassRequest* request) {
  // Creation is bound to the class because no axis exists yet; the other two run on an existing
  // axis.
  static constexpr Method kMethods[] = {
      {sel::new_, axis_new, Bind::class_method},
      {sel::script_out, axis_script, Bind::instance},
      {sel::delete_, axis_delete, Bind::instance},
  };
  return setup_class(request,
                     {"TEMPLATE", "STGAXIS", "TEMPLATE.STGCOMPONENT", kStatGraphModules, kAttributes,
                      static_cast<int32_t>(sizeof(TemplateData)), 1},
                     kMethods);
}
