// Base action kinds 5 and 12: an inline style ("[ ... ]" or "{ ... }" after a
// style name) and the conditional lists (TRANSLATE ... INTO, CELLSTYLE ... AS).
// The style's own compiler (`parse_over`) reads an inline style.
#include "host/parsing/expressions.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
// The style the inline text makes: its own class's `parse_over` reads it up to
// the closing text, with formats and references allowed and the
// definition's variables known.
Status read_inline_style(const SemanticCall& c, CompileScratch* scratch, bool square) {
  AttributeItem extra[3] = {item_ptr(attr::pool, c.self->pool), item_obj(attr::string_manager, string_manager_of(c.self)),
                            item_i32(attr::self_inherit, 1)};
  Object* style = nullptr;
  Status s = host_new_inst("TEMPLATE", "style", &style, nullptr, 3, extra);
  if (failed(s) || !style) return failed(s) ? s : st::out_of_memory;
  AttributeItem over[5] = {item_ptr(attr::positional, c.tokens()), item_text(attr::positional, square ? "]" : "}"),
                           item_i32(attr::positional, 1), item_i32(attr::positional, 1),
                           item_obj(attr::positional, c.dictionary)};
  if (failed(s = send(style, sel::parse_over, std::span(over)))) {
    host_delete(style);
    c.control->state = parse_state::failed;  // the definition is not stored
    return st::reported;
  }
  if ((item_int(over[2]) || item_int(over[3])) && failed(s = send(style, sel::set_attrs, item_i32(attr::value_styled, 1)))) {
    host_delete(style);
    return s;
  }
  scratch->inline_style = style;
  return 0;
}

// A condition or value of a TRANSLATE or CELLSTYLE item: compiled from the
// token after the keyword or comma, its names resolved against the
// definition's variables, and printed when trees are traced.
Status read_expression(const SemanticCall& c, CompileScratch* scratch, ExprNode*& slot) {
  const bool translate = scratch->list == &template_data(c.self)->first_list;
  const char* word = translate ? "TRANSLATE" : "CELLSTYLE";
  ExprNode* tree = nullptr;
  if (failed(xowrprsf(c.self->pool, c.tokens(), &tree))) return st::make(0x80045816u);
  if (Status s = resolve_names(c.self, tree, c.dictionary, word); failed(s)) {
    xowrfret(tree);
    return s;
  }
  if (scratch->trace_trees || yolv::zbugi(translate ? "translate" : "cellstyle")) xowrtrep(tree);
  xowrfret(slot);  // a second condition or value of the same item replaces the first
  slot = tree;
  return 0;
}

enum : int16_t { list_start = 0, list_condition = 1, list_value = 2, list_append = 3, list_as = 4, list_inline = 5 };

}  // namespace

Status inline_style_action(const SemanticCall& c) {
  CompileScratch* scratch = scratch_of(c.self);
  if (!scratch) return st::out_of_memory;
  if (c.arg(0) == 1) return read_inline_style(c, scratch, c.arg(1) == 1);
  // The end: a CELLSTYLE item takes the style when the item is appended.
  if (scratch->inline_follows || !scratch->inline_style) return 0;
  Object* style = scratch->inline_style;
  scratch->inline_style = nullptr;
  return send(c.self, sel::set_attrs, item_obj(attr::style_object, style));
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
    case list_value: return read_expression(c, scratch, c.arg(0) == list_condition ? pending.condition : pending.value);
    case list_as: pending.as = text_handle(c.self, c.tokens()->current().text); return 0;
    case list_inline: scratch->inline_follows = true; return 0;
    case list_append: {
      const PendingItem item = pending;
      Object* style = scratch->inline_style;
      pending = PendingItem{};
      scratch->inline_style = nullptr;
      scratch->inline_follows = false;
      if (!list || (!item.value && !item.as && !style)) return 0;
      return yolv::yolsetf(list, c.self->pool, item.condition, item.value, item.as, style);
    }
    default: return 0;
  }
}

}  // namespace yolm
