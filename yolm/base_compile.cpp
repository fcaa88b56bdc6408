// TEMPLATE.TEMPLATE, compile side: `parse` (522) runs the statement parser over
// the class grammar; `semantics` (262) carries out the base actions; around
// them `set_boolean` (266), `init_var` (798), `set_current_optid` (3519),
// `get_current_optid` (3520) and `is_link` (1812).
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/compile.h"
#include "yolm/quvyolm.h"

namespace yolm {
namespace {

// A descriptor for one parse, freed when the parse ends.
struct Descriptor {
  parse_grammar d{};
};

// An item of the request, or of the list it continues with (174).
const AttributeItem* request_item(const Items& in, int16_t id) {
  if (const AttributeItem* it = in.find(id)) return it;
  const AttributeItem* more = in.find(attr::continuation);
  if (!more || more->type != ty::list) return nullptr;
  return Items(more->v.counted.len, more->p.items).find(id);
}

int32_t request_i32(const Items& in, int16_t id, int32_t fallback) {
  const AttributeItem* it = request_item(in, id);
  return it ? item_int(*it) : fallback;
}

Status run_parse(Object* self, int32_t count, AttributeItem* items, const ClassGrammar& grammar,
                 TokenFunction token_function) {
  Items in(count, items);
  if (in.empty() || !items[0].v.ptr) return st::bad_item;
  auto* control = static_cast<ParseControl*>(items[0].v.ptr);
  if (!grammar.grammar) {
    control->state = parse_state::stop;
    return 0;
  }
  const AttributeItem* track = request_item(in, attr::token_track);
  auto* tokenizer = track ? static_cast<Tokenizer*>(track->v.ptr) : nullptr;
  const int16_t* options = nullptr;
  int32_t option_count = 0;
  // 105: the option pairs as a counted run of int16 values.
  if (const AttributeItem* o = request_item(in, attr::tokenizer_options); o && o->type == ty::text && o->p.text) {
    options = reinterpret_cast<const int16_t*>(o->p.text);
    option_count = o->v.counted.len / static_cast<int32_t>(sizeof(int16_t));
  }
  CompileScratch* scratch = scratch_of(self);
  if (!scratch) return st::out_of_memory;
  std::unique_ptr<Descriptor> descriptor(new (std::nothrow) Descriptor);
  if (!descriptor) return st::out_of_memory;
  descriptor->d.grammar = grammar.grammar;
  scratch->nesting = grammar.nesting;
  // A nested definition's parse links the enclosing one's dictionary, so its
  // lookups climb to the enclosing names without copying them.
  // 296 the driver's flags (bit 31: neither ":" nor "=" stands alone, so "="
  // joins a neighbour into "<=", "=>" ...); 524 whether "=" stands alone
  // otherwise: unless told, it does, as settings read it.
  const auto flags = static_cast<uint32_t>(request_i32(in, attr::parser_flags, 1));
  const int32_t equals_alone = request_i32(in, attr::equals_alone, 1);
  const AttributeItem* dictionary = request_item(in, attr::variable_dictionary);
  yolv::yolprse(self, tokenizer, &descriptor->d, nullptr, token_function, nullptr,
                dictionary && dictionary->type == ty::object ? dictionary->v.obj : nullptr, option_count, options, 0,
                nullptr, flags, control, equals_alone);
  return 0;
}

// 522 of TEMPLATE.TEMPLATE: a bare template has no grammar of its own.
Status parse(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

Status tokenizer_option(const SemanticCall& c) {
  const int16_t v = c.arg(0);
  Tokenizer* t = c.tokens();
  xttksp(t, v % 100, v < 100 ? 1 : 0);
  return xttrscn(t, 0);
}

Status notes(const SemanticCall& c) {
  const Token& value = c.tokens()->current();
  AttributeItem items[2] = {item_of(attr::notes, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
  items[0].v.ptr = text_handle(c.self, value.text);
  return send(c.self, sel::set_attrs, std::span(items));
}

Status dispatch(const SemanticCall& c, CompileScratch* scratch) {
  switch (c.action->kind) {
    case act::tokenizer_option: return tokenizer_option(c);
    case act::attribute: return attribute_action(c);
    case act::inline_style: return inline_style_action(c);
    case act::trace_trees:
      scratch->trace_trees = true;
      return 0;
    case act::notes: return notes(c);
    case act::declaration: return declaration_action(c);
    case act::nested_define:
    case act::nested_edit: return nested_action(c);
    case act::conditional: return conditional_action(c);
    default: return 0;
  }
}

// 262: the six items of the parser (yolsem).
Status semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  SemanticCall c;
  if (!semantic_call(self, context, count, items, &c)) return st::bad_item;
  if (c.control->state == parse_state::stop) return 0;
  const bool nesting = c.action->kind == act::nested_define || c.action->kind == act::nested_edit;
  // After a failed statement only the nested definitions go on, so that their
  // statements are still read up to their END.
  if (c.control->state == parse_state::failed && !nesting) return 0;
  if (c.descriptor->status) return 0;
  CompileScratch* scratch = scratch_of(self);
  if (!scratch) return reject(c, st::out_of_memory);
  const Status s = dispatch(c, scratch);
  return failed(s) ? reject(c, s) : s;
}

// 266: items of type 28 with one element each: the binding kept in the second
// attribute list under the absolute id; a negative id marks it inherited.
Status set_boolean(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  for (const AttributeItem& it : Items(count, items)) {
    if (it.type != ty::list || it.v.counted.len != 1 || !it.p.items) continue;
    const int16_t id = static_cast<int16_t>(std::abs(static_cast<int32_t>(it.id)));
    ElementEntry* e = d->extra_list;
    while (e && e->item.id != id) e = e->next;
    if (!e) {
      e = static_cast<ElementEntry*>(pool_alloc(self->pool, sizeof(ElementEntry), poolflag::zero));
      if (!e) return st::out_of_memory;
      e->next = d->extra_list;
      d->extra_list = e;
    }
    e->mark = it.id < 0 ? 1 : 0;
    e->inline_area.nested = it.p.items[0];
    e->item = item_list(id, &e->inline_area.nested, 1);
  }
  return 0;
}

// 798: item 0 the parse's dictionary: every declared variable, DYNAMIC, then
// MVAR, then NMVAR.
Status init_var(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items[0].v.obj) return st::bad_item;
  Object* dictionary = items[0].v.obj;
  Status first = 0;
  const Declarations* decl = template_data(self)->declarations;
  static constexpr int32_t kKinds[3] = {varkind::dynamic, varkind::mvar, varkind::nmvar};
  for (int32_t list = 0; decl && list < 3; ++list) {
    for (const DeclarationCell* cell = decl->lists[list]; cell; cell = cell->next) {
      const Status s = dictionary_add(dictionary, handle_text(self, cell->name), kKinds[list], nullptr);
      if (failed(s) && !failed(first)) first = s;
    }
  }
  return first;
}

Status set_current_optid(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  CompileScratch* scratch = scratch_of(self);
  if (!scratch) return st::out_of_memory;
  scratch->option_id = item_int(items[0]);
  return 0;
}

Status get_current_optid(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  CompileScratch* scratch = find_scratch(self);
  answer_i32(items[0], scratch ? scratch->option_id : -1);
  return 0;
}

bool link_attribute(int16_t id) {
  return id == attr::parent || id == attr::name || id == attr::view_class || id == attr::document_path ||
         id == attr::notes;
}

bool is_pure_link(const TemplateData* d) {
  if (d->object_list || d->extra_list || d->first_list || d->second_list) return false;
  static constexpr uint8_t kZero[kFlagAreaSize] = {};
  if (std::memcmp(d->set_mask, kZero, kFlagAreaSize) != 0) return false;
  int32_t entries = 0;
  for (const ElementEntry* e = d->attribute_list; e; e = e->next) {
    if (++entries > 4 || !link_attribute(e->item.id)) return false;
  }
  return true;
}

StringHandle own_handle(const TemplateData* d, int16_t id) {
  for (const ElementEntry* e = d->attribute_list; e; e = e->next)
    if (e->item.id == id && e->item.type == ty::handle) return static_cast<StringHandle>(e->item.v.ptr);
  return nullptr;
}

// 1812: two out-items (type 66): the parent named by a definition that only
// links to it, and its notes; both empty for any other template.
Status is_link(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2) return st::bad_item;
  const TemplateData* d = template_data(self);
  const bool link = is_pure_link(d);
  for (int32_t i = 0; i < 2; ++i) {
    items[i].type = ty::handle;
    items[i].status = 0;
    items[i].v.ptr = link ? own_handle(d, i == 0 ? attr::parent : attr::notes) : nullptr;
  }
  return 0;
}
}  // namespace

Status base_parse(Object* self, int32_t count, AttributeItem* items, const ClassGrammar& grammar,
                  TokenFunction token_function) {
  return run_parse(self, count, items, grammar, token_function);
}

}  // namespace yolm

Status yoltmp2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::set_current_optid, yolm::set_current_optid, Bind::instance},
      {sel::get_current_optid, yolm::get_current_optid, Bind::instance},
      {sel::set_boolean, yolm::set_boolean, Bind::instance},
      {sel::is_link, yolm::is_link, Bind::instance},
      {sel::parse, yolm::parse, Bind::instance},
      {sel::semantics, yolm::semantics, Bind::instance},
      {sel::init_var, yolm::init_var, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
