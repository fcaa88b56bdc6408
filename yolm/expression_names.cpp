// The names of an expression compiled in a definition (COMPUTE AS, TRANSLATE,
// CELLSTYLE), resolved against the definition's variables by the main
// module's `resolve_tree`.
//
// The definition's dictionary is keyed by the upper-cased name, since names
// are matched without regard to case; `resolve_tree` looks a name up by the
// string handle of the name as written. So the variables the tree names are
// first entered, under those handles, into a scope made for the one call.
#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
struct ScopeFill {
  Object* self;
  Object* dictionary;
  Object* scope;
  Status status;
};

bool is_variable(int32_t kind) { return kind == varkind::dynamic || kind == varkind::mvar || kind == varkind::nmvar; }

Status enter_variable(ExprNode* node, void* arg) {
  auto* f = static_cast<ScopeFill*>(arg);
  if (node->name_length <= 0 || node->name_length > kExprNameMax) return 0;
  const std::string_view name(node->name, static_cast<size_t>(node->name_length));
  const int32_t kind = dictionary_kind(f->dictionary, name);
  if (!is_variable(kind)) return 0;
  AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_obj(static_cast<int16_t>(kind), nullptr)};
  items[0].v.ptr = text_handle(f->self, name);
  f->status = items[0].v.ptr ? send(f->scope, sel::add, std::span(items)) : st::out_of_memory;
  return failed(f->status) ? f->status : 0;
}
}  // namespace

Status resolve_names(Object* self, ExprNode* tree, Object* dictionary, const char* context_word) {
  if (!tree) return 0;
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  Object* scope = nullptr;
  Status s = host_new_inst("collection", "associativearray", &scope, &placement);
  if (failed(s) || !scope) return failed(s) ? s : st::out_of_memory;
  ScopeFill fill{self, dictionary, scope, 0};
  // The walk ends by refusing the names it left, as it must: only a failure
  // of our own counts here.
  xowrcusr(tree, enter_variable, &fill);
  s = fill.status;
  if (!failed(s)) s = yolv::resolve_tree(self, tree, string_manager_of(self), scope, context_word, 0);
  host_delete(scope);
  return s;
}

}  // namespace yolm
