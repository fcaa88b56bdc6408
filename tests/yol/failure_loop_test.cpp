// The allocation-failure loop over what the main module builds: each row makes
// or stores something with its Nth pool allocation (then its Nth item-store
// write) failing, until it gets through (see support/failure_loop.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/pools.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "host/big_endian.h"
#include "host/collection_tree.h"
#include "host/itemstore.h"
#include "yol/stores/object_store.h"
#include "yol/include/string_manager.h"
#include "yol/include/string_services.h"
#include "yol/include/template_element.h"

using namespace testing_support;

namespace {

// A session whose block is made, with a pool for objects placed by the test
// and a string store in it.
struct Env : SessionEnv {
  Env() {
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    pool = wmrpc(0, 4096, 0, session->context);
    AttributeItem placement = item_ptr(attr::pool, pool);
    EXPECT_EQ(host_new_inst("yol", "string_manager", &strings, &placement), 0);
  }
  ~Env() {
    if (strings) host_delete(strings);
    xmpoold(pool);
  }

  SessionControlBlock* block = nullptr;
  Pool* pool = nullptr;
  Object* strings = nullptr;
};

// One text interned into the string store and read back.
Status intern(Env& e) {
  std::vector<AttributeItem> items{item_of(0, ty::handle), item_text(attr::text, "Column Header")};
  Status s = wobmth(e.strings, nullptr, sel::add_string, static_cast<int32_t>(items.size()), items.data());
  if (failed(s)) return s;
  EXPECT_NE(items[0].v.ptr, nullptr);
  AttributeItem get[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = items[0].v.ptr;
  s = wobmth(e.strings, nullptr, sel::get_string, 2, get);
  if (!failed(s)) {
    EXPECT_EQ(get[1].text_view(), "Column Header");
  }
  return s;
}

// A class's life in the test's pool.
Status placed_life(Env& e, std::string_view package, std::string_view cls, std::vector<AttributeItem> attributes = {},
                   const std::function<Status(Object*)>& main = nullptr) {
  AttributeItem placement = item_ptr(attr::pool, e.pool);
  return object_life(package, cls, std::move(attributes), main, &placement);
}

const FailureCase<Env> kCases[] = {
    // name                    operation                                                   previous
    {"YOL.YOL", [](Env&) { return object_life("yol", "yol"); }},
    {"YOL.STRING_MANAGER", [](Env& e) { return placed_life(e, "yol", "string_manager"); }},
    {"string interned", intern},
};

YOL_FAILURE_LOOP(MainModuleLoop, Env, kCases);

// ---- template and style elements ----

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
  StringHandle handle(std::string_view t) const { return yolstxt(manager, t.data(), static_cast<int32_t>(t.size())); }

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
  return object_life("template", cls, {item_obj(tattr::string_manager, e.manager)}, [&](Object* o) {
    AttributeItem attrs[3] = {handle_item(tattr::name, e.name), handle_item(268, e.text),
                              item_i32(tattr::kind, tkind::plain_text)};
    Status s = wobmth(o, nullptr, tsel::set_attrs, 3, attrs);
    if (failed(s)) return s;
    Object* column = nullptr;
    AttributeItem with = item_obj(tattr::string_manager, e.manager);
    s = host_new_inst("template", "column", &column, nullptr, 1, &with);
    if (failed(s)) return s;
    AttributeItem child[2] = {handle_item(0, e.name), item_obj(0, column)};
    s = wobmth(o, nullptr, tsel::set_obj, 2, child);
    host_delete(column);  // the element keeps its own reference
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
};

YOL_FAILURE_LOOP(ElementLoop, ElementEnv, kElements);


// ---- the node browser ----

// The label of an entry of WORK.NODES ("<none>" when it is absent).
std::string label_of(std::string_view store, std::string_view path) {
  IsHandle h = 0;
  if (failed(xysopen(0, &h, store.data(), static_cast<int32_t>(store.size()), nullptr, is_kind::store,
                     is_access::read, nullptr)))
    return "<none>";
  StoreInfo info{};
  Status s = xysinfo(h, &info, path.data(), static_cast<int32_t>(path.size()), 0, 0);
  std::string label = failed(s) ? "<none>" : std::string(info.label ? info.label : "", info.label_length);
  xysclos(h, 0);
  return label;
}

// The store WORK.NODES with a directory A labelled "kept" under its root, a
// node bound to the store and a child node for A.
struct NodeEnv : SessionEnv {
  NodeEnv() {
    IsHandle store = 0, root = 0, a = 0;
    uint8_t info[kMinInfo] = {};
    OpenRecord r{};
    r.info = info;
    r.info_length = sizeof info;
    EXPECT_EQ(xysopen(0, &store, "WORK.NODES", 10, nullptr, is_kind::store, is_access::update, nullptr), 0);
    EXPECT_EQ(xysopen(store, &root, "\\", 1, nullptr, is_kind::directory, is_access::update, &r), 0);
    r.label = "kept";
    r.label_length = 4;
    EXPECT_EQ(xysopen(root, &a, "A", 1, nullptr, is_kind::directory, is_access::update, &r), 0);
    EXPECT_EQ(xysclos(store, 0), 0);
    EXPECT_EQ(host_new_inst("yol", "ObjectStore", &node, nullptr), 0);
    AttributeItem bind[4] = {item_obj(0, nullptr), item_text(0, "WORK.NODES"), item_text(0, "WORK.NODES"),
                             item_text(nodeattr::store_location_in, "WORK.NODES")};
    EXPECT_EQ(wobmth(node, nullptr, nodesel::bind, 4, bind), 0);
    AttributeItem make[2] = {item_i32(nodeattr::child_count, -1), item_i32(nodeattr::sort, 3)};
    EXPECT_EQ(wobmth(node, nullptr, nodesel::make_children, 2, make), 0);
    child = node ? tree_data(node)->first_child : nullptr;
    EXPECT_NE(child, nullptr);
  }
  ~NodeEnv() {
    if (node) host_delete(node);
    EXPECT_EQ(itemstore_open_handles(), 0);
  }

  TempLibraries libraries{"nodes"};
  Object* node = nullptr;
  Object* child = nullptr;
};

std::string node_name(Object* node) {
  AttributeItem it = item_of(nodeattr::name, ty::text);
  EXPECT_EQ(wobmth(node, nullptr, sel::get_attrs, 1, &it), 0);
  return std::string(it.text_view());
}

Status rename_child(NodeEnv& e) {
  AttributeItem to = item_text(0, "B");
  return wobmth(e.child, nullptr, nodesel::rename, 1, &to);
}

Status rename_store(NodeEnv& e) {
  AttributeItem to = item_text(0, "WORK.MOVED");
  return wobmth(e.node, nullptr, nodesel::rename, 1, &to);
}

Status persist_label(NodeEnv& e) {
  AttributeItem label = item_text(nodeattr::label, "changed");
  return wobmth(e.child, nullptr, nodesel::persist, 1, &label);
}

void nodes_unchanged(NodeEnv& e) {
  EXPECT_EQ(label_of("WORK.NODES", "A"), "kept");
  EXPECT_EQ(label_of("WORK.NODES", "B"), "<none>");
  EXPECT_EQ(label_of("WORK.MOVED", "A"), "<none>");
  EXPECT_EQ(node_name(e.child), "A");
}

const FailureCase<NodeEnv> kNodes[] = {
    // name             operation      previous
    {"YOL.OBJECTSTORE", [](NodeEnv&) { return object_life("yol", "ObjectStore"); }},
    {"node renamed", rename_child, nodes_unchanged},
    {"store node renamed", rename_store, nodes_unchanged},
    {"node label persisted", persist_label, nodes_unchanged},
};

YOL_FAILURE_LOOP(NodeBrowserLoop, NodeEnv, kNodes);

}  // namespace
