// The plot family's shared methods: see stgplot.h.
#include "destinations/statgraph/stgplot.h"

#include "host/core/log.h"

namespace {
// Both numbers index the template's flag bits, and the same number is used on the set mask and on
// the exported values.
constexpr int16_t kLinesBit = 90;
constexpr int16_t kFillBit = 84;

// "lines": "true" when set on; "false" when set off on a filled plot; else
// nothing, so an unfilled plot never loses its outline.
Status add_lines(Object* self, const uint8_t* flags, Object* attributes) {
  // The mark that the option was given comes from the element's own set mask, its value from
  // `flags`, so a bit that was never set is told apart from one set to off.
  if (!flag_bit(template_data(self)->set_mask, kLinesBit)) return 0;
  if (flag_bit(flags, kLinesBit)) return stg_add_attribute(attributes, "lines", "true");
  if (flag_bit(flags, kFillBit)) return stg_add_attribute(attributes, "lines", "false");
  return 0;
}

Status write_plot(Object* self, ClassRecord* context, const ScriptCall& call, Object* attributes, const void* extra) {
  const PlotSpec& spec = *static_cast<const PlotSpec*>(extra);
  Status s = 0;
  // The parent expects class-chain order, so items 3 and 4 trade places and the attribute
  // collection goes along as a sixth item for the error-bar attributes.
  AttributeItem chain[kScriptItems + 1] = {call.items[0], call.items[1], call.items[2],
                                           call.items[4], call.items[3], item_obj(attr::positional, attributes)};
  if (spec.error_bars && failed(s = send_to(self, context->parent, sel::add_xy_error_attrs, chain))) return s;
  ValueContext c = stg_element_context(call);
  c.pool = self->pool;
  // Filled by the export inside stg_add_options and read by stg_add_flags and add_lines, so the
  // options must go first.
  uint8_t flags[kFlagAreaSize] = {};
  if (!spec.options.empty() || spec.lines_flag) {
    if (failed(s = stg_add_options(self, c, attributes, spec.options, flags))) return s;
    if (failed(s = stg_add_flags(self, flags, attributes, spec.flags))) return s;
    if (spec.lines_flag && failed(s = add_lines(self, flags, attributes))) return s;
  }
  // The start event carries what has been collected so far, error bars included; an attribute
  // added after it would miss the element.
  if (failed(s = stg_event(call, spec.element, StgEvent::start, attributes))) return s;
  // The parent gets a copy, because `call` is needed unchanged for the finish event.
  std::array<AttributeItem, kScriptItems> items = call.items;
  if (failed(s = send_to(self, context->parent, sel::script_out_children, std::span<AttributeItem>(items)))) return s;
  if (failed(s = stg_event(call, spec.element, StgEvent::finish, attributes))) return s;
  // Leaves nothing of this plot in the collection; a failure above returns before this point.
  return send(attributes, sel::remove_all);
}
}  // namespace

Status stg_plot_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items) {
  if (count < 1 || !items) return st::too_few_items;
  items[0].type = ty::object;
  // The parent answers the new object in items[0], so the trace can only open after this call.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  TraceGuard trace(items[0].v.obj, context, selector);
  return s;
}

Status stg_plot_delete(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, const PlotSpec& spec) {
  {
    // The inner scope ends the trace before the parent's delete, while `self` still exists.
    TraceGuard trace(self, context, sel::delete_);
  }
  const Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  if (!spec.delete_answers_parent) return 0;
  return stg_reported(s);
}

Status stg_plot_script(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, const PlotSpec& spec) {
  return stg_script_element(self, context, count, items, write_plot, &spec);
}

Status stg_plot_class(ClassRequest* request, const PlotSpec& spec, std::span<const Method> methods) {
  // The instance size is that of Graph2DData: a plot of this family has no storage of its own.
  return setup_class(request,
                     {"TEMPLATE", spec.class_name, "TEMPLATE.STGGRAPH2D", kStatGraphModules, spec.declared,
                      static_cast<int32_t>(sizeof(Graph2DData)), 1},
                     methods);
}
