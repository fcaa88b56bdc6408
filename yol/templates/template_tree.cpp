// TEMPLATE.TREE: a tree-view template. It adds one flag and its view class
// name to the base element, and no stream section of its own.
#include "yol/core/setups.h"
#include "yol/templates/template_kinds.h"

namespace {
Status tree_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return kind_new(self, context, count, items, [](Object* tree, Status) { return kind_set_view(tree, "TREE_VIEW"); });
}

constexpr KindFlag kFlags[] = {{634, 60}};
constexpr auto kAttributes = kind_flag_declarations(kFlags);

}  // namespace

Status yolttre(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, tree_new, Bind::class_method},
      {sel::parse, nullptr, Bind::declared, 1},
  };
  return setup_class(request,
      {"TEMPLATE", "TREE", "TEMPLATE.TEMPLATE", kTemplateKindModules, kAttributes, sizeof(TemplateData), 1}, kMethods);
}
