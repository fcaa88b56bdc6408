// The allocation-failure loop over the template and style element classes:
// each is made with its attributes and a child, then deleted, with its Nth
// pool allocation failing, until it gets through (see support/failure_loop.h).
#include <string_view>

#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/include/string_services.h"
#include "yol/include/template_element.h"
#include "yol/styles/style_service.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {
// The template compiler's place: a module that answers no class and binds nothing.
Status no_compiler(int32_t, ClassRequest**) { return 0; }

// A session with the task's string store and libraries of its own.
struct ElementEnv : SessionEnv {
  ElementEnv() {
    host_register_module("quvyolm", no_compiler);
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    manager = b ? b->string_manager : nullptr;
    EXPECT_NE(manager, nullptr);
    EXPECT_NE(yolggcb(nullptr), nullptr);
    name = handle("Amount");
    text = handle("Total of the column");
  }
  StringHandle handle(std::string_view t) const { return yolstxt(manager, t.data(), size32(t.size())); }

  TempLibraries libraries{"loop"};
  Object* manager = nullptr;
  StringHandle name = nullptr;
  StringHandle text = nullptr;
};

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// An element of a template class with its name and a text, and a child column
// attached by name.
Status element_life(ElementEnv& e, std::string_view cls) {
  return object_life("template", cls, {item_obj(attr::string_manager, e.manager)}, [&](Object* o) {
    AttributeItem attrs[3] = {handle_item(attr::name, e.name), handle_item(268, e.text),
                              item_i32(attr::tmpl_kind, tkind::plain_text)};
    Status s = send(o, sel::set_attrs, attrs);
    if (failed(s)) return s;
    Object* column = nullptr;
    AttributeItem with = item_obj(attr::string_manager, e.manager);
    s = host_new_inst("template", "column", &column, nullptr, 1, &with);
    if (failed(s)) return s;
    AttributeItem child[2] = {handle_item(0, e.name), item_obj(attr::positional, column)};
    s = send(o, sel::set_obj, child);
    host_delete(column);  // the element keeps its own reference
    return s;
  });
}

// A style element with attributes, kept aside, changed, and put back.
Status style_lent(ElementEnv& e) {
  return object_life("template", "style", {item_obj(attr::string_manager, e.manager)}, [&](Object* o) {
    Status s = send(o, sel::set_property, item_text(666, "red"), item_text(675, "1in"));
    StyleSnapshot* snapshot = nullptr;
    if (!failed(s)) s = yolssnp(o, o->pool, &snapshot);
    if (failed(s)) return s;
    s = send(o, sel::set_property, item_text(666, "blue"), item_text(690, "2in"));
    yolsrsp(snapshot, 1);
    return s;
  });
}

const FailureCase<ElementEnv> kElements[] = {
    // name                operation
    {"TEMPLATE.TEMPLATE", [](ElementEnv& e) { return element_life(e, "template"); }},
    {"TEMPLATE.TABLE", [](ElementEnv& e) { return element_life(e, "table"); }},
    {"TEMPLATE.COLUMN", [](ElementEnv& e) { return element_life(e, "column"); }},
    {"TEMPLATE.TITLE", [](ElementEnv& e) { return element_life(e, "title"); }},
    {"TEMPLATE.HEADER", [](ElementEnv& e) { return element_life(e, "header"); }},
    {"TEMPLATE.FOOTER", [](ElementEnv& e) { return element_life(e, "footer"); }},
    {"TEMPLATE.NOTE", [](ElementEnv& e) { return element_life(e, "note"); }},
    {"TEMPLATE.TREE", [](ElementEnv& e) { return element_life(e, "tree"); }},
    {"TEMPLATE.STYLE", [](ElementEnv& e) { return element_life(e, "style"); }},
    {"TEMPLATE.STYLE snapshot", style_lent},
};

YOL_FAILURE_LOOP(ElementLoop, ElementEnv, kElements);


}  // namespace
