// A manager session whose graph document is the real one: the document
// destination, document and table helper of this module, the real expression
// operator and graph templates compiled from source, with the table template,
// template path and reading destination of graph_doubles.h around them. Tables are stored in the graph document first
// (below its root) and read back by the road.
#pragma once
#include <string>
#include <vector>

#include "destinations/document/quvdoc.h"
#include "tests/destinations/document/graph_doubles.h"
#include "tests/yol/output/manager_fixture.h"
#include "yol/core/graphics_switch.h"

namespace testing_support::graphs {

class GraphSession : public routing::ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    store() = Store{};
    store().strings = strings();
    add_graph_doubles();
    // The real document destination and table helper, not the doubles the
    // fixtures above route their names to.
    host_register_module("quvdoc", quvdoc);
    for (const char* cls : {"oda", "table_view"}) host_catalog_route("document", cls, "quvdoc");
    host_catalog_route("yol", "table_helper", "quvdoc");
    // "Base.Document.Table": a template whose view is the table view.
    ASSERT_EQ(host_new_inst("TEST", "GRAPHTEMPLATE", &store().table_template, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "GRAPHPATHS", &paths_, nullptr), 0);
    saved_paths_ = block_->path_manager;
    block_->path_manager = paths_;
    store_pool_ = wmrpc(0, 1024, 0, nullptr);
    open("GREAD");
  }
  void TearDown() override {
    for (Object* m : managers_) host_delete(m, 1, std::vector{item_flag(attr::delete_principal, 1)}.data());
    managers_.clear();
    yolgrph(block_, grswitch::off, sessopt::static_graph);
    block_->path_manager = saved_paths_;
    for (Object* o : {store().templ, store().table_template, paths_})
      if (o) host_delete(o);
    if (store_pool_) xmpoold(store_pool_);
    store() = Store{};
    ManagerSession::TearDown();
  }

  // The session's graph document opened (or closed) for the session.
  void graph_document_on(bool on = true) {
    ASSERT_EQ(yolgrph(block_, on ? grswitch::on : grswitch::off, sessopt::static_graph), 0) << log_;
  }
  Object* document() { return graph_document(block_); }
  // A table stored in the open graph document at `levels` (see stored_table).
  std::string stored(std::string_view levels, const std::vector<std::string>& columns,
                     const std::vector<std::vector<Cell>>& rows, std::vector<AttributeItem> entry_scalars = {},
                     std::vector<std::pair<AttributeItem, AttributeItem>> data_scalars = {}) {
    Object* dm = document();
    EXPECT_NE(dm, nullptr) << "the graph document is not open";
    if (!dm) return "";
    std::string path = stored_table(dm, strings(), store_pool_, levels, columns, rows, std::move(entry_scalars),
                                    std::move(data_scalars));
    EXPECT_FALSE(path.empty()) << log_;
    return path;
  }
  // Directories made in the open graph document, each at the path given
  // (its parent made before).
  void directories(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths)
      ASSERT_EQ(send(document(), sel::make_dir, item_text(attr::positional, path), item_i32(attr::positional, 1),
                     item_i32(attr::positional, 4), item_obj(attr::positional, nullptr)),
                0)
          << path << log_;
  }
  // The template an output entry was stored with ("" for none).
  std::string template_of(std::string_view path) {
    AttributeItem templ = item_of(attr::template_name, ty::text);
    EXPECT_EQ(send(document(), sel::properties, item_text(attr::positional, path), templ), 0) << path << log_;
    return templ.type == ty::text ? std::string(templ.text_view()) : "";
  }
  // An entry's properties text (the item-store path name the document
  // answers), or the status it failed with.
  std::string property_path(std::string_view path, Status* status = nullptr) {
    AttributeItem answer = item_of(attr::path, ty::text);
    const Status s = send(document(), sel::properties, item_text(attr::positional, path),
                          item_ptr(attr::task_context, host_current_context()), answer);
    if (status) *status = s;
    std::string text = answer.p.text ? std::string(answer.p.text, answer.v.counted.len) : "";
    if (answer.p.text) pool_free(host_current_context()->pool, const_cast<char*>(answer.p.text));
    return text;
  }
  // The open graph document's entries in display order, each as "name#copy
  // depth".
  std::vector<std::string> tree() {
    std::vector<std::string> out;
    AttributeItem make[] = {item_obj_out(attr::positional), item_text(attr::positional, "\\"),
                            item_i32(attr::depth_limit, -1), item_i32(attr::entry_type_mask, ~0x100)};
    if (failed(send(document(), sel::new_iter, std::span<AttributeItem>(make))) || make[0].type != ty::object)
      return {"<no iterator>"};
    for (int guard = 0; guard < 100; ++guard) {
      AttributeItem next[] = {item_of(attr::positional, ty::flag), item_of(attr::name, ty::text),
                              item_of(attr::entry_depth, ty::i32), item_of(attr::number, ty::i32)};
      const Status s = send(make[0].v.obj, sel::next, std::span<AttributeItem>(next));
      if (s != 0) out.push_back("!" + std::to_string(s));
      if (s != 0 || item_int(next[0])) break;
      out.push_back(std::string(next[1].text_view()) + "#" + std::to_string(next[3].v.i32) + " " +
                    std::to_string(next[2].v.i32));
    }
    host_delete(make[0].v.obj);
    return out;
  }
  using Rows = std::vector<std::vector<std::string>>;
  // The rows of the table stored at `path`, read back through a table helper
  // into columns named as slot_table names them, as texts.
  Rows stored_rows(std::string_view path, const std::vector<std::string>& columns) {
    Object* entry = nullptr;
    void* dir = nullptr;
    if (failed(locate_stored(document(), strings(), store_pool_, path, &entry, &dir))) return {{"<not stored>"}};
    Rows out;
    const Status s = each_stored_row(
        entry, strings(), store_pool_, columns,
        [&](const ColumnRecord* first) {
          std::vector<std::string> row;
          for (const ColumnRecord* c = first; c; c = c->next)
            row.push_back(cell_text(c, static_cast<const uint8_t*>(c->source)));
          out.push_back(std::move(row));
        },
        1000);
    if (failed(s)) out.push_back({"<failed " + std::to_string(s) + ">"});
    host_delete(entry);
    send(document(), sel::release_path, path_record(dir));
    return out;
  }

  Object* paths_ = nullptr;
  Object* saved_paths_ = nullptr;
  Pool* store_pool_ = nullptr;
};

}  // namespace testing_support::graphs
