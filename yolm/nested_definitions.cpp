// Base action kinds 9 and 10: a DEFINE or EDIT inside a definition makes or
// reopens a child template, attaches it under its name and lets its own
// `parse` read the child's statements up to their END.
#include <cctype>
#include <string>
#include <utility>

#include "host/core/keywords.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/services/procedure_frame.h"
#include "yol/include/template_element.h"
#include "yolm/compile.h"

namespace yolm {
namespace {
// Dictionary kinds of children: this base plus the class word's number.
constexpr int32_t kChildKindBase = 1000;

enum : int16_t { define_start = 0, define_name = 1, define_class = 2, define_run = 3, define_nolist = 4 };
enum : int16_t { edit_name = 1, edit_as = 2, edit_run = 3 };

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Each nested definition reads its statements one call deeper, so the depth
// is bounded before the stack is: past kMaxNesting the definition is refused
// with an ERROR at the statement, and the statements go on being read flat.
// The ERROR is given once per source: the deeper definitions it leaves
// unread are refused quietly.
[[gnu::tls_model("initial-exec")]] thread_local int32_t t_nesting = 0;
[[gnu::tls_model("initial-exec")]] thread_local bool t_too_deep = false;

struct NestingGuard {
  NestingGuard() { ++t_nesting; }
  ~NestingGuard() {
    if (--t_nesting == 0) t_too_deep = false;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

Status parse_nested(const SemanticCall& c, Object* child) {
  if (t_nesting >= kMaxNesting) {
    if (!std::exchange(t_too_deep, true))
      host_log_error(host_procedure_located(c.tokens()->current().position,
                                            "Definitions nest deeper than " + std::to_string(kMaxNesting) +
                                                " levels; the nested definition is not made."));
    return st::reported;
  }
  NestingGuard guard;
  AttributeItem parse[3] = {item_ptr(attr::positional, c.control), item_ptr(attr::token_track, c.tokens()),
                            item_obj(attr::variable_dictionary, c.dictionary)};
  return send(child, sel::parse, std::span(parse));
}

// Attaches the child under its name, names it, and lets it read its statements.
Status attach_and_parse(const SemanticCall& c, Object* child, std::string_view name) {
  AttributeItem attach[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, child)};
  attach[0].v.ptr = text_handle(c.self, name);
  if (!attach[0].v.ptr) return st::out_of_memory;
  Status s = send(c.self, sel::set_obj, std::span(attach));
  if (failed(s)) return s;
  AttributeItem naming[2] = {item_of(attr::name, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
  naming[0].v.ptr = text_handle(child, name);
  if (!naming[0].v.ptr) return st::out_of_memory;
  if (failed(s = send(child, sel::set_attrs, std::span(naming)))) return s;
  return parse_nested(c, child);
}

Status new_child(const SemanticCall& c, std::string_view cls, std::string_view word, Object** out) {
  AttributeItem extra[3] = {item_ptr(attr::pool, c.self->pool), item_obj(attr::string_manager, string_manager_of(c.self)),
                            item_text(attr::alias, word)};
  return host_new_inst("TEMPLATE", cls, out, nullptr, 3, extra);
}

Status define(const SemanticCall& c, CompileScratch* scratch) {
  const std::string name = scratch->child_name.empty() ? scratch->child_class : scratch->child_name;
  Object* existing = nullptr;
  const int32_t kind = dictionary_kind(c.dictionary, name, &existing);
  if (existing) {
    xpmlog(kTemplateMessages, 27, {name});
    return parse_nested(c, existing);
  }
  std::string_view cls;
  int32_t number = template_class_word(scratch->child_class, &cls);
  if (scratch->child_name.empty() && number == 0) {
    // One word that is no class word: a name the definition gave a class.
    if (kind <= kChildKindBase || !template_class_at(kind - kChildKindBase, &cls)) {
      xpmlog(kTemplateMessages, 32, {name});
      return st::reported;
    }
    number = kind - kChildKindBase;
  } else if (number == 0) {
    host_log_error(scratch->child_class + " is not a template class; the nested definition is not made.");
    return st::reported;
  } else if (kind > kChildKindBase && kind - kChildKindBase != number) {
    xpmlog(kTemplateMessages, 29, {"1", name});
    return st::reported;
  }
  Object* child = nullptr;
  Status s = new_child(c, cls, cls, &child);  // the class word as the class table spells it
  if (!failed(s)) s = dictionary_add(c.dictionary, name, kChildKindBase + number, child);
  if (!failed(s)) s = attach_and_parse(c, child, name);
  if (failed(s)) {
    xprrlog(0, s);
    xpmlog(kTemplateMessages, 31, {});
    return st::reported;
  }
  return 0;
}

Status define_action(const SemanticCall& c, CompileScratch* scratch) {
  switch (c.arg(0)) {
    case define_start:
      scratch->child_name.clear();
      scratch->child_class.clear();
      scratch->nolist = false;
      if (scratch->nesting) return 0;
      xpmlog(kTemplateMessages, 46, {});
      return st::reported;
    case define_name: scratch->child_name = c.tokens()->current().text; return 0;
    case define_class: scratch->child_class = c.tokens()->current().text; return 0;
    case define_nolist: scratch->nolist = true; return 0;
    case define_run: return define(c, scratch);
    default: return 0;
  }
}

// A child of the template by name, or null.
Object* own_child(Object* self, std::string_view name) {
  for (const ElementEntry* e = template_data(self)->object_list; e; e = e->next) {
    Object* child = e->inline_area.reference.object;
    if (child && e->item.type == ty::handle &&
        same_text(handle_text(self, static_cast<StringHandle>(e->item.v.ptr)), name))
      return child;
  }
  return nullptr;
}

Status edit_action(const SemanticCall& c, CompileScratch* scratch) {
  switch (c.arg(0)) {
    case edit_name: {
      scratch->current = nullptr;
      scratch->child_name = c.tokens()->current().text;
      if (const std::string rest = take_dotted_rest(c.tokens()); !rest.empty()) {
        // A template of the path: it cannot be changed inside a definition.
        xpmlog(kTemplateMessages, 188, {scratch->child_name + rest});
        return st::reported;
      }
      scratch->current = own_child(c.self, scratch->child_name);
      if (scratch->current) return 0;
      xpmlog(kTemplateMessages, 187, {scratch->child_name});
      return st::reported;
    }
    case edit_as: xpmlog(kTemplateMessages, 335, {}); return st::reported;
    case edit_run: {
      Object* child = scratch->current;
      scratch->current = nullptr;
      if (!child) return 0;
      return attach_and_parse(c, child, scratch->child_name);
    }
    default: return 0;
  }
}
}  // namespace

Status nested_action(const SemanticCall& c) {
  CompileScratch* scratch = scratch_of(c.self);
  if (!scratch) return st::out_of_memory;
  return c.action->kind == act::nested_define ? define_action(c, scratch) : edit_action(c, scratch);
}

}  // namespace yolm
