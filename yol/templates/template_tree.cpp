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

const MethodDeclaration kClassMethods[] = {{sel::new_, 0, 0}};
const MethodDeclaration kInstanceMethods[] = {{sel::parse, 0, 1}};
}  // namespace

Status yolttre(ClassRequest* request) {
  return setup_class(request,
                     {"TEMPLATE", "TREE", "TEMPLATE.TEMPLATE", kTemplateKindModules, kClassMethods,
                      kInstanceMethods, kAttributes, sizeof(TemplateData), 1},
                     {{sel::new_, tree_new, 0}});
}
