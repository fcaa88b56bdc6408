// What the plot classes share: each is a class under TEMPLATE.STGGRAPH2D
// with three methods (`new`, `delete`, `scriptOut`) and differs from the
// others only in its element name, the options it reads beyond the base's,
// the flags it declares and writes, and whether it writes error bars. Each
// plot's file gives its PlotSpec and calls stg_plot_setup with it.
#pragma once
#include <span>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stgoption.h"
#include "host/classes/methods.h"

struct PlotSpec {
  const char* class_name;    // "STGBANDPLOT"
  const char* element;       // "StatBand"
  bool error_bars;           // the base's error-bar attributes are written
  bool delete_answers_parent;  // else `delete` answers 0 whatever the parent answers
  bool lines_flag;           // "lines" (bit 90) written after the flags, by the fill rule
  std::span<const OptionAttribute> options;
  std::span<const FlagAttribute> flags;  // written after the options, in this order
  std::span<const AttributeDeclaration> declared;
};

Status stg_plot_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items);
Status stg_plot_delete(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, const PlotSpec& spec);
// The element with the base's attributes, the plot's own, its children.
Status stg_plot_script(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, const PlotSpec& spec);
Status stg_plot_class(ClassRequest* request, const PlotSpec& spec, std::span<const Method> methods);

template <const PlotSpec& Spec>
Status stg_plot_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_,
       [](Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
         return stg_plot_new(self, context, selector, count, items);
       },
       Bind::class_method},
      {sel::script_out,
       [](Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
         return stg_plot_script(self, context, count, items, Spec);
       },
       Bind::instance},
      {sel::delete_,
       [](Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
         return stg_plot_delete(self, context, count, items, Spec);
       },
       Bind::instance},
  };
  return stg_plot_class(request, Spec, kMethods);
}
