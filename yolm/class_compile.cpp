/*
 * Carries a parser action from a template subclass either up to the parent class or into the
 * subclass's own handler, and turns a handler's failure into a rejected statement. Beside this
 * dispatch stand helpers for headers and footers: one builds a title object, attaches it to the
 * template, enters it in the parse's dictionary and then sets its attributes, in that order. The
 * others prepare title text and look up attached children by name.
 */
#include "yolm/class_compile.h"

#include <vector>

#include "yol/include/template_element.h"

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"

namespace yolm {

// Starts from the parent of the class whose method is running, not of the object's own class, so a
// further subclass does not come back to the same method.
Status parent_semantics(const SemanticCall& c) {
  return wobmth(c.self, c.context->parent, sel::semantics, c.count, c.items);
}

bool may_act(const SemanticCall& c) {
  return c.control->state != parse_state::failed && c.control->state != parse_state::stop && !c.descriptor->status;
}

Status class_semantics(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, OwnActions own) {
  SemanticCall c;
  if (!semantic_call(self, context, count, items, &c)) return st::bad_item;
  // Comes before may_act because the base must still see nested definitions (kinds 9 and 10) after
  // a failed statement, to read them up to their END. Kind 13 in that state ends at the next
  // check.
  if (c.action->kind < act::first_class_kind) return parent_semantics(c);
  if (!may_act(c)) return 0;
  const Status s = own(c);
  return failed(s) ? reject(c, s) : s;
}

Status parent_source(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                     std::initializer_list<int32_t> left_out) {
  if (count < 3) return st::bad_item;
  // Items beyond the third are dropped; two ids to leave out make a request of five items.
  std::vector<AttributeItem> request(items, items + 3);
  for (int32_t id : left_out) request.push_back(item_i32(attr::positional, id));
  return wobmth(self, context->parent, sel::source, size32(request.size()), request.data());
}

}  // namespace yolm

namespace yolm {

// "50% off" becomes "50%% off", since a single percent sign opens a reference such as "%(name)".
std::string title_literal(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '%') out += '%';
    out += ch;
  }
  return out;
}

std::string_view title_marker(int32_t kind) {
  if (kind == varkind::mvar) return "&";
  if (kind == varkind::nmvar) return "*";
  return {};
}

// Returns the first match; the entry still belongs to the template's list.
const ElementEntry* own_child_entry(Object* self, std::string_view name) {
  for (const ElementEntry* e = template_data(self)->object_list; e; e = e->next) {
    if (e->item.type != ty::handle || !e->inline_area.reference.object) continue;
    const std::string text = handle_text(self, static_cast<StringHandle>(e->item.v.ptr));
    if (text.size() == name.size() && wzsteqn(text.data(), size32(text.size()), name.data(),
                                              size32(name.size())) == 1)
      return e;
  }
  return nullptr;
}

Status make_implicit_title(const SemanticCall& c, const ImplicitTitle& title, Object** out) {
  *out = nullptr;
  AttributeItem extra[4] = {item_ptr(attr::pool, c.self->pool), item_obj(attr::string_manager, string_manager_of(c.self)),
                            item_text(attr::alias, title.cls), item_i32(attr::output_properties, -1)};
  Object* made = nullptr;
  Status s = host_new_inst("TEMPLATE", title.cls, &made, nullptr, 4, extra);
  if (failed(s)) return s;
  AttributeItem attach[3] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, made),
                             item_flag(attr::tmpl_link, 1)};
  attach[0].v.ptr = text_handle(c.self, title.name);
  AttributeItem setting[4] = {item_of(attr::name, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text),
                              item_of(title.parent ? attr::parent : static_cast<int16_t>(-attr::text), ty::handle),
                              item_i32(attr::tmpl_kind, title.parent ? tkind::names_template : tkind::plain_text)};
  setting[0].v.ptr = text_handle(made, title.name);
  setting[2].v.ptr = text_handle(made, title.text);
  // Checked before anything is attached, so a missing handle takes the path that deletes the new
  // object.
  if (!attach[0].v.ptr || !setting[0].v.ptr || !setting[2].v.ptr) s = st::out_of_memory;
  if (!failed(s)) s = send(c.self, sel::set_obj, std::span(attach));
  if (failed(s)) {
    host_delete(made);
    return s;
  }
  // The template now holds the object, so a failure from here on returns without deleting it, and
  // `out` stays null.
  s = dictionary_add(c.dictionary, title.name, title.kind, made);
  if (!failed(s)) s = send(made, sel::set_attrs, std::span(setting));
  if (failed(s)) return s;
  *out = made;
  return 0;
}

}  // namespace yolm
