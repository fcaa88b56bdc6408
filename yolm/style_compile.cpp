// TEMPLATE.STYLE, compile side: `parse` (522) reads the statements of a style
// definition, `parse_over` (1825) one inline override list into the receiving
// style, and `semantics` (262) carries out the style's actions (kinds 13 to
// 29), handing the others to the base.
#include <memory>
#include <new>

#include "host/core/keywords.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/style_compile.h"
#include "yolm/style_writer.h"

namespace yolm {
namespace {

// Turns the numbered actions of the two style grammars into style elements and their settings. A
// parse first clears the working record that the style keeps in its scratch; the engine's actions
// then come in through `semantics`, and each setting is started, filled by the value actions and
// stored. In a definition the settings go to the current element. While `over` is set they go to
// the style itself, and ids can be forbidden. A failed action marks the record, and later actions
// are skipped, except the one that ends an override list.
constexpr int32_t kElementExists = 205;
constexpr int32_t kNoSuchElement = 206;
constexpr int32_t kNotHere = 223;

// The first argument of a kind 29 action in the grammar text, so both must change together:
// `'REPLACE' %name @29(0, 1)` arrives as `arg(0)` 0 (`element_start`) and `arg(1)` 1
// (`by_replace`).
enum : int16_t { element_start = 0, element_label = 1, element_from = 2, attribute_start = 3, setting_end = 4,
                 override_end = 5 };
enum : int16_t { by_style = 0, by_replace = 1, by_edit = 2 };

Object* find_element(Object* style, StringHandle name) {
  AttributeItem ask[2] = {item_of(attr::positional, ty::handle), item_obj_out(attr::positional)};
  ask[0].v.ptr = name;
  if (failed(send(style, sel::export_obj, std::span(ask)))) return nullptr;
  return ask[1].type == ty::object ? ask[1].v.obj : nullptr;
}

// The element shares the pool and string manager of the style that holds it, and is named before
// it is attached under the same handle.
Status new_element(const SemanticCall& c, StringHandle name, Object** out) {
  AttributeItem extra[2] = {item_ptr(attr::pool, c.self->pool), item_obj(attr::string_manager, string_manager_of(c.self))};
  Status s = host_new_inst("TEMPLATE", "style", out, nullptr, 2, extra);
  if (failed(s) || !*out) return failed(s) ? s : st::out_of_memory;
  AttributeItem naming[2] = {item_of(attr::name, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
  naming[0].v.ptr = name;
  if (failed(s = send(*out, sel::set_attrs, std::span(naming)))) return s;
  AttributeItem attach[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, *out)};
  attach[0].v.ptr = name;
  return send(c.self, sel::set_obj, std::span(attach));
}

// STYLE, REPLACE or EDIT name: the element becomes the current one.
Status start_element(const SemanticCall& c, StyleCompileState* s) {
  const std::string name = s->taken.text;
  StringHandle handle = text_handle(c.self, name);
  if (!handle) return st::out_of_memory;
  s->element = find_element(c.self, handle);
  if (s->element) {
    xpmlog(kTemplateMessages, kElementExists, {name});
  } else if (c.arg(1) == by_edit) {
    xpmlog(kTemplateMessages, kNoSuchElement, {name});
    return st::reported;
  } else if (Status st = new_element(c, handle, &s->element); failed(st)) {
    s->element = nullptr;
    return st;
  }
  // Set on a found element as well as on a new one; the listing writes "replace" instead of
  // "style" for an element with this mark.
  if (c.arg(1) == by_replace) style_fields(s->element)->replacement = 1;
  return 0;
}

Status label(const SemanticCall& c, StyleCompileState* s) {
  if (!s->element) return 0;
  AttributeItem items[2] = {item_of(attr::notes, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
  items[0].v.ptr = text_handle(c.self, s->taken.text);
  return items[0].v.ptr ? send(s->element, sel::set_attrs, std::span(items)) : st::out_of_memory;
}

// Opens a setting by clearing whatever the last one left, since the value actions that follow only
// fill in parts of the record. A quoted name (argument 2) keeps id 0 and is known by its name
// handle; a keyword is reduced to its alias id.
Status attribute(const SemanticCall& c, StyleCompileState* s) {
  s->record = StyleAttribute{};
  s->words.clear();
  s->word_count = 0;
  s->dollar = false;
  s->ignore = false;
  const std::string& word = s->taken.text;
  if (c.arg(1) == 2) {
    s->record.name = text_handle(c.self, word);
    return s->record.name ? 0 : st::out_of_memory;
  }
  s->record.id = yolv::styalias(wobseli(word));
  if (s->record.id == 0) {
    host_log_warning("The style attribute " + word + " is not supported; the setting is not used.");
    s->ignore = true;
    return 0;
  }
  if (s->over) {
    for (int32_t id : s->over->forbidden) {
      if (id != s->record.id) continue;
      xpmlog(kTemplateMessages, kNotHere, {word});
      // Not a failure: the value is still parsed, so the list stays in step, and `end_setting`
      // drops it.
      s->ignore = true;
    }
  }
  return 0;
}

// The setting's value goes to the element, or to the style an override fills.
Status end_setting(const SemanticCall& c, StyleCompileState* s) {
  Object* into = s->over ? c.self : s->element;
  // Type 0 means that no value action built a value, so there is nothing to store.
  if (s->ignore || s->record.type == 0 || !into) return 0;
  AttributeItem one = item_ptr(attr::positional, &s->record);
  one.type = ty::v64;
  return send(into, sel::set_style, one);
}

Status statement_action(const SemanticCall& c, StyleCompileState* s) {
  switch (c.arg(0)) {
    case element_start: return start_element(c, s);
    case element_label: return label(c, s);
    case element_from:
      if (!s->element) return 0;
      style_fields(s->element)->from_name = text_handle(c.self, s->taken.text);
      return style_fields(s->element)->from_name ? 0 : st::out_of_memory;
    case attribute_start: return attribute(c, s);
    case setting_end: return end_setting(c, s);
    case override_end:
      // A statement that failed before (a syntax error recovered up to the
      // closing text) fails the list too.
      if (c.descriptor->status || c.control->state == parse_state::failed) s->failed = true;
      // Overwrites a failed state, so the failure has to be copied to `s->failed` first;
      // `parse_over` reads it there.
      c.control->state = parse_state::stop;
      return 0;
    default: return 0;
  }
}

// 262: the style's kinds here, the others at the template level.
Status semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  SemanticCall c;
  if (!semantic_call(self, context, count, items, &c)) return st::bad_item;
  if (c.action->kind < act::first_class_kind) return wobmth(self, context->parent, selector, count, items);
  StyleCompileState* s = style_state(self);
  if (!s) return reject(c, st::out_of_memory);
  // The end of an override list must run even after a failure, because it records that failure and
  // stops the parse.
  const bool ending = c.action->kind == styact::statement && c.arg(0) == override_end;
  if (!ending && (c.control->state == parse_state::failed || c.descriptor->status)) return 0;
  const Status status = c.action->kind == styact::statement ? statement_action(c, s) : style_value_action(c, s);
  if (!failed(status)) return status;
  s->failed = true;
  return reject(c, status);
}

// 522: the statements of a style definition.
Status parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  StyleCompileState* s = style_state(self);
  if (!s) return st::out_of_memory;
  // The record outlives a single parse, so what an earlier one left is cleared; a leftover `over`
  // would send settings to the style instead of its element.
  s->over = nullptr;
  s->element = nullptr;
  s->failed = false;
  return base_parse(self, count, items, yoltylg(), style_tokens);
}

// 1825: {token track}, {closing text}, {formats allowed}, {references
// allowed}, [{variable dictionary}, forbidden ids ...]. The two flags come
// back on when the style now holds values that are resolved when it is used.
Status parse_over(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 4 || !items[0].v.ptr) return st::bad_item;
  auto* tokens = static_cast<Tokenizer*>(items[0].v.ptr);
  StyleCompileState* s = style_state(self);
  const ClassGrammar grammar = yoltlog();
  if (!s) return st::out_of_memory;
  if (!grammar.grammar) return st::make(0x80000000u);
  OverrideContext over;
  over.closing = std::string(items[1].type == ty::text ? items[1].text_view() : std::string_view());
  over.formats = item_int(items[2]) != 0;
  over.references = item_int(items[3]) != 0;
  // The id of the item counts here, not its value. It goes through the same alias step as the
  // keyword in `attribute`, so two spellings of one attribute compare equal.
  for (int32_t i = 5; i < count; ++i) over.forbidden.push_back(yolv::styalias(items[i].id));
  // Points to a local, so it must be cleared before this method returns; keep early returns out of
  // the stretch in between.
  s->over = &over;
  s->failed = false;
  parse_grammar descriptor{};
  descriptor.grammar = grammar.grammar;
  ParseControl control{};
  Object* enclosing = count > 4 && items[4].type == ty::object ? items[4].v.obj : nullptr;
  yolv::yolprse(self, tokens, &descriptor, nullptr, style_tokens, nullptr, enclosing, 0, nullptr, -1, nullptr, 0,
                &control, 1);
  s->over = nullptr;
  xttrscn(tokens, 0);
  const StyleData* d = style_fields(self);
  // A flag passed as 0 is left alone. With flags 1 and 0 and a dynamic list present, only the
  // first is answered, with 1.
  for (int32_t i = 2; i < 4; ++i)
    if (item_int(items[i])) answer_i32(items[i], d->dynamic_list != nullptr);
  // Both tests are needed: the end action turns a failed state into stop, while a parse that never
  // reached it still shows the state itself.
  return s->failed || control.state == parse_state::failed ? st::make(0x80000000u) : 0;
}
}  // namespace

// Made on first use and then kept in the scratch. The result is also null when the scratch already
// holds a record of another type, so callers must test it.
StyleCompileState* style_state(Object* style) {
  CompileScratch* scratch = scratch_of(style);
  if (!scratch) return nullptr;
  if (!scratch->own) scratch->own.reset(new (std::nothrow) StyleCompileState);
  return dynamic_cast<StyleCompileState*>(scratch->own.get());
}

}  // namespace yolm

Status yoltyl2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::parse, yolm::parse, Bind::instance},
      {sel::parse_over, yolm::parse_over, Bind::instance},
      {sel::semantics, yolm::semantics, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
