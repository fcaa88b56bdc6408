// The allocation-failure loop over the node browser: a node made, an entry
// and a store renamed, a label persisted, each with its Nth pool allocation,
// then its Nth item-store write, failing; the store must keep what it had and
// the node must still name it (see support/failure_loop.h).
#include <string>
#include <string_view>

#include "host/collections/collection_tree.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/stores/object_store.h"

using namespace testing_support;

namespace {
// The label of an entry of WORK.NODES ("<none>" when it is absent).
std::string label_of(std::string_view store, std::string_view path) {
  IsHandle h = 0;
  if (failed(xysopen(0, &h, store.data(), size32(store.size()), nullptr, is_kind::store,
                     is_access::read, nullptr)))
    return "<none>";
  StoreInfo info{};
  Status s = xysinfo(h, &info, path.data(), size32(path.size()), 0, 0);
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
    AttributeItem bind[4] = {item_obj(attr::positional, nullptr), item_text(attr::positional, "WORK.NODES"), item_text(attr::positional, "WORK.NODES"),
                             item_text(attr::store_location_in, "WORK.NODES")};
    EXPECT_EQ(send(node, sel::bind, bind), 0);
    AttributeItem make[2] = {item_i32(attr::child_count, -1), item_i32(attr::sort, 3)};
    EXPECT_EQ(send(node, sel::make_children, make), 0);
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

// A node bound to the store and listing its children.
Status bind_to_store(Object* node) {
  AttributeItem bind[4] = {item_obj(attr::positional, nullptr), item_text(attr::positional, "WORK.NODES"), item_text(attr::positional, "WORK.NODES"),
                           item_text(attr::store_location_in, "WORK.NODES")};
  Status s = send(node, sel::bind, bind);
  AttributeItem make[2] = {item_i32(attr::child_count, -1), item_i32(attr::sort, 3)};
  if (!failed(s)) s = send(node, sel::make_children, make);
  if (!failed(s) && make[0].v.i32 != 1) s = st::bad_item;
  return s;
}

std::string node_name(Object* node) {
  AttributeItem it = item_of(attr::name, ty::text);
  EXPECT_EQ(send(node, sel::get_attrs, it), 0);
  return std::string(it.text_view());
}

Status rename_child(NodeEnv& e) {
  AttributeItem to = item_text(attr::positional, "B");
  return send(e.child, sel::rename, to);
}

Status rename_store(NodeEnv& e) {
  AttributeItem to = item_text(attr::positional, "WORK.MOVED");
  return send(e.node, sel::rename, to);
}

Status persist_label(NodeEnv& e) {
  AttributeItem label = item_text(attr::label, "changed");
  return send(e.child, sel::persist, label);
}

void nodes_unchanged(NodeEnv& e) {
  EXPECT_EQ(label_of("WORK.NODES", "A"), "kept");
  EXPECT_EQ(label_of("WORK.NODES", "B"), "<none>");
  EXPECT_EQ(label_of("WORK.MOVED", "A"), "<none>");
  EXPECT_EQ(node_name(e.child), "A");
}

const FailureCase<NodeEnv> kNodes[] = {
    // name             operation      previous
    {"YOL.OBJECTSTORE", [](NodeEnv&) { return object_life("yol", "ObjectStore", {}, bind_to_store); }},
    {"node renamed", rename_child, nodes_unchanged},
    {"store node renamed", rename_store, nodes_unchanged},
    {"node label persisted", persist_label, nodes_unchanged},
};

YOL_FAILURE_LOOP(NodeBrowserLoop, NodeEnv, kNodes);

}  // namespace
