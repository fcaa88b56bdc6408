// DEFINE, EDIT, END, DELETE and LINK: definitions are made or restored, read by
// the template's own `parse`, and stored through the template-store path
// manager at END.
#include <algorithm>

#include "host/core/keywords.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "templates/proc_state.h"

namespace tmpl {
namespace {
constexpr uint32_t kEditRestoreBit = 0x20000u;
// The tokenizer options of definition statements: name literals and words as written off.
constexpr int16_t kDefinitionOptions[4] = {3, 0, 27, 0};

Pool* work_pool(TemplateProcState& s) {
  if (!s.pool) s.pool = wmrpc(1024, 1024, 0, host_current_context());
  s.pool_used = true;
  return s.pool;
}

// The template reads its statements up to END.
Status parse_definition(TemplateProcState& s) {
  AttributeItem items[3] = {item_ptr(attr::positional, s.control), item_ptr(attr::token_track, s.tokens),
                            item_text(attr::tokenizer_options,
                                      std::string_view(reinterpret_cast<const char*>(kDefinitionOptions),
                                                       sizeof kDefinitionOptions))};
  return send(s.current, sel::parse, std::span(items));
}

// Whether the template's class or an ancestor has a routine for `parse`.
bool has_parse_routine(const Object* t) {
  for (const ClassRecord* c = t->cls; c; c = c->parent) {
    for (const MethodEntry* e = c->buckets[sel::parse & c->hash_mask]; e; e = e->next)
      if (e->selector == sel::parse && e->callable) return true;
  }
  return false;
}

// A class whose compiler is not there has no routine for `parse` (only its
// declaration, which reads no statement and answers 0): its definition
// fails, so END stores nothing.
Status definition_statements(TemplateProcState& s) {
  const Status st = has_parse_routine(s.current) ? parse_definition(s) : st::no_method;
  if (failed(st)) {
    log_failure(s, st);
    s.control->state = parse_state::failed;
    s.definition_failed = true;
  }
  return 0;
}

std::string last_level(const std::string& dotted) {
  const size_t dot = dotted.rfind('.');
  return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

// The store of STORE=, when one was named; else the path decides.
void store_items(const TemplateProcState& s, std::vector<AttributeItem>* items, bool with_access) {
  if (s.member.empty()) return;
  items->push_back(item_text(attr::library, s.library));
  items->push_back(item_text(attr::member, s.member));
  if (with_access) items->push_back(item_i32(attr::access, s.access));
}

// The default stores when no store on the path may be written.
Status default_path(TemplateProcState& s) {
  Status st = send(s.path_manager, sel::save);
  return failed(st) ? st : add_default_stores(s, false);
}

struct LinkForm {
  std::string target;
  std::string notes;
};

// The store write of END and LINK (the link form when `link` is given).
void store_write(TemplateProcState& s, const std::string& name, const LinkForm* link) {
  AttributeItem writable = item_of(attr::writable, ty::flag);
  Status st = send(s.path_manager, sel::get_attrs, writable);
  if (failed(st)) log_failure(s, st);
  const bool on_default = !failed(st) && writable.p.flag == 0;
  if (on_default) {
    if (Status d = default_path(s); failed(d)) log_failure(s, d);
    if (!link && s.library.empty() && s.member.empty()) xpmlog(kProcMessages, 18);
  }
  std::vector<AttributeItem> items = {item_text(attr::positional, name)};
  if (link) {
    items.push_back(item_text(attr::positional, link->target));
    items.push_back(item_text(attr::positional, link->notes));
    items.push_back(item_i32(attr::positional, 1));
    store_items(s, &items, s.store_given);
    st = send(s.path_manager, sel::persist_link, std::span(items));
  } else {
    items.push_back(item_obj(attr::positional, s.current));
    items.push_back(item_obj(attr::positional, s.strings));
    items.push_back(item_i32(attr::positional, 1));
    store_items(s, &items, true);
    st = send(s.path_manager, sel::persist, std::span(items));
  }
  // A store that failed is an error of the step.
  if (failed(st)) log_failure(s, st);
  s.stored = true;
  if (on_default) {
    if (Status p = send(s.path_manager, sel::previous); failed(p)) log_failure(s, p);
  }
}

std::string handle_text(const TemplateProcState& s, StringHandle h) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!h || failed(yolv::yolgstr(s.strings, h, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}
}  // namespace

Status set_macro_var(TemplateProcState& s) { return send(s.path_manager, sel::set_macro_var); }

// 16: DEFINE class-word name. The class word must name a template class
// before anything is made or loaded.
Status define_template(TemplateProcState& s) {
  if (s.first_name.empty()) return 0;
  std::string_view cls;
  if (template_class_word(s.class_word, &cls) == 0) {
    host_log_error(s.class_word + " is not a template class (TABLE, COLUMN, HEADER, FOOTER, TITLE, TREE, STYLE, "
                                  "EVENT, TAGSET or STATGRAPH); the definition is not made.");
    raise(s, 2);
    return 0;
  }
  s.keep = true;
  // What failed before counts for the step, not for this definition.
  raise(s, s.control->state);
  s.control->state = parse_state::ok;
  s.definition_failed = false;
  const std::string level = last_level(s.first_name);
  AttributeItem extra[5] = {item_ptr(attr::pool, work_pool(s)), item_obj(attr::string_manager, s.strings),
                            item_text(attr::alias, s.class_word), item_of(attr::name, ty::handle),
                            item_i32(attr::output_properties, -1)};
  extra[3].v.ptr = yolv::yolstxt(s.strings, level.data(), size32(level.size()));
  Object* t = nullptr;
  Status st = host_new_inst("TEMPLATE", cls, &t, nullptr, 5, extra);
  if (failed(st)) {
    log_failure(s, st);
    s.keep = false;
    return 0;
  }
  s.current = t;
  // The class system makes the object without its name: the template is
  // named here, as a nested definition is, so that an output can name it.
  AttributeItem named[2] = {extra[3], item_i32(attr::tmpl_kind, tkind::plain_text)};
  if (st = send(t, sel::set_attrs, std::span(named)); failed(st)) {
    log_failure(s, st);
    s.control->state = parse_state::failed;
    s.definition_failed = true;
  }
  return definition_statements(s);
}

// 18: EDIT name [AS name]: the template restored from the path, then its
// statements.
Status edit_template(TemplateProcState& s) {
  if (s.first_name.empty()) return 0;
  s.keep = true;
  raise(s, s.control->state);
  s.control->state = parse_state::ok;
  s.definition_failed = false;
  work_pool(s);
  SessionControlBlock* block = yolv::yoltini(host_current_context());
  if (block) block->trace_mask |= kEditRestoreBit;
  std::vector<AttributeItem> items = {item_text(attr::positional, s.first_name), item_obj(attr::positional, s.strings),
                                      item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
  store_items(s, &items, false);
  Status st = send(s.path_manager, sel::restore, std::span(items));
  if (block) block->trace_mask &= ~kEditRestoreBit;
  if (failed(st) || !items[3].v.obj) {
    log_failure(s, failed(st) ? st : st::bad_item);
    s.keep = false;
    return 0;
  }
  s.current = items[3].v.obj;
  s.class_word = s.current->cls->layout->class_name;
  return definition_statements(s);
}

// 19: END stores the definition, unless its statements had errors.
Status end_definition(TemplateProcState& s) {
  s.pool_used = true;
  s.keep = false;
  if (!s.current) {
    xpmlog(kProcMessages, 11);
    raise(s, 2);
    return 0;
  }
  if (s.control->state > parse_state::warning || s.definition_failed) {
    xpmlog(kProcMessages, 1);
    s.worst = std::max({s.worst, s.control->state, s.definition_failed ? parse_state::failed : parse_state::ok});
    s.definition_failed = false;
    s.control->state = parse_state::ok;
    set_macro_var(s);
    return 0;
  }
  const std::string name = s.second_name.empty() ? s.first_name : s.second_name;
  s.stored_name = name;
  AttributeItem link[2] = {item_of(attr::positional, ty::handle), item_of(attr::positional, ty::handle)};
  if (Status st = send(s.current, sel::is_link, std::span(link)); failed(st)) log_failure(s, st);
  const std::string target = handle_text(s, static_cast<StringHandle>(link[0].v.ptr));
  if (!target.empty()) {
    LinkForm form{"." + target, handle_text(s, static_cast<StringHandle>(link[1].v.ptr)).substr(0, kNotesLength)};
    store_write(s, name, &form);
    return 0;
  }
  store_write(s, name, nullptr);
  set_macro_var(s);
  return 0;
}

// 13: DELETE name: refused against a store opened for reading; a failed
// delete is an error of the step.
Status delete_template(TemplateProcState& s) {
  s.pool_used = true;
  if (s.first_name.empty()) return 0;
  if (s.store_given && s.access == access::read) {
    xpmlog(kProcMessages, 19, {s.first_name});
    raise(s, 2);
    return 0;
  }
  std::vector<AttributeItem> items = {item_text(attr::positional, s.first_name), item_i32(attr::positional, 1)};
  store_items(s, &items, false);
  const Status st = send(s.path_manager, sel::delete_tmpl, std::span(items));
  if (failed(st)) log_failure(s, st);
  return 0;
}

// 10: LINK name TO target.
Status link_template(TemplateProcState& s) {
  s.pool_used = true;
  if (s.first_name.empty() || s.second_name.empty()) return 0;
  LinkForm form{"." + s.second_name, s.notes};
  store_write(s, s.first_name, &form);
  return 0;
}

}  // namespace tmpl
