// Base action kind 8: DYNAMIC, MVAR (MACROVAR) and NMVAR (NMACROVAR) name
// declarations, each name with an optional label. The declarations are kept
// in the template (newest first) and entered into the parse's dictionary.
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/template_element.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
constexpr int16_t kLabel = 4;
constexpr int32_t kKinds[3] = {varkind::dynamic, varkind::mvar, varkind::nmvar};

Declarations* declarations(Object* self) {
  TemplateData* d = template_data(self);
  if (!d->declarations)
    d->declarations = static_cast<Declarations*>(pool_alloc(self->pool, sizeof(Declarations), poolflag::zero));
  return d->declarations;
}

Status declare(const SemanticCall& c, CompileScratch* scratch, int32_t list) {
  const std::string& name = c.tokens()->current().text;
  const int32_t kind = dictionary_kind(c.dictionary, name);
  if (kind != 0 && kind != kKinds[list]) {
    scratch->option_id = kRejectedOption;
    xpmlog(kTemplateMessages, 29, {"2", name});
    return st::reported;
  }
  scratch->option_id = list + 1;
  if (kind == kKinds[list]) return 0;  // declared again with the same kind
  Declarations* decl = declarations(c.self);
  auto* cell = decl ? static_cast<DeclarationCell*>(pool_alloc(c.self->pool, sizeof(DeclarationCell), poolflag::zero))
                    : nullptr;
  if (!cell) return st::out_of_memory;
  cell->name = text_handle(c.self, name);
  Status s = cell->name ? dictionary_add(c.dictionary, name, kKinds[list], nullptr) : st::out_of_memory;
  if (failed(s)) {
    pool_free(c.self->pool, cell);
    return s;
  }
  cell->next = decl->lists[list];
  decl->lists[list] = cell;
  return 0;
}

Status label(const SemanticCall& c, const CompileScratch* scratch) {
  const int32_t list = scratch->option_id - 1;
  Declarations* decl = template_data(c.self)->declarations;
  if (list < 0 || list > 2 || !decl || !decl->lists[list]) return 0;  // after a rejected declaration
  StringHandle h = text_handle(c.self, c.tokens()->current().text);
  if (!h) return st::out_of_memory;
  decl->lists[list]->text = h;
  return 0;
}
}  // namespace

Status declaration_action(const SemanticCall& c) {
  CompileScratch* scratch = scratch_of(c.self);
  if (!scratch) return st::out_of_memory;
  const int16_t which = c.arg(1);
  if (which == kLabel) return label(c, scratch);
  if (which < 1 || which > 3) return 0;
  return declare(c, scratch, which - 1);
}

}  // namespace yolm
