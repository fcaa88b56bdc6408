// TEMPLATE.STGLEGEND: a legend, written as "StatDiscreteLegend" (kind 0) or
// "StatGradientLegend" (any other kind) with the plots it names, its layout
// and its title. The kind given at creation is kept (attribute 103) and
// stored with the template. The legend's children are written inside its
// element, after its own attributes; a legend without children is one
// complete element.
//
// Stored after the template part: 3366, the children, 614.
#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stgstore.h"
#include "host/classes/methods.h"

namespace {
// Its bit number is part of every stored graph template.
constexpr FlagAttribute kFlags[] = {{attr::titleborder, 94, "titleborder"}};
constexpr auto kAttributes = stg_flag_declarations(kFlags);

constexpr OptionAttribute kOptions[] = {
    {attr::legend_graphname, Conv::text, "graphname"},
    {attr::legend_across, Conv::text, "across"},
    {attr::legend_down, Conv::text, "down"},
    {attr::legend_order, Conv::text, "order"},
    {attr::label_count, Conv::text, "labelCount"},
    {attr::label_count_hint, Conv::text, "labelCountHint"},
    {attr::legend_title, Conv::label, "title"},
    {attr::titlebordercolor, Conv::style, "titlebordercolor"},
    {attr::titleborderpattern, Conv::style, "titleborderpattern"},
    {attr::titleborderthickness, Conv::style, "titleborderthickness"},
};

Status write_legend(Object* self, ClassRecord*, const ScriptCall& call, Object* attributes, const void*) {
  const ValueContext c = stg_element_context(call);
  uint8_t flags[kFlagAreaSize] = {};
  Status s = stg_add_options(self, c, attributes, kOptions, flags);
  if (failed(s) || failed(s = stg_add_flags(self, flags, attributes, kFlags))) return s;
  AttributeItem kind = item_of(attr::stg_kind, ty::i32);
  if (failed(s = stg_export(self, c, std::span(&kind, 1), flags))) return s;
  const std::string_view name =
      kind.status == 0 && item_int(kind) == 0 ? "StatDiscreteLegend" : "StatGradientLegend";
  Object* children = children_data(self)->children;
  if (stg_count(children) == 0) return stg_event(call, name, StgEvent::complete, attributes);
  if (failed(s = stg_event(call, name, StgEvent::start, attributes))) return s;
  if (failed(s = send(attributes, sel::remove_all))) return s;
  if (failed(s = stg_write_children(call, children))) return s;
  return stg_event(call, name, StgEvent::finish, nullptr);
}

Status legend_script(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return stg_script_element(self, context, count, items, write_legend);
}
}  // namespace

Status stglgnd(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, stg_kind_children_new, Bind::class_method},
      {sel::delete_, stg_children_delete, Bind::instance},
      {sel::add_child, stg_children_add, Bind::instance},
      {sel::restore_yourself, stg_children_restore, Bind::instance},
      {sel::persist_yourself, stg_children_persist, Bind::instance},
      {sel::script_out, legend_script, Bind::instance},
  };
  return setup_class(request,
                     {"TEMPLATE", "STGLEGEND", "TEMPLATE.STGCOMPONENT", kStatGraphModules, kAttributes,
                      static_cast<int32_t>(sizeof(ChildrenData)), 1},
                     kMethods);
}
