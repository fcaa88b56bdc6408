// Base action kinds 5 and 12: an inline style ("[ ... ]" or "{ ... }" after a
// style name) and the conditional lists (TRANSLATE ... INTO, CELLSTYLE ... AS).
// The style's own compiler reads an inline style; until it is part of this
// module the statement fails, naming what it could not read.
#include "host/expressions.h"
#include "host/log.h"
#include "host/methods.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
// Reads up to and with the closing text, nesting counted.
void skip_inline_style(Tokenizer* t, const char* open, const char* close) {
  int32_t depth = 1;
  for (const Token* next = xttknx(t, 1); next && next->kind != TokenKind::end; next = xttknx(t, 1)) {
    if (next->is_special(";")) return;
    if (next->is_special(open)) ++depth;
    if (next->is_special(close) && --depth == 0) {
      xttknx(t, 0);
      return;
    }
    xttknx(t, 0);
  }
}

enum : int16_t { list_start = 0, list_condition = 1, list_value = 2, list_append = 3, list_as = 4, list_inline = 5 };

}  // namespace

Status inline_style_action(const SemanticCall& c) {
  if (c.arg(0) != 1) return 0;
  const bool square = c.arg(1) == 1;
  skip_inline_style(c.tokens(), square ? "[" : "{", square ? "]" : "}");
  host_log_error(std::string("An inline style (") + (square ? "[ ... ]" : "{ ... }") +
                 ") cannot be compiled yet; the statement is not used.");
  return st::reported;
}

Status conditional_action(const SemanticCall& c) {
  TemplateData* d = template_data(c.self);
  CompileScratch* scratch = scratch_of(c.self);
  if (!scratch) return st::out_of_memory;
  PendingItem& pending = scratch->pending;
  ConditionalList*& list = scratch->list;
  switch (c.arg(0)) {
    case list_start:
      list = c.arg(1) == 1 ? &d->first_list : &d->second_list;
      yolv::yoldelf(list, c.self->pool);
      pending = PendingItem{};
      return 0;
    case list_condition:
    case list_value: {
      ExprNode* tree = nullptr;
      Status s = xowrprsf(c.self->pool, c.tokens(), &tree);
      if (failed(s)) return st::make(0x80045816u);
      (c.arg(0) == list_condition ? pending.condition : pending.value) = tree;
      return 0;
    }
    case list_as: pending.as = text_handle(c.self, c.tokens()->current().text); return 0;
    case list_append: {
      const PendingItem item = pending;
      pending = PendingItem{};
      if (!list || (!item.value && !item.as)) return 0;
      return yolv::yolsetf(list, c.self->pool, item.condition, item.value, item.as, nullptr);
    }
    default: return 0;
  }
}

}  // namespace yolm
