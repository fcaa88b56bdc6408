// Outputs delivered to the document destination as the server delivers them:
// an output object with its path (procedure level, then the output's own
// level), a table of an integer and a text put row by row, and the output's
// end, which ends its view. The store is read back afterwards.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adapter_fixture.h"
#include "output_double.h"
#include "host/core/pools.h"
#include "hostcm/entry_keys.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"

namespace document_test {

using Rows = std::vector<std::pair<int32_t, std::string>>;

class DocumentViews : public DocumentAdapter {
 protected:
  void SetUp() override {
    DocumentAdapter::SetUp();
    add_output_class();
    pool_ = wmrpc(0, 1024, 0, nullptr);
    ASSERT_NE(pool_, nullptr);
    make();
    ASSERT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Views")}), 0) << log_;
  }
  void TearDown() override {
    if (adapter_) {
      EXPECT_EQ(host_delete(adapter_), 0) << log_;
    }
    adapter_ = nullptr;
    for (Object* o : objects_) host_delete(o);
    objects_.clear();
    if (pool_) xmpoold(pool_);
    DocumentAdapter::TearDown();
  }

  OutputPathNode* level(OutputPathNode* parent, const char* name, uint32_t flags = 0) {
    OutputPathNode* slot = parent;
    EXPECT_EQ(yoladdp(&slot, pool_, 0, name, int32_t(std::strlen(name)), 0, nullptr, 0, 0, flags), 0);
    slot->level_id = ++level_ids_;
    return slot;
  }
  OutputPathNode* output_level(OutputPathNode* parent, const char* name) {
    return level(parent, name, pathflag::leaf);
  }

  // A table of an int32 "n" and a text "t" of width 4, each read from its slot here.
  Object* table() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    if (!o) return nullptr;
    EXPECT_EQ(send(o, sel::new_col, name("n"), item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, &n_)),
              0);
    EXPECT_EQ(send(o, sel::new_col, name("t"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 4),
                   item_ptr(attr::source, t_)),
              0);
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  // The by-group values: a number "x" and a text "g" of width 4.
  Object* groups() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    if (!o) return nullptr;
    EXPECT_EQ(send(o, sel::new_col, name("x"), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &x_)),
              0);
    EXPECT_EQ(send(o, sel::new_col, name("g"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 4),
                   item_ptr(attr::source, t_)),
              0);
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  AttributeItem name(const char* text) {
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = yolstxt(strings_, text, int32_t(std::strlen(text)));
    return n;
  }

  // An output of the view at the node; the adapter makes its view and stores it.
  Status add(OutputInterface& out, std::string_view view, OutputPathNode* node, Object* data) {
    Object* output = nullptr;
    const AttributeItem in_pool = item_ptr(attr::pool, pool_);
    Status s = host_new_inst("tdoc", "output", &output, &in_pool);
    if (failed(s)) return s;
    objects_.push_back(output);
    out = OutputInterface{};
    out.output = output;
    out.data = data;
    out.string_manager = strings_;
    out.scope_count = -1;
    out.path_node = node;
    out.view_name = yolstxt(strings_, view.data(), int32_t(view.size()));
    return send(adapter_, sel::add_output, item_ptr(0, &out));
  }
  Status put(Object* data, const Rows& rows) {
    for (const auto& [n, t] : rows) {
      n_ = n;
      std::memset(t_, ' ', sizeof t_);
      std::memcpy(t_, t.data(), std::min(t.size(), sizeof t_));
      if (Status s = send(data, sel::put); failed(s)) return s;
    }
    return 0;
  }
  // The data's end (the data object ends itself once its readers took it),
  // then the output's, which ends its view.
  // The output's level ends last, as the output manager frees it.
  Status end(OutputInterface& out) {
    Status s = out.data ? send(out.data, sel::term) : 0;
    const Status e = send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out));
    const Status level = send(adapter_, sel::dirf, item_ptr(0, out.path_node));
    return failed(s) ? s : failed(e) ? e : level;
  }
  // One table output stored whole: made, its rows put, ended.
  void store(const char* procedure, const char* output, const Rows& rows) {
    OutputPathNode* node = output_level(level(nullptr, procedure), output);
    OutputInterface out{};
    ASSERT_EQ(add(out, "TABLE_VIEW", node, table()), 0) << log_;
    ASSERT_EQ(put(out.data, rows), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }

  static doc_entry_ext header_of(IsHandle store, const std::string& item) {
    const std::vector<uint8_t> bytes = info_of(store, item);
    doc_entry_ext h{};
    EXPECT_EQ(bytes.size(), size_t(kDocEntryHeaderSize)) << item;
    if (bytes.size() == kDocEntryHeaderSize) decode_doc_entry_ext(bytes.data(), &h);
    return h;
  }
  // The pooled directory of a stored output entry (its key 0).
  static std::string pooled(IsHandle store, const std::string& entry) {
    return "_sys_\\_objs_\\_obj_#" + std::to_string(header_of(store, entry).keys[0]);
  }
  // The rows stored under a directory, read back through a table helper.
  Rows stored_rows(IsHandle store, const std::string& dir, int32_t* end_code = nullptr) {
    Rows got;
    IsHandle h = 0;
    if (failed(xysopen(store, &h, dir.data(), int32_t(dir.size()), nullptr, is_kind::directory, is_access::read,
                       nullptr)))
      return {{-1, "<no " + dir + ">"}};
    Object* reader = table();
    Object* helper = nullptr;
    EXPECT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
    Status s = send(helper, sel::attach, item_obj(0, reader), item_obj(0, strings_), item_stream(0, h));
    for (int guard = 0; !failed(s) && guard < 1000; ++guard) {
      AttributeItem at_end = item_of(attr::at_end, ty::i32);
      s = wobmth(helper, nullptr, sel::next, 1, &at_end);
      if (failed(s) || at_end.v.i32 != 0) {
        if (end_code) *end_code = at_end.v.i32;
        break;
      }
      std::string t(t_, sizeof t_);
      t.erase(t.find_last_not_of(' ') + 1);
      got.emplace_back(n_, t);
    }
    if (failed(s)) got.emplace_back(-1, "<failed " + std::to_string(s) + ">");
    host_delete(helper);
    host_delete(reader);
    xysclos(h, 0);
    return got;
  }

  Pool* pool_ = nullptr;
  std::vector<Object*> objects_;
  int32_t level_ids_ = 0;
  int32_t n_ = 0;
  double x_ = 0;
  char t_[4] = {};
};

}  // namespace document_test
